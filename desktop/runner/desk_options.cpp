#include "desktop/runner/desk_options.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "foundation/config_file.h"
#include "foundation/update_endpoints.h"
#include "tools/common/tool_cli.h"
#include "tools/common/tool_config.h"

namespace kavro::desk {

namespace {

namespace fs = std::filesystem;

constexpr const char* kDescription =
    "kavro-desk: the console on a desktop, in a window or headless, against a KAVRO server\n"
    "(normally kavro-sim on 127.0.0.1); see desktop/runner/README.md.";

constexpr const char* kFooter =
    "Configuration file keys: server_address, server_port, data_dir, secrets_file, key_file,\n"
    "mode, window_size, scenario, stay, output_dir, control_port, verbose and the simulated\n"
    "phone's phone_number, device_name, os_version, version_name, version_code, sim_operator,\n"
    "device_company, device_ip, host_script. The command line overrides the file.\n"
    "exit status: 0 done, 1 a scenario step failed, 2 bad options or script, 3 start-up failed\n";

// Configuration keys whose values are paths, resolved against the folder of the file that
// gives them (or the current folder for the command line).
const std::set<std::string> kPathKeys = {"key_file",   "data_dir",    "scenario",
                                         "output_dir", "host_script", "secrets_file"};

// Keys of the simulated phone, with the host property each one sets.
const std::map<std::string, std::string> kHostKeys = {
    {"phone_number", "kavro.phone.number"},     {"device_name", "kavro.device.name"},
    {"os_version", "kavro.os.version"},         {"version_name", "kavro.version.name"},
    {"version_code", "kavro.version.code"},     {"sim_operator", "kavro.sim.operator"},
    {"device_company", "kavro.device.company"}, {"device_ip", "kavro.device.ip"},
    {"host_script", "kavro.control.script"},
};

const std::set<std::string> kOtherKeys = {"key_file", "mode",       "window_size",  "scenario",
                                          "stay",     "output_dir", "control_port", "verbose"};

// The keys of kavro-desk beside the ones every tool takes (tools/common/tool_config.h).
tools::CToolKeys DeskKeys() {
    // The file loader checks keys against this set, while --set asks IsKnownKey. The two are built
    // from the same tables and must go on accepting the same keys, or a setting would work in one
    // place and be refused in the other.
    tools::CToolKeys keys;
    keys.keys = kOtherKeys;
    for (const auto& [key, property] : kHostKeys) {
        keys.keys.insert(key);
    }
    keys.keys.insert(kUpdateVersionUrlKey);
    keys.keys.insert(kUpdatePackageUrlKey);
    keys.pathKeys = kPathKeys;
    return keys;
}

bool IsKnownKey(const std::string& key) {
    return tools::kCommonConfigKeys.count(key) != 0 || kOtherKeys.count(key) != 0 ||
           kHostKeys.count(key) != 0 || IsUpdateSettingKey(key);
}

std::string ExpandPath(const std::string& value, const std::string& base,
                       const std::string& homeDir) {
    return tools::ExpandPath(value, base, homeDir);
}

// Accepts a decimal number from lo to hi, both included, and leaves *value alone on failure.
// strtol also lets leading blanks and a plus sign through.
bool ParseInt(const std::string& text, int lo, int hi, int* value) {
    // Eleven characters are enough for the longest int, -2147483648. Empty text must be refused
    // here, because strtol would read it as 0 with nothing left over.
    if (text.empty() || text.size() > 11) {
        return false;
    }
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Text left after the digits refuses the whole value, so "7108x" fails instead of becoming
    // 7108.
    if (*end != '\0' || v < lo || v > hi) {
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

// Splits at the first lower-case x: "450x800" gives 450 and 800. "450x800x2" fails because its
// second part is "800x2", and "x800" because its first part is empty. The width may already be
// written when the height is refused, so the outputs count only on success.
bool ParseWindowSize(const std::string& text, int* width, int* height) {
    const size_t x = text.find('x');
    return x != std::string::npos && ParseInt(text.substr(0, x), 100, 8000, width) &&
           ParseInt(text.substr(x + 1), 100, 8000, height);
}

// Turns the merged configuration into options; source names where a bad value came from.
bool ApplyValues(const std::map<std::string, std::pair<std::string, std::string>>& values,
                 CDeskOptions* o, std::string* message) {
    for (const auto& item : values) {
        // Named, not a structured binding: the lambda below refers to it.
        const std::string& key = item.first;
        const std::string& value = item.second.first;
        const std::string& source = item.second.second;
        auto bad = [&](const std::string& what) {
            *message = source + ": " + key + " " + what;
            return false;
        };
        if (key == "server_address") {
            if (!tools::IsDottedIpv4(value)) {
                return bad("must be a dotted IPv4 address, got '" + value + "'");
            }
            o->strServer = value;
        } else if (key == "server_port") {
            if (!ParseInt(value, 1, 65535, &o->nPort)) {
                return bad("must be 1-65535");
            }
        } else if (key == "key_file") {
            o->strKeyFile = value;
            o->bKeyFileGiven = true;
        } else if (key == "data_dir") {
            o->strDataDir = value;
        } else if (key == "secrets_file") {
            o->strSecretsFile = value;
            o->bSecretsFileGiven = true;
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
        } else if (key == "verbose" || key == "stay") {
            if (value != "true" && value != "false") {
                return bad("must be true or false");
            }
            (key == "verbose" ? o->bVerbose : o->bStay) = value == "true";
        } else if (IsUpdateSettingKey(key)) {
            std::string why;
            if (!CheckUpdateSetting(key, value, &why)) {
                return bad(why + ", got '" + value + "'");
            }
            o->mapUpdateEndpoints[key] = value;
        } else {
            o->mapHostProperties[kHostKeys.at(key)] = value;
        }
    }
    return true;
}

// What the command line gives, before the configuration file is read.
struct CDeskCommandLine {
    // One entry per key, so --port and --set server_port=N write to the same place.
    std::map<std::string, std::string> given;  // configuration key: value
    std::string strHome;
    std::string strConfig;
    // An option callback has no return value to refuse with, so the message waits here until
    // ParseDeskOptions looks at it after parsing.
    std::string strError;  // a --set that is not KEY=VALUE of a known key
};

void DefineOptions(CLI::App& app, CDeskOptions* o, CDeskCommandLine* line,
                   const CDeskEnvironment& env) {
    tools::UseToolFormatter(app);
    app.allow_extras();  // reported by ParseArguments, naming what is left over
    app.footer(kFooter);
    // A single-value option given twice takes the later value, as a key of the file does.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // An option that sets a configuration key; paths are taken from the current folder.
    const auto setter = [line, &env](const char* key) {
        return [line, key, home = env.strHomeDir](const std::string& value) {
            line->given[key] = kPathKeys.count(key) ? ExpandPath(value, "", home) : value;
        };
    };
    const auto flag = [line](const char* key, const char* value) {
        return [line, key, value](std::int64_t) { line->given[key] = value; };
    };
    app.add_option("--config", line->strConfig,
                   "configuration file (default: $KAVRO_HOME/kavro-desk.conf if present)")
        ->type_name("FILE");
    app.add_option("--home", line->strHome, "KAVRO_HOME (default: $KAVRO_HOME, else ~/.kavro)")
        ->type_name("DIR");
    app.add_option_function<std::string>("--server", setter("server_address"),
                                         "KAVRO server address (IPv4); stored like the options "
                                         "popup's")
        ->type_name("ADDR");
    app.add_option_function<std::string>("--port", setter("server_port"),
                                         "KAVRO server port (default 7108)")
        ->type_name("N");
    app.add_option_function<std::string>(
           "--key-file", setter("key_file"),
           "protocol key file, private to its owner (default: protocol_key of the secrets file, "
           "else $KAVRO_HOME/demo/protocol.key)")
        ->type_name("FILE");
    app.add_option_function<std::string>(
           "--secrets-file", setter("secrets_file"),
           "secrets file, private to its owner (default: $KAVRO_HOME/secrets.conf if present)")
        ->type_name("FILE");
    app.add_option_function<std::string>("--data-dir", setter("data_dir"),
                                         "the simulated phone's data folder (default: "
                                         "$KAVRO_HOME/desk)")
        ->type_name("DIR");
    app.add_flag_function("--window", flag("mode", "window"),
                          "show the console in a window (default)");
    app.add_flag_function("--headless", flag("mode", "headless"), "run without a display");
    app.add_option_function<std::string>("--window-size", setter("window_size"),
                                         "window size (default 450x800; the 720x1280 screen is "
                                         "scaled)")
        ->type_name("WxH");
    app.add_option_function<std::string>("--scenario", setter("scenario"),
                                         "run a scenario script (see scenarios/README.md)")
        ->type_name("FILE");
    app.add_flag_function("--stay", flag("stay", "true"),
                          "after a scenario that passed, keep running (headless too) until the "
                          "window closes or SIGINT/SIGTERM");
    app.add_option_function<std::string>("--output-dir", setter("output_dir"),
                                         "where relative screenshot paths of a scenario go "
                                         "(default: $KAVRO_HOME/screenshots)")
        ->type_name("DIR");
    app.add_option_function<std::string>("--control-port", setter("control_port"),
                                         "the host's control port: 0 any free port (default), "
                                         "-1 none")
        ->type_name("N");
    app.add_option_function<std::vector<std::string>>(
           "--set",
           [line, home = env.strHomeDir](const std::vector<std::string>& values) {
               for (const std::string& v : values) {
                   const size_t eq = v.find('=');
                   if (eq == std::string::npos || eq == 0) {
                       line->strError = "--set takes KEY=VALUE, got '" + v + "'";
                       return;
                   }
                   const std::string key = v.substr(0, eq);
                   if (!IsKnownKey(key)) {
                       line->strError = "--set: unknown configuration key '" + key + "'";
                       return;
                   }
                   const std::string val = v.substr(eq + 1);
                   line->given[key] = kPathKeys.count(key) ? ExpandPath(val, "", home) : val;
               }
           },
           "any configuration key, e.g. --set phone_number=01012345678 (repeatable)")
        ->type_name("KEY=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    app.add_option("--jvm-option", o->vtJvmOptions,
                   "an extra option for the Java VM (repeatable), e.g. -Xcheck:jni")
        ->type_name("OPT")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    app.add_option("--time-limit", o->vtTimeLimits,
                   "a shorter wait for this run (repeatable; soaks and demonstrations): "
                   "sweep_first_pass_ms, sweep_pass_interval_ms, sweep_upload_pause_ms, "
                   "sweep_recent_call_s, sftp_connect_s, sftp_session_ms, auto_call_pause_ms, "
                   "no_answer_grace_ms (see desktop/runner/README.md)")
        ->type_name("NAME=VALUE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    app.add_flag_function("--verbose", flag("verbose", "true"),
                          "show the engine's debug channel on stderr");
}

}  // namespace

// Goes through the same DefineOptions as a real run, so the help text follows the options. Nothing
// is parsed, so the empty environment and the throwaway locals are never used by a callback.
std::string DeskUsage() {
    CDeskOptions options;
    CDeskCommandLine line;
    CLI::App app(kDescription, "kavro-desk");
    DefineOptions(app, &options, &line, CDeskEnvironment());
    return app.help();
}

// Unset variables leave their fields empty, and the jar and native library paths are not filled in
// here.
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
    // Clears what an earlier use left behind. It must come before parsing, which already adds the
    // --jvm-option values to o.
    o = CDeskOptions();
    o.strJar = env.strJar;
    o.strNativeLibrary = env.strNativeLibrary;

    // The command line first, into key = value form (paths against the current folder), so
    // that --home and --config are known before the file is read.
    CDeskCommandLine line;
    CLI::App app(kDescription, "kavro-desk");
    DefineOptions(app, &o, &line, env);
    switch (tools::ParseArguments(app, args, message)) {
        case tools::EParsed::kGo:
            break;
        case tools::EParsed::kHelp:
            return EParseResult::kHelp;
        case tools::EParsed::kError:
            return EParseResult::kError;
    }
    if (!line.strError.empty()) {
        *message = line.strError;
        return EParseResult::kError;
    }
    std::map<std::string, std::string>& given = line.given;
    std::string home = line.strHome;
    std::string configFile = line.strConfig;

    // An empty KAVRO_HOME counts as unset. With a home directory of /home/u the fallback is
    // /home/u/.kavro.
    if (home.empty()) {
        home = !env.strKavroHome.empty() ? env.strKavroHome
                                         : (fs::path(env.strHomeDir) / ".kavro").string();
    }
    o.strHome = ExpandPath(home, "", env.strHomeDir);
    // These defaults go in before ApplyValues, which overwrites just the ones that were given. The
    // "given" flags stay false for them.
    o.strDataDir = (fs::path(o.strHome) / "desk").string();
    o.strKeyFile = (fs::path(o.strHome) / "demo" / "protocol.key").string();
    o.strSecretsFile = (fs::path(o.strHome) / "secrets.conf").string();
    o.strOutputDir = (fs::path(o.strHome) / "screenshots").string();

    // The configuration file: named, or the default one when it exists.
    std::map<std::string, std::pair<std::string, std::string>> values;  // key: value, source
    std::error_code ec;
    if (configFile.empty()) {
        const fs::path fallback = fs::path(o.strHome) / "kavro-desk.conf";
        // The error_code form does not throw; a path that cannot be examined counts as absent, and
        // the run goes on without a file.
        if (fs::exists(fallback, ec)) {
            configFile = fallback.string();
        }
    }
    if (!configFile.empty()) {
        configFile = ExpandPath(configFile, "", env.strHomeDir);
        tools::CToolConfig common;
        CConfigFile config;
        if (!tools::LoadToolConfig(configFile, DeskKeys(), env.strHomeDir, &common, &config,
                                   message)) {
            return EParseResult::kError;
        }
        for (const auto& [key, value] : config.Values()) {
            values[key] = {value, configFile};
        }
        o.strConfigFile = configFile;
    }
    // Must follow the file's values, to replace both value and source. With server_port 7000 in
    // the file and --port 7001, ApplyValues sees only 7001 from "command line".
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
        // The host keeps little (a megabyte after a collection): a small heap to start with,
        // grown only when it must. Committed whole from the start, the heap's young objects
        // would spread over ever new pages of it through a working day.
        "-Xms16m",
    };
    for (const auto& [property, value] : o.mapHostProperties) {
        jvm.push_back("-D" + property + "=" + value);
    }
    jvm.insert(jvm.end(), o.vtJvmOptions.begin(), o.vtJvmOptions.end());
    return jvm;
}

}  // namespace kavro::desk
