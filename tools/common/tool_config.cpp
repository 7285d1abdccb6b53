#include "tools/common/tool_config.h"

#include <filesystem>

#include "foundation/update_endpoints.h"
#include "tools/common/tool_cli.h"

namespace kavro::tools {

namespace fs = std::filesystem;

// The update's keys are read by the console only; every tool takes them, so that one
// configuration file serves the console and the tools.
const std::set<std::string> kCommonConfigKeys = {
    "server_address",     "server_port",        "data_dir",         "secrets_file",
    kUpdateVersionUrlKey, kUpdatePackageUrlKey, kUpdateMaxBytesKey, kUpdateSigningKeyKey};

// The recording server's account (sftp_*) is read by the recording upload; the update hosts by
// the version check. A tool that has no use for one of them still accepts it, so that one
// secrets file serves every tool.
const std::set<std::string> kSecretKeys = {
    "protocol_key",     "sftp_user",           "sftp_password",      "sftp_host_fingerprint",
    "sftp_private_key", "update_version_host", "update_package_host"};

namespace {

// Keys whose values are paths.
const std::set<std::string> kPathKeys = {"data_dir", "secrets_file"};

}  // namespace

// "~/kavro" with homeDir "/home/u" gives "/home/u/kavro"; "../x" with base "/etc/kavro" gives
// "/etc/x". The normalisation works on the text alone: symbolic links are not followed and the
// path need not exist.
std::string ExpandPath(const std::string& value, const std::string& base,
                       const std::string& homeDir) {
    // Empty must stay empty, since callers read it as "not given"; joined to base it would turn
    // into the folder itself.
    if (value.empty()) {
        return value;
    }
    fs::path path(value);
    if (value == "~" || value.compare(0, 2, "~/") == 0) {
        // A lone "~" has no slash to skip: substr(2) on a string of one character would throw,
        // substr(1) gives an empty rest.
        path = fs::path(homeDir) / value.substr(value.size() > 1 ? 2 : 1);
    } else if (path.is_relative() && !base.empty()) {
        path = fs::path(base) / path;
    }
    return path.lexically_normal().string();
}

bool IsPathKey(const CToolKeys& own, const std::string& key) {
    return kPathKeys.count(key) != 0 || own.pathKeys.count(key) != 0;
}

bool LoadToolConfig(const std::string& path, const CToolKeys& own, const std::string& homeDir,
                    CToolConfig* config, CConfigFile* values, std::string* error) {
    CConfigFile file;
    if (!file.Load(path, error)) {
        return false;
    }
    const std::string base = fs::path(path).parent_path().string();
    CConfigFile expanded;
    for (const auto& [key, value] : file.Values()) {
        if (kCommonConfigKeys.count(key) == 0 && own.keys.count(key) == 0) {
            *error = path + ": unknown key '" + key + "'";
            if (kSecretKeys.count(key) != 0) {
                *error += " (it belongs in the secrets file named by secrets_file)";
            }
            return false;
        }
        expanded.Set(key, IsPathKey(own, key) ? ExpandPath(value, base, homeDir) : value);
    }
    CToolConfig out;
    out.strFile = path;
    if (expanded.Has("server_address")) {
        out.strServer = expanded.Get("server_address");
        if (!IsDottedIpv4(out.strServer)) {
            *error = path + ": server_address must be a dotted IPv4 address, got '" +
                     out.strServer + "'";
            return false;
        }
    }
    if (expanded.Has("server_port")) {
        long port = 0;
        if (!ParseWholeNumber(expanded.Get("server_port"), 1, 65535, &port)) {
            *error =
                path + ": server_port must be 1-65535, got '" + expanded.Get("server_port") + "'";
            return false;
        }
        out.nPort = static_cast<int>(port);
    }
    for (const auto& [key, value] : expanded.Values()) {
        std::string why;
        if (IsUpdateSettingKey(key) && !CheckUpdateSetting(key, value, &why)) {
            *error = path + ": " + key + " " + why + ", got '" + value + "'";
            return false;
        }
    }
    out.strDataDir = expanded.Get("data_dir");
    out.strSecretsFile = expanded.Get("secrets_file");
    *config = out;
    if (values != nullptr) {
        *values = expanded;
    }
    return true;
}

bool LoadSecrets(const std::string& path, CConfigFile* secrets, std::string* error) {
    CConfigFile file;
    if (!file.LoadSecrets(path, error)) {
        return false;
    }
    for (const auto& [key, value] : file.Values()) {
        if (kSecretKeys.count(key) == 0) {
            *error = path + ": unknown key '" + key + "' in the secrets file";
            return false;
        }
    }
    *secrets = file;
    return true;
}

}  // namespace kavro::tools
