// Command line of kavro-sim.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "tools/kavro-sim/faults.h"
#include "tools/kavro-sim/server.h"

namespace kavro::sim {

struct SimOptions {
    ServerConfig server;
    std::string keyFile;   // empty: the demo key file
    std::string dataFile;  // empty: the default seed
    std::string sftpSecretFile;
    std::string journalFile;
    std::vector<std::pair<std::string, Fault>> faults;
    bool hashPassword = false;
    bool check = false;
    bool help = false;
};

// Parses argv; false with a message on an unknown option or a bad value.
bool ParseOptions(int argc, const char* const* argv, SimOptions* options, std::string* error);

std::string UsageText();

// The default seed: beside the executable, else in the source tree it was built from.
std::string DefaultDataFile();

}  // namespace kavro::sim
