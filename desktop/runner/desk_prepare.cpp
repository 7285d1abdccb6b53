// The first half of a run: everything that can be refused before the Java host starts.
#include <cstdio>
#include <filesystem>

#include "desktop/runner/desk_run.h"
#include "desktop/runner/desk_time_limits.h"
#include "foundation/config_file.h"
#include "foundation/update_endpoints.h"
#include "protocol/protocol_config.h"
#include "recording/sftp_account.h"
#include "tools/common/tool_config.h"

namespace kavro::desk {

int PrepareDesk(const std::vector<std::string>& args, const CDeskEnvironment& env, CDeskRun* run) {
    std::string message;
    switch (ParseDeskOptions(args, env, &run->options, &message)) {
        case EParseResult::kHelp:
            std::fputs(message.c_str(), stdout);
            return kExitOk;
        case EParseResult::kError:
            std::fprintf(stderr, "kavro-desk: %s\n", message.c_str());
            return kExitBadInput;
        case EParseResult::kRun:
            break;
    }
    const CDeskOptions& o = run->options;
    if (!ApplyTimeLimits(o.vtTimeLimits, &message)) {
        std::fprintf(stderr, "kavro-desk: %s\n", message.c_str());
        return kExitBadInput;
    }

    if (!o.strScenario.empty()) {
        CScenario scenario;
        if (!LoadScenario(o.strScenario, &scenario, &message)) {
            std::fprintf(stderr, "kavro-desk: scenario refused: %s\n", message.c_str());
            return kExitBadInput;
        }
        run->scenario = std::move(scenario);
    }

    // The secrets file: named, or the default one when it exists. It is read whole here, so
    // that a file others may read, or one with a key it should not hold, stops the run now.
    CConfigFile secrets;
    std::error_code ec;
    if (o.bSecretsFileGiven || std::filesystem::exists(o.strSecretsFile, ec)) {
        if (!tools::LoadSecrets(o.strSecretsFile, &secrets, &message)) {
            std::fprintf(stderr, "kavro-desk: secrets file: %s\n", message.c_str());
            return kExitBadInput;
        }
    }

    // The protocol key: a key file that was named, else protocol_key of the secrets file, else
    // the demo key file. It stays in its file and in the cipher; it is never printed or logged.
    std::string key;
    std::string keySource = o.strKeyFile;
    if (!o.bKeyFileGiven && secrets.Has("protocol_key")) {
        key = secrets.Get("protocol_key");
        keySource = o.strSecretsFile + ": protocol_key";
    } else if (!ReadSecretFile(o.strKeyFile, &key, &message)) {
        std::fprintf(stderr,
                     "kavro-desk: protocol key: %s\n"
                     "  (kavro-sim writes the demo key there on its first start; or give "
                     "--key-file FILE)\n",
                     message.c_str());
        return kExitBadInput;
    }
    for (const auto& [name, value] : secrets.Values()) {
        if (name != "protocol_key") {
            run->secrets.Set(name, value);
        }
    }
    // The recording server's account and pinned host key, for the uploads of this run. Without
    // them nothing is uploaded (the upload refuses a host it cannot verify); a malformed
    // fingerprint or an unreadable key file stops the run now rather than at the first call.
    if (!InstallSftpAccount(secrets, o.strSecretsFile, &message)) {
        std::fprintf(stderr, "kavro-desk: secrets file: %s\n", message.c_str());
        return kExitBadInput;
    }
    for (const auto& [endpointKey, url] : o.mapUpdateEndpoints) {
        SetUpdateSetting(endpointKey, url, &message);  // checked when the options were read
    }
    secrets = CConfigFile();
    CConfigFile server;
    server.Set("server_port", std::to_string(o.nPort));
    CConfigFile keyOnly;
    keyOnly.Set("protocol_key", key);
    key.assign(key.size(), '\0');
    const bool applied = ApplyServerConfiguration(server, keyOnly, keySource, &message);
    keyOnly = CConfigFile();
    if (!applied) {
        std::fprintf(stderr, "kavro-desk: %s\n", message.c_str());
        return kExitBadInput;
    }
    return -1;
}

}  // namespace kavro::desk
