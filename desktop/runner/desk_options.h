// The settings of one kavro-desk run: built-in defaults for the embedded setup, then the
// configuration file, then the command line (each overriding the one before).
//
// The configuration file has the format of foundation/config_file.h ("key = value" lines,
// '#' comments); desktop/runner/README.md lists its keys. It never holds the protocol key: that
// stays in the key file, which must be private to its owner.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kavro::desk {

struct CDeskOptions {
    // Where things are.
    std::string strHome;         // KAVRO_HOME (default ~/.kavro)
    std::string strConfigFile;   // the configuration file read, empty when none
    std::string strDataDir;      // the host's data folder (default <home>/desk)
    std::string strKeyFile;      // protocol key file (default <home>/demo/protocol.key)
    bool bKeyFileGiven = false;  // named by the command line or the file (not the default)
    // The secrets file (default <home>/secrets.conf, read when it exists): its protocol_key
    // stands in for the default key file; the recording server's account is kept for the run.
    std::string strSecretsFile;
    bool bSecretsFileGiven = false;

    // The KAVRO server. An address given here replaces the stored one (the options popup's);
    // without one the stored address is kept, or 127.0.0.1 when nothing is stored.
    std::string strServer;
    int nPort = 7108;

    // How the console is shown.
    bool bHeadless = false;
    int nWindowWidth = 450;
    int nWindowHeight = 800;
    std::string strScenario;  // scenario script, empty for none
    // After a scenario that passed, the console keeps running (also headless) until its window
    // is closed or SIGINT/SIGTERM comes; without it a headless run ends with its scenario.
    bool bStay = false;
    std::string strOutputDir;  // base of relative screenshot paths (default <home>/screenshots)

    // The simulated phone: the desktop host's system properties (kavro.*), by property name.
    std::map<std::string, std::string> mapHostProperties;
    // The update's keys (update_version_url, update_package_url, update_max_bytes,
    // update_signing_key; foundation/update_endpoints.h), when given.
    std::map<std::string, std::string> mapUpdateEndpoints;
    int nControlPort = 0;  // the host's control port: 0 any free port, -1 none

    // Diagnostics: the engine's debug channel to stderr, extra JVM options.
    bool bVerbose = false;
    std::vector<std::string> vtJvmOptions;
    // --time-limit NAME=VALUE texts, in order: shorter waits for this run, checked and applied
    // by PrepareDesk (desk_time_limits.h). Empty: the production values.
    std::vector<std::string> vtTimeLimits;

    // The Java side of the build.
    std::string strJar;
    std::string strNativeLibrary;
};

enum class EParseResult {
    kRun,    // options complete
    kHelp,   // --help: usage printed
    kError,  // bad option or configuration; message set
};

// Environment the defaults come from (tests give their own).
struct CDeskEnvironment {
    std::string strKavroHome;  // $KAVRO_HOME, may be empty
    std::string strHomeDir;    // $HOME
    std::string strJar;        // the build's kavro-desk.jar
    std::string strNativeLibrary;
};
CDeskEnvironment CurrentEnvironment();

// Reads the command line (without the program name). The configuration file is --config FILE,
// or <home>/kavro-desk.conf when that exists. On kError, message says what is wrong.
EParseResult ParseDeskOptions(const std::vector<std::string>& args, const CDeskEnvironment& env,
                              CDeskOptions* options, std::string* message);

// The usage text.
std::string DeskUsage();

// The JVM options that start the desktop host with these settings (class path, native library,
// data folder, the simulated phone's properties, control port).
std::vector<std::string> JvmOptions(const CDeskOptions& options);

}  // namespace kavro::desk
