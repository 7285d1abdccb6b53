// Command line and configuration file of kavro-sim.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/kavro-sim/faults.h"
#include "tools/kavro-sim/server.h"

namespace kavro::sim {

struct SimOptions {
    ServerConfig server;
    std::string keyFile;      // empty: the protocol_key of secretsFile, else the demo key file
    std::string secretsFile;  // the console's secrets file ("secrets_file" of --config)
    std::string dataFile;     // empty: the default seed
    std::string sftpSecretFile;
    std::string journalFile;
    std::string logFile;     // empty: log lines go to stderr
    std::string configFile;  // the --config file the values above may have come from
    std::vector<std::pair<std::string, Fault>> faults;
    bool hashPassword = false;
    bool check = false;
    bool help = false;
};

// Parses argv (and the --config file it names; the command line wins over the file). False
// with a message naming the option, or the file, line and key, at fault.
bool ParseOptions(int argc, const char* const* argv, SimOptions* options, std::string* error);

std::string UsageText();

// The default seed: beside the executable, else in the source tree it was built from.
std::string DefaultDataFile();

}  // namespace kavro::sim
