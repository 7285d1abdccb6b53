#include "tools/kavroctl/kavroctl_cli.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>

#include "engine/debug_log.h"
#include "foundation/config_file.h"
#include "foundation/host_config.h"
#include "foundation/time_limits.h"
#include "protocol/server_env.h"
#include "tools/common/tool_cli.h"
#include "tools/common/tool_config.h"
#include "tools/kavroctl/kavroctl_command.h"

namespace kavro::ctl {

// An unset variable leaves its string empty, since getenv then returns null, which must not be
// assigned to a std::string.
CCtlEnvironment CurrentCtlEnvironment() {
    CCtlEnvironment env;
    if (const char* home = std::getenv("KAVRO_HOME")) {
        env.strKavroHome = home;
    }
    if (const char* home = std::getenv("HOME")) {
        env.strHomeDir = home;
    }
    return env;
}

namespace {

namespace fs = std::filesystem;
namespace tools = kavro::tools;

constexpr const char* kDescription =
    "kavroctl: a scriptable check of a KAVRO server from the command line.\n"
    "\n"
    "  kavroctl [--key-file FILE] encrypt TEXT\n"
    "  kavroctl [--key-file FILE] decrypt HEX\n"
    "  kavroctl --server ADDR [--port N] [--key-file FILE] login USER SVC AGENT PHONE\n"
    "           --password-file FILE [--ignore] [--save-token FILE]\n"
    "  kavroctl --server ADDR [--port N] [--key-file FILE] logout USER SVC AGENT SECONDS\n"
    "           --token-file FILE\n"
    "  kavroctl --server ADDR [--port N] [--key-file FILE] request TYPE --ident USER SVC AGENT\n"
    "           --token-file FILE [--p N VALUE]...\n"
    "  kavroctl sftp-check [--connect-timeout S] [--timeout S] HOST PORT FOLDER SECRETS_FILE\n"
    "  kavroctl recordings [--txt DIR] [--rec DIR] [--err DIR] [--log DIR] [DATA_FOLDER]\n"
    "\n"
    "The protocol key comes from --key-file, or protocol_key of the secrets file. --token-file -\n"
    "reads the session token from standard input; it is shown as ******** unless --show-token.";

constexpr const char* kFooter =
    "Run 'kavroctl help COMMAND' (or 'kavroctl COMMAND --help') for a command, and\n"
    "'kavroctl help TYPE' for a request type.\n"
    "\n"
    "Output, one item a line, tab-separated: sent, result, message, field N VALUE, item,\n"
    "row, value. In values a backslash is \\\\, a line feed \\n, a carriage return \\r, a tab\n"
    "\\t, and any other control character or byte that is not UTF-8 is \\xHH.\n"
    "Exit status: 0 the exchange succeeded (whatever the result code), 1 it failed (the\n"
    "reason on stderr), 2 bad usage.\n";

// Keys of kavroctl's own in a configuration file, beside the common ones.
const tools::CToolKeys kCtlConfigKeys = {{"key_file"}, {"key_file"}};

// Options given before, after or around the command.
struct CGlobalOptions {
    std::string strConfig;
    std::string strServer;
    int nPort = 0;
    std::string strKeyFile;
    std::string strSecretsFile;
    int nConnectTimeout = 0;
    int nTimeout = 0;
    std::string strLogDir;
    bool bVerbose = false;
    bool bShowToken = false;
    std::string strRefused;  // --token, --password: never on the command line
};

// The application log writes nowhere until it has a folder and says so on the debug channel
// for every line ("(/20261224_.log) is null"); without --log-dir that is how kavroctl is meant
// to run, and the trace is left without that noise.
bool IsLogWithoutFolder(const std::string& line) {
    const std::string tail = ".log) is null";
    // "(/20261224_.log) is null" has 24 characters, more than the 15 of the opening and the tail
    // together, and no further slash, so it matches. A line with a folder, such as
    // "(/var/20261224_.log) is null", has a second slash and is kept.
    return line.size() > tail.size() + 2 && line.compare(0, 2, "(/") == 0 &&
           line.compare(line.size() - tail.size(), tail.size(), tail) == 0 &&
           line.find('/', 2) == std::string::npos;
}

// Restores the process-wide state that one run of kavroctl changes (tests run it many times).
class CRunState {
  public:
    CRunState() = default;
    CRunState(const CRunState&) = delete;
    CRunState& operator=(const CRunState&) = delete;
    // The sink holds a reference to the caller's error stream, so it must not stay installed after
    // the run. It is cleared only if this object installed it.
    ~CRunState() {
        if (m_bSink) {
            engine::SetDebugSink(nullptr);
        }
    }
    // The stream passed in must outlive this object, as the sink writes to it until the destructor
    // removes it.
    void SinkTo(std::ostream& err, bool dropLogWithoutFolder) {
        m_bSink = true;
        engine::SetDebugSink([&err, dropLogWithoutFolder](const std::string& line) {
            if (!(dropLogWithoutFolder && IsLogWithoutFolder(line))) {
                err << "[debug] " << line << "\n";
            }
        });
    }

  private:
    bool m_bSink = false;
};

void DefineGlobalOptions(CLI::App& app, CGlobalOptions* o) {
    app.add_option("--config", o->strConfig,
                   "configuration file: server_address, server_port, secrets_file, key_file")
        ->type_name("FILE");
    app.add_option("--server", o->strServer, "KAVRO server, a dotted IPv4 address")
        ->type_name("ADDR")
        ->check(tools::DottedIpv4());
    app.add_option("--port", o->nPort, "KAVRO server port (default 7108)")
        ->type_name("N")
        ->check(tools::WholeNumber(1, 65535, "port number"));
    app.add_option("--key-file", o->strKeyFile,
                   "file holding the protocol key, private to its owner (chmod 600)")
        ->type_name("FILE");
    app.add_option("--secrets-file", o->strSecretsFile,
                   "secrets file (protocol_key ...; default $KAVRO_HOME/secrets.conf if present)")
        ->type_name("FILE");
    app.add_option("--connect-timeout", o->nConnectTimeout,
                   "connect time limit in seconds (default 10)")
        ->type_name("S")
        ->check(tools::WholeNumber(1, 3600, "number of seconds"));
    app.add_option("--timeout", o->nTimeout, "send and receive time limit in seconds (default 50)")
        ->type_name("S")
        ->check(tools::WholeNumber(1, 3600, "number of seconds"));
    app.add_option("--log-dir", o->strLogDir,
                   "write the application log lines of the exchange into DIR")
        ->type_name("DIR");
    app.add_flag("--verbose", o->bVerbose, "show the transport's debug trace on stderr");
    app.add_flag("--show-token", o->bShowToken,
                 "show the session token in sent lines and login field 2 (masked by default)");
    // Secrets that others would see in the process list are refused by name.
    const auto refuse = [](const std::string& why) {
        return CLI::Validator([why](std::string&) { return why; }, "");
    };
    app.add_option("--token", o->strRefused)
        ->group("")
        ->check(
            refuse("--token: the session token is not taken on the command line, where every local "
                   "user sees it: use --token-file FILE (mode 0600), or --token-file - to "
                   "read it from standard input"));
    app.add_option("--password", o->strRefused)
        ->group("")
        ->check(refuse(
            "--password: passwords are read from a file: use --password-file FILE (mode 0600)"));
}

// Every subcommand, in the order of the help. A new one is a CCtlCommand and a line here.
std::vector<std::unique_ptr<CCtlCommand>> MakeCommands() {
    std::vector<std::unique_ptr<CCtlCommand>> commands;
    commands.push_back(MakeEncryptCommand());
    commands.push_back(MakeDecryptCommand());
    commands.push_back(MakeLoginCommand());
    commands.push_back(MakeLogoutCommand());
    commands.push_back(MakeRequestCommand());
    commands.push_back(MakeSftpCheckCommand());
    commands.push_back(MakeRecordingsCommand());
    return commands;
}

// "help [TOPIC]": the usage of kavroctl, of a command, or of a request type. The usage of a
// command is the very text that "COMMAND --help" prints.
int RunHelp(CLI::App& app, const std::vector<std::pair<CLI::App*, CCtlCommand*>>& commands,
            const std::string& topic, std::ostream& out, std::ostream& err) {
    if (topic.empty() || topic == "--help" || topic == "-h") {
        out << app.help();
        return 0;
    }
    for (const auto& [sub, command] : commands) {
        if (sub->get_name() != topic) {
            continue;
        }
        if (command->TakesOwnArguments()) {
            return command->RunOwnArguments({"--help"}, out, err);
        }
        return tools::ParseCommandLine(app, {topic, "--help"}, out, err);
    }
    if (const int type = RequestTypeOf(topic)) {
        out << RequestTypeHelp(type);
        return 0;
    }
    return tools::UsageError(app, "help: '" + topic + "' is neither a command nor a request type",
                             err);
}

// $KAVRO_HOME/secrets.conf when it exists, else empty.
std::string DefaultSecretsFile(const CCtlEnvironment& env) {
    // KAVRO_HOME is taken as the folder itself, while the fallback adds ".kavro" to the home
    // directory.
    const fs::path home = !env.strKavroHome.empty() ? fs::path(env.strKavroHome)
                                                    : fs::path(env.strHomeDir) / ".kavro";
    std::error_code ec;
    // The error_code overload does not throw; a folder that cannot be examined counts as having no
    // secrets file.
    return fs::exists(home / "secrets.conf", ec) ? (home / "secrets.conf").string() : "";
}

// The protocol key: --key-file, else key_file of the configuration, else protocol_key of the
// secrets file.
bool KeyTheCipher(const CGlobalOptions& o, const CConfigFile& config, const CConfigFile& secrets,
                  const std::string& secretsFile, std::string* error) {
    std::string keyFile = o.strKeyFile.empty() ? config.Get("key_file") : o.strKeyFile;
    std::string key;
    std::string source;
    if (!keyFile.empty()) {
        // Once a key file is named, failing to read it is final: there is no fallback to
        // protocol_key of the secrets file. The message is prefixed with the option or the
        // configuration key that named the file.
        if (!ReadSecretFile(keyFile, &key, error)) {
            *error = (o.strKeyFile.empty() ? "key_file: " : "--key-file: ") + *error;
            return false;
        }
        source = keyFile;
    } else if (secrets.Has("protocol_key")) {
        key = secrets.Get("protocol_key");
        source = secretsFile + ": protocol_key";
    } else {
        *error =
            "no protocol key: give --key-file FILE, or a secrets file with protocol_key "
            "(--secrets-file FILE, secrets_file in --config FILE, or $KAVRO_HOME/secrets.conf)";
        return false;
    }
    const bool keyed = g_SrvEnv.SetProtocolKey(key, error);
    // The outcome is held in keyed so that this local copy is overwritten with zero bytes on
    // success and failure alike, before the function returns.
    key.assign(key.size(), '\0');
    if (!keyed) {
        *error = source + ": " + *error;
    }
    return keyed;
}

// kavroctl's command line: the global options and every command, defined once.
struct CCtlCli {
    CCtlCli() : app(kDescription, "kavroctl") {
        app.allow_extras();  // reported by ParseCommandLine, naming what is left over
        app.fallthrough();   // the global options may also follow the command
        tools::UseToolFormatter(app);
        DefineGlobalOptions(app, &o);
        commands = MakeCommands();
        for (const auto& each : commands) {
            defined.emplace_back(each->Define(app), each.get());
        }
        // "help [TOPIC]" is read before the rest: its topic may be the name of a command.
        app.add_subcommand("help", "the usage of kavroctl, of COMMAND or of TYPE (a request type)");
        // Set once the commands exist: a subcommand takes the footer its parent has when it is
        // made, and this one is kavroctl's own.
        app.footer(kFooter);
    }

    CLI::App app;
    CGlobalOptions o;
    std::vector<std::unique_ptr<CCtlCommand>> commands;
    std::vector<std::pair<CLI::App*, CCtlCommand*>> defined;
    CLI::App* sub = nullptr;  // the command the line names, once parsed
    CCtlCommand* command = nullptr;
};

// What runs before the line is parsed: a command that reads its own arguments, and "help".
// Its exit status, or -1 when the line is for the parser.
int RunBeforeParsing(CCtlCli& cli, const std::vector<std::string>& args, std::ostream& out,
                     std::ostream& err) {
    const size_t word = tools::CommandWordIndex(cli.app, args);
    if (word >= args.size()) {
        return -1;
    }
    for (const auto& [sub, command] : cli.defined) {
        if (command->TakesOwnArguments() && args[word] == sub->get_name()) {
            return command->RunOwnArguments(
                {args.begin() + static_cast<std::ptrdiff_t>(word) + 1, args.end()}, out, err);
        }
    }
    if (args[word] == "help") {
        if (args.size() > word + 2) {
            return tools::UsageError(cli.app, "help takes one COMMAND or TYPE", err);
        }
        return RunHelp(cli.app, cli.defined, args.size() > word + 1 ? args[word + 1] : "", out,
                       err);
    }
    return -1;
}

// Parses the line and finds its command. Its exit status, or -1 to go on.
int ParseCommand(CCtlCli& cli, const std::vector<std::string>& args, std::ostream& out,
                 std::ostream& err) {
    const int parsed = tools::ParseCommandLine(cli.app, args, out, err);
    if (parsed >= 0) {
        return parsed;
    }
    for (const auto& [sub, command] : cli.defined) {
        if (sub->parsed()) {
            cli.sub = sub;
            cli.command = command;
        }
    }
    if (cli.command != nullptr) {
        return -1;
    }
    std::string names;
    for (const auto& [sub, command] : cli.defined) {
        names += sub->get_name() + ", ";
    }
    return tools::UsageError(cli.app, "a command is needed: " + names + "help", err);
}

// The configuration file, the secrets file it (or the command line) names, the protocol key and
// the server, into context. Its exit status, or -1 to go on.
int LoadSettings(const CCtlCli& cli, const CCtlEnvironment& env, std::ostream& err,
                 CCtlContext* context) {
    const CGlobalOptions& o = cli.o;
    std::string error;
    tools::CToolConfig config;
    CConfigFile configValues;
    if (!o.strConfig.empty()) {
        const std::string path = tools::ExpandPath(o.strConfig, "", env.strHomeDir);
        if (!tools::LoadToolConfig(path, kCtlConfigKeys, env.strHomeDir, &config, &configValues,
                                   &error)) {
            err << "kavroctl: " << error << "\n";
            return tools::kExitUsage;
        }
    }
    std::string secretsFile = !o.strSecretsFile.empty() ? o.strSecretsFile : config.strSecretsFile;
    // Who named the secrets file, for an error about it.
    const std::string namedBy = !o.strSecretsFile.empty() ? "--secrets-file: "
                                : !config.strSecretsFile.empty()
                                    ? "secrets_file of " + config.strFile + ": "
                                    : std::string();
    if (secretsFile.empty()) {
        secretsFile = DefaultSecretsFile(env);
    }
    if (!secretsFile.empty() && !tools::LoadSecrets(secretsFile, &context->secrets, &error)) {
        err << "kavroctl: " << namedBy << error << "\n";
        return tools::kExitUsage;
    }
    if (cli.command->NeedsProtocolKey() &&
        !KeyTheCipher(o, configValues, context->secrets, secretsFile, &error)) {
        err << "kavroctl: " << error << "\n";
        return tools::kExitUsage;
    }
    context->strServer = !o.strServer.empty() ? o.strServer : config.strServer;
    context->nPort = o.nPort != 0 ? o.nPort : (config.nPort != 0 ? config.nPort : 7108);
    context->strLogDir = o.strLogDir;
    if (cli.command->NeedsServer() && context->strServer.empty()) {
        return tools::UsageError(cli.app,
                                 cli.sub->get_name() +
                                     " needs the server: --server ADDR (or server_address in "
                                     "--config FILE)",
                                 err);
    }
    return -1;
}

// The process-wide settings of one exchange: where the log goes, the server, the time limits.
void ApplyRunSettings(const CGlobalOptions& o, const CCtlContext& context, std::ostream& err,
                      CRunState* state) {
    kavro::engine::SetDebugToStderr(false);
    if (o.bVerbose) {
        state->SinkTo(err, context.strLogDir.empty());
    }
    g_strLogDir.Set(context.strLogDir);
    g_SrvEnv.SetAddress(context.strServer);
    g_SrvEnv.SetPort(context.nPort);
    if (o.nConnectTimeout > 0) {
        TimeLimits().nConnectSeconds = o.nConnectTimeout;
    }
    if (o.nTimeout > 0) {
        TimeLimits().nSendMs = o.nTimeout * 1000;
        TimeLimits().nRecvMs = o.nTimeout * 1000;
    }
    // A single command-line exchange has no other request to wait for.
    TimeLimits().nBusyReleaseSleepMs = 0;
}

}  // namespace

}  // namespace kavro::ctl

int RunKavroctl(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, const kavro::ctl::CCtlEnvironment& env) {
    using namespace kavro::ctl;
    CCtlCli cli;
    if (const int status = RunBeforeParsing(cli, args, out, err); status >= 0) {
        return status;
    }
    if (const int status = ParseCommand(cli, args, out, err); status >= 0) {
        return status;
    }
    CCtlContext context;
    context.pIn = &in;
    context.bShowToken = cli.o.bShowToken;
    if (const int status = LoadSettings(cli, env, err, &context); status >= 0) {
        return status;
    }
    CRunState state;
    ApplyRunSettings(cli.o, context, err, &state);
    return cli.command->Run(context, out, err);
}
