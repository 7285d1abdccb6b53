#include "tools/kavro-sim/sim_options.h"

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "foundation/config_file.h"
#include "tools/common/tool_config.h"
#include "tools/kavro-sim/cli11_headers.h"
#include "tools/kavro-sim/text_util.h"

namespace kavro::sim {

namespace {

// Links are followed, but a directory or device of that name does not count as a file.
bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Plain decimal digits only: CLI11 alone would read "010" as octal and "0x10" as hexadecimal.
const CLI::Validator kDecimal(
    [](std::string& text) -> std::string {
        // Nine digits are at most 999999999, which fits an int. Signs, spaces and letters fail
        // because DigitsOf would shorten the text. An empty result tells CLI11 that the value is
        // accepted.
        if (text.empty() || text.size() > 9 || DigitsOf(text) != text) {
            return "'" + text + "' is not a whole decimal number";
        }
        return {};
    },
    "");

// A dotted IPv4 address, checked while the options are read: a host name or a typo is a usage
// error named with its option, before anything is loaded.
const CLI::Validator kDottedIpv4(
    [](std::string& text) -> std::string {
        in_addr address{};
        if (::inet_pton(AF_INET, text.c_str(), &address) != 1) {
            return "'" + text + "' is not a dotted IPv4 address";
        }
        return {};
    },
    "");

// The configuration-file keys kavro-sim reads, each with its command-line option. Beside them
// it accepts the keys every tool takes (tools/common/tool_config.h) and key_file (the protocol
// key file of the console and kavroctl, which it reads when sim_key_file is not given), so that
// one file serves the console and the simulator; any other key is refused as a likely typo.
const std::map<std::string, std::string>& ConfigKeys() {
    static const std::map<std::string, std::string> kKeys{
        {"server_address", "--listen"},
        {"server_port", "--port"},
        {"secrets_file", "--secrets-file"},
        {"sim_key_file", "--key-file"},
        {"key_file", "--key-file"},
        {"sim_data_file", "--data"},
        {"sim_sftp_secret_file", "--sftp-secret-file"},
        {"sim_journal", "--journal"},
        {"sim_log_file", "--log-file"},
        {"sim_control_port", "--control-port"},
        {"sim_faults", "--fault"},
        {"sim_idle_ms", "--idle-ms"},
        {"sim_first_byte_ms", "--first-byte-ms"},
        {"sim_request_timeout_ms", "--request-timeout-ms"},
        {"sim_hold_ms", "--hold-ms"},
        {"sim_max_connections", "--max-connections"},
        {"sim_max_per_peer", "--max-per-peer"},
        {"sim_max_request_bytes", "--max-request-bytes"},
        {"sim_workers", "--workers"},
    };
    return kKeys;
}

// The keys whose values are paths.
const std::set<std::string> kPathKeys = {"secrets_file",  "sim_key_file",         "key_file",
                                         "sim_data_file", "sim_sftp_secret_file", "sim_journal",
                                         "sim_log_file"};

// Holds the values that cannot go straight into SimOptions: fault specs stay text until
// ParseOptions parses them, and the request size stays a signed long until its range has been
// checked.
struct Parsed {
    SimOptions options;
    std::vector<std::string> faultSpecs;
    long maxRequestBytes = 65536;
};

// *value must hold the default beforehand, because CLI11 leaves it alone when the option is
// absent. TakeLast is needed since the merged words can contain an option twice, once from the
// file and once from the command line; CLI11 would otherwise refuse the repetition.
void AddNumber(CLI::App& app, const std::string& name, int* value, int min, int max,
               const std::string& help) {
    app.add_option(name, *value, help)
        ->check(kDecimal)
        ->check(CLI::Range(min, max).description(""))
        ->type_name("N")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// Only the text is stored; whether the file exists or can be read is not tested while parsing.
void AddPath(CLI::App& app, const std::string& name, std::string* value, const std::string& help) {
    app.add_option(name, *value, help)
        ->type_name("FILE")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void Build(CLI::App& app, Parsed* p) {
    SimOptions& o = p->options;
    ServerConfig& s = o.server;
    app.description(
        "kavro-sim: the KAVRO server simulator (see tools/kavro-sim/README.md).\n"
        "  kavro-sim --hash-password < password   prints the hash of a password");
    app.get_formatter()->column_width(30);
    app.add_option("--config", o.configFile,
                   "configuration file: server_address, server_port, secrets_file and the "
                   "sim_ keys (README); options given here win")
        ->type_name("FILE");
    app.add_option("--listen", s.listenAddress, "dotted IPv4 address to listen on (127.0.0.1)")
        ->type_name("ADDR")
        ->check(kDottedIpv4)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddNumber(app, "--port", &s.port, 0, 65535, "KAVRO port 0-65535, 0 picks a free one (7108)");
    AddPath(app, "--key-file", &o.keyFile,
            "protocol key file, mode 0600 (default: protocol_key of the secrets file, else "
            "${KAVRO_HOME:-$HOME/.kavro}/demo/protocol.key, created when missing)");
    AddPath(app, "--secrets-file", &o.secretsFile,
            "the console's secrets file, mode 0600: its protocol_key is the key");
    AddPath(app, "--data", &o.dataFile, "data file (default: the bundled seed)");
    AddPath(app, "--sftp-secret-file", &o.sftpSecretFile,
            "SFTP password sent in the login reply, mode 0600");
    AddPath(app, "--journal", &o.journalFile, "append one JSON line per request to FILE (0600)");
    AddPath(app, "--log-file", &o.logFile,
            "append the log lines to FILE (0600) instead of standard error");
    AddNumber(app, "--control-port", &s.controlPort, 0, 65535,
              "control port on 127.0.0.1, 0-65535, 0 picks one (none)");
    app.add_option("--fault", p->faultSpecs, "fault mode for a work code (repeatable)")
        ->type_name("CODE:MODE[:ARG]")
        ->check(CLI::Validator(
            [](std::string& spec) -> std::string {
                std::string code;
                Fault fault;
                std::string error;
                return ParseFaultSpec(spec, &code, &fault, &error) ? std::string() : error;
            },
            ""));
    AddNumber(app, "--idle-ms", &s.idleMs, 1, 600000,
              "1-600000: a started request silent this long has ended (300)");
    AddNumber(app, "--first-byte-ms", &s.firstByteMs, 1, 3600000,
              "1-3600000: a connection that sends nothing this long is closed (2000)");
    AddNumber(app, "--request-timeout-ms", &s.requestTimeoutMs, 1, 3600000,
              "1-3600000: longest time to receive one request (10000)");
    AddNumber(app, "--hold-ms", &s.holdMs, 0, 3600000,
              "0-3600000: longest hold of silent/keepopen connections (60000)");
    AddNumber(app, "--max-connections", &s.maxConnections, 1, 65536,
              "1-65536: connections at once in all (4096)");
    AddNumber(app, "--max-per-peer", &s.maxPerPeer, 1, 65536,
              "1-65536: connections at once from one address (512)");
    app.add_option("--max-request-bytes", p->maxRequestBytes,
                   "64-1048576: longest request accepted (65536)")
        ->check(kDecimal)
        ->check(CLI::Range(64L, 1048576L).description(""))
        ->type_name("N")
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddNumber(app, "--workers", &s.workers, 0, 256,
              "0-256 worker threads; 0: one per processor, 2 to 8 (0)");
    app.add_flag("--check", o.check, "check the data file and key file, then exit");
    app.add_flag("--hash-password", o.hashPassword,
                 "read a password from stdin, print its hash, exit");
}

// Runs the parser over args (program name first); false with CLI11's message.
bool Run(const std::vector<std::string>& args, Parsed* p, std::string* error) {
    CLI::App app;
    Build(app, p);
    // The pointers refer to the strings in args, which must stay unchanged until the parse is
    // over.
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp&) {
        // CLI11 reports --help by an exception that is also a ParseError, so it has to be caught
        // first or asking for help would count as a failure.
        p->options.help = true;
    } catch (const CLI::ParseError& e) {
        *error = std::string(e.what()) + " (see --help)";
        return false;
    }
    return true;
}

// The command-line words the configuration file stands for, each key checked on its own so
// that an error names the file, the line's key and its value.
bool ConfigArgs(const std::string& path, std::vector<std::string>* args, std::string* error) {
    CConfigFile config;
    if (!config.Load(path, error)) {
        return false;
    }
    for (const auto& [key, value] : config.Values()) {
        auto it = ConfigKeys().find(key);
        if (it == ConfigKeys().end()) {
            if (kavro::tools::kCommonConfigKeys.count(key) != 0) {
                continue;  // a key every tool takes that the simulator has no use for
            }
            *error = path + ": unknown key '" + key + "' (see --help and the README)";
            return false;
        }
        if (key == "key_file" && config.Has("sim_key_file")) {
            continue;  // the simulator's own key file wins
        }
        std::vector<std::string> words;
        if (kPathKeys.count(key) != 0) {
            // As for every tool: relative to the file's folder, "~/" the user's home.
            const char* home = std::getenv("HOME");
            words = {it->second,
                     kavro::tools::ExpandPath(value, std::filesystem::path(path).parent_path(),
                                              home != nullptr ? home : "")};
        } else if (it->second == "--fault") {
            std::istringstream in(value);
            for (std::string spec; in >> spec;) {
                words.insert(words.end(), {"--fault", spec});
            }
        } else {
            words = {it->second, value};
        }
        Parsed probe;
        std::vector<std::string> one = {"kavro-sim"};
        one.insert(one.end(), words.begin(), words.end());
        std::string why;
        if (!Run(one, &probe, &why)) {
            *error = path + ": " + key + " = " + value + ": " + why;
            return false;
        }
        args->insert(args->end(), words.begin(), words.end());
    }
    return true;
}

}  // namespace

std::string UsageText() {
    CLI::App app;
    Parsed p;
    Build(app, &p);
    // No parse takes place here that could supply the program name, so it is set by hand.
    app.name("kavro-sim");
    return app.help();
}

bool ParseOptions(int argc, const char* const* argv, SimOptions* options, std::string* error) {
    std::vector<std::string> args(argv, argv + argc);
    // The code below takes args[0] and everything behind it, so there has to be at least one word
    // even when argc is 0.
    if (args.empty()) {
        args.push_back("kavro-sim");
    }
    // This pass finds --config and --help, and reports mistakes on the command line before the
    // file is opened.
    Parsed first;
    if (!Run(args, &first, error)) {
        return false;
    }
    Parsed parsed;
    // With --help the file is not read, so help is available even when the file is broken.
    if (!first.options.help && !first.options.configFile.empty()) {
        // The file's values first, the command line after: for every option but the
        // repeatable --fault, the last value given wins.
        std::vector<std::string> merged = {args[0]};
        if (!ConfigArgs(first.options.configFile, &merged, error)) {
            return false;
        }
        // With server_port = 7200 in the file and --port 7300 on the command line, the words
        // contain --port twice and 7300 wins. The second pass fills a fresh Parsed, so fault specs
        // of the first pass are not added twice.
        merged.insert(merged.end(), args.begin() + 1, args.end());
        if (!Run(merged, &parsed, error)) {
            return false;
        }
    } else {
        parsed = std::move(first);
    }
    // The specs are parsed again for their values, since the check in Build kept none. Those of
    // the file come before those of the command line.
    for (const std::string& spec : parsed.faultSpecs) {
        std::string code;
        Fault fault;
        if (!ParseFaultSpec(spec, &code, &fault, error)) {
            *error = "--fault " + spec + ": " + *error;
            return false;
        }
        parsed.options.faults.emplace_back(code, fault);
    }
    // The range check has limited the value to 64-1048576, so the conversion to an unsigned type
    // cannot change it.
    parsed.options.server.maxRequestBytes = static_cast<size_t>(parsed.maxRequestBytes);
    *options = std::move(parsed.options);
    return true;
}

// Prefers a seed file next to the executable, so a copied or installed program finds its data from
// any working directory, and falls back to the path built into the program.
std::string DefaultDataFile() {
    char exe[PATH_MAX];
    // readlink does not terminate the text, so one byte is kept free for the zero added below. A
    // failure gives -1 and leads to the fallback.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = '\0';
        std::string dir(exe);
        const size_t slash = dir.find_last_of('/');
        if (slash != std::string::npos) {
            // The slash is kept: for /opt/sim/kavro-sim the seed is looked for in /opt/sim/.
            const std::string beside = dir.substr(0, slash + 1) + KAVRO_SIM_SEED_NAME;
            if (FileExists(beside)) {
                return beside;
            }
        }
    }
    // This path is returned without a test, so a missing file shows up only when the caller opens
    // it.
    return KAVRO_SIM_SOURCE_SEED;
}

}  // namespace kavro::sim
