#include "desktop/runner/desk_options.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "foundation/config_file.h"
#include "foundation/update_endpoints.h"

namespace kavro::desk {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage =
    "usage: kavro-desk [options]\n"
    "  --config FILE        configuration file (default: $KAVRO_HOME/kavro-desk.conf if present)\n"
    "  --home DIR           KAVRO_HOME (default: $KAVRO_HOME, else ~/.kavro)\n"
    "  --server ADDR        KAVRO server address (IPv4); stored like the options popup's\n"
    "  --port N             KAVRO server port (default 7108)\n"
    "  --key-file FILE      protocol key file, private to its owner\n"
    "                       (default: $KAVRO_HOME/demo/protocol.key)\n"
    "  --data-dir DIR       the simulated phone's data folder (default: $KAVRO_HOME/desk)\n"
    "  --window             show the console in a window (default)\n"
    "  --headless           run without a display\n"
    "  --window-size WxH    window size (default 450x800; the 720x1280 screen is scaled)\n"
    "  --scenario FILE      run a scenario script (see scenarios/README.md)\n"
    "  --output-dir DIR     where relative screenshot paths of a scenario go\n"
    "                       (default: $KAVRO_HOME/screenshots)\n"
    "  --control-port N     the host's control port: 0 any free port (default), -1 none\n"
    "  --set KEY=VALUE      any configuration key, e.g. --set phone_number=01012345678\n"
    "  --jvm-option OPT     an extra option for the Java VM (repeatable)\n"
    "  --verbose            show the engine's debug channel on stderr\n"
    "  --help               this text\n"
    "exit status: 0 done, 1 a scenario step failed, 2 bad options or script, 3 start-up failed\n";

// Configuration keys whose values are paths, resolved against the folder of the file that
// gives them (or the current folder for the command line).
const std::set<std::string> kPathKeys = {"key_file", "data_dir", "scenario", "output_dir",
                                         "host_script"};

// Keys of the simulated phone, with the host property each one sets.
const std::map<std::string, std::string> kHostKeys = {
    {"phone_number", "kavro.phone.number"},     {"device_name", "kavro.device.name"},
    {"os_version", "kavro.os.version"},         {"version_name", "kavro.version.name"},
    {"version_code", "kavro.version.code"},     {"sim_operator", "kavro.sim.operator"},
    {"device_company", "kavro.device.company"}, {"device_ip", "kavro.device.ip"},
    {"host_script", "kavro.control.script"},
};

const std::set<std::string> kOtherKeys = {"server_address", "server_port", "key_file", "data_dir",
                                          "mode",           "window_size", "scenario", "output_dir",
                                          "control_port",   "verbose"};

bool IsKnownKey(const std::string& key) {
    return kOtherKeys.count(key) != 0 || kHostKeys.count(key) != 0 || IsUpdateEndpointKey(key);
}

std::string ExpandPath(const std::string& value, const std::string& base,
                       const std::string& homeDir) {
    if (value.empty()) {
        return value;
    }
    fs::path path(value);
    if (value == "~" || value.compare(0, 2, "~/") == 0) {
        path = fs::path(homeDir) / value.substr(value.size() > 1 ? 2 : 1);
    } else if (path.is_relative() && !base.empty()) {
        path = fs::path(base) / path;
    }
    return path.lexically_normal().string();
}

bool ParseInt(const std::string& text, int lo, int hi, int* value) {
    if (text.empty() || text.size() > 11) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0' || v < lo || v > hi) {
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

bool ParseWindowSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), 100, 8000, width) &&
           ParseInt(text.substr(x + 1), 100, 8000, height);
}

bool IsIpv4(const std::string& text) {
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1;
}

// Turns the merged configuration into options; source names where a bad value came from.
bool ApplyValues(const std::map<std::string, std::pair<std::string, std::string>>& values,
                 CDeskOptions* o, std::string* message) {
    for (const auto& [key, entry] : values) {
        const std::string& value = entry.first;
        const std::string& source = entry.second;
        auto bad = [&](const std::string& what) {
            *message = source + ": " + key + " " + what;
            return false;
        };
        if (key == "server_address") {
            if (!IsIpv4(value)) {
                return bad("must be a dotted IPv4 address, got '" + value + "'");
            }
            o->strServer = value;
        } else if (key == "server_port") {
            if (!ParseInt(value, 1, 65535, &o->nPort)) {
                return bad("must be 1-65535");
            }
        } else if (key == "key_file") {
            o->strKeyFile = value;
        } else if (key == "data_dir") {
            o->strDataDir = value;
        } else if (key == "mode") {
            if (value != "window" && value != "headless") {
                return bad("must be window or headless");
            }
            o->bHeadless = value == "headless";
        } else if (key == "window_size") {
            if (!ParseWindowSize(value, &o->nWindowWidth, &o->nWindowHeight)) {
                return bad("must be WIDTHxHEIGHT (100-8000 each)");
            }
        } else if (key == "scenario") {
            o->strScenario = value;
        } else if (key == "output_dir") {
            o->strOutputDir = value;
        } else if (key == "control_port") {
            if (!ParseInt(value, -1, 65535, &o->nControlPort)) {
                return bad("must be -1 (none), 0 (any free port) or a port");
            }
        } else if (key == "verbose") {
            if (value != "true" && value != "false") {
                return bad("must be true or false");
            }
            o->bVerbose = value == "true";
        } else if (IsUpdateEndpointKey(key)) {
            std::string why;
            if (!IsValidUpdateUrl(value, &why)) {
                return bad(why + ", got '" + value + "'");
            }
            o->mapUpdateEndpoints[key] = value;
        } else {
            o->mapHostProperties[kHostKeys.at(key)] = value;
        }
    }
    return true;
}

}  // namespace

const char* DeskUsage() {
    return kUsage;
}

CDeskEnvironment CurrentEnvironment() {
    CDeskEnvironment env;
    if (const char* home = std::getenv("KAVRO_HOME")) {
        env.strKavroHome = home;
    }
    if (const char* home = std::getenv("HOME")) {
        env.strHomeDir = home;
    }
    return env;
}

EParseResult ParseDeskOptions(const std::vector<std::string>& args, const CDeskEnvironment& env,
                              CDeskOptions* options, std::string* message) {
    CDeskOptions& o = *options;
    o = CDeskOptions();
    o.strJar = env.strJar;
    o.strNativeLibrary = env.strNativeLibrary;

    // The command line first, into key = value form (paths against the current folder), so
    // that --home and --config are known before the file is read.
    std::map<std::string, std::string> given;
    std::string home;
    std::string configFile;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* out) {
            if (i + 1 >= args.size()) {
                *message = a + " needs a value";
                return false;
            }
            *out = args[++i];
            return true;
        };
        auto set = [&](const char* key) {
            std::string v;
            if (!value(&v)) {
                return false;
            }
            given[key] = kPathKeys.count(key) ? ExpandPath(v, "", env.strHomeDir) : v;
            return true;
        };
        bool ok = true;
        if (a == "--help" || a == "-h") {
            *message = kUsage;
            return EParseResult::kHelp;
        } else if (a == "--config") {
            ok = value(&configFile);
        } else if (a == "--home") {
            ok = value(&home);
        } else if (a == "--server") {
            ok = set("server_address");
        } else if (a == "--port") {
            ok = set("server_port");
        } else if (a == "--key-file") {
            ok = set("key_file");
        } else if (a == "--data-dir") {
            ok = set("data_dir");
        } else if (a == "--window") {
            given["mode"] = "window";
        } else if (a == "--headless") {
            given["mode"] = "headless";
        } else if (a == "--window-size") {
            ok = set("window_size");
        } else if (a == "--scenario") {
            ok = set("scenario");
        } else if (a == "--output-dir") {
            ok = set("output_dir");
        } else if (a == "--control-port") {
            ok = set("control_port");
        } else if (a == "--verbose") {
            given["verbose"] = "true";
        } else if (a == "--jvm-option") {
            std::string v;
            ok = value(&v);
            o.vtJvmOptions.push_back(v);
        } else if (a == "--set") {
            std::string v;
            ok = value(&v);
            const size_t eq = v.find('=');
            if (ok && (eq == std::string::npos || eq == 0)) {
                *message = "--set takes KEY=VALUE, got '" + v + "'";
                return EParseResult::kError;
            }
            if (ok) {
                const std::string key = v.substr(0, eq);
                if (!IsKnownKey(key)) {
                    *message = "--set: unknown configuration key '" + key + "'";
                    return EParseResult::kError;
                }
                const std::string val = v.substr(eq + 1);
                given[key] = kPathKeys.count(key) ? ExpandPath(val, "", env.strHomeDir) : val;
            }
        } else {
            *message = "unknown argument '" + a + "' (see --help)";
            return EParseResult::kError;
        }
        if (!ok) {
            return EParseResult::kError;
        }
    }

    if (home.empty()) {
        home = !env.strKavroHome.empty() ? env.strKavroHome
                                         : (fs::path(env.strHomeDir) / ".kavro").string();
    }
    o.strHome = ExpandPath(home, "", env.strHomeDir);
    o.strDataDir = (fs::path(o.strHome) / "desk").string();
    o.strKeyFile = (fs::path(o.strHome) / "demo" / "protocol.key").string();
    o.strOutputDir = (fs::path(o.strHome) / "screenshots").string();

    // The configuration file: named, or the default one when it exists.
    std::map<std::string, std::pair<std::string, std::string>> values;  // key: value, source
    std::error_code ec;
    if (configFile.empty()) {
        const fs::path fallback = fs::path(o.strHome) / "kavro-desk.conf";
        if (fs::exists(fallback, ec)) {
            configFile = fallback.string();
        }
    }
    if (!configFile.empty()) {
        configFile = ExpandPath(configFile, "", env.strHomeDir);
        CConfigFile config;
        if (!config.Load(configFile, message)) {
            return EParseResult::kError;
        }
        const std::string base = fs::path(configFile).parent_path().string();
        for (const auto& [key, value] : config.Values()) {
            if (!IsKnownKey(key)) {
                *message = configFile + ": unknown key '" + key + "'";
                return EParseResult::kError;
            }
            values[key] = {kPathKeys.count(key) ? ExpandPath(value, base, env.strHomeDir) : value,
                           configFile};
        }
        o.strConfigFile = configFile;
    }
    for (const auto& [key, value] : given) {
        values[key] = {value, "command line"};
    }
    if (!ApplyValues(values, &o, message)) {
        return EParseResult::kError;
    }
    return EParseResult::kRun;
}

std::vector<std::string> JvmOptions(const CDeskOptions& o) {
    std::vector<std::string> jvm = {
        "-Djava.class.path=" + o.strJar,
        "-Dkavro.native.lib=" + o.strNativeLibrary,
        "-Dkavro.data.dir=" + o.strDataDir,
        "-Dkavro.control.port=" + std::to_string(o.nControlPort),
        // The runner handles SIGINT and SIGTERM itself (the console ends cleanly).
        "-Xrs",
        "-Xmx256m",
    };
    for (const auto& [property, value] : o.mapHostProperties) {
        jvm.push_back("-D" + property + "=" + value);
    }
    jvm.insert(jvm.end(), o.vtJvmOptions.begin(), o.vtJvmOptions.end());
    return jvm;
}

}  // namespace kavro::desk
