/*
 * Starts the simulator process for the workflow tests and picks requests out of its journal by
 * work code.
 */
#include "tests/workflow/sim_server.h"

namespace kavro::workflow::test {

bool CSimServer::Start(const std::string& dataText, std::string* error) {
    kavro::simtest::SimStart start;
    start.dataText = dataText;
    start.bundledSeed = dataText.empty();
    start.extraArgs = {"--idle-ms", "100"};
    return m_Process.Start(start, error);
}

std::vector<std::string> CSimServer::Journal(const std::string& workCode) {
    std::vector<std::string> matching;
    for (const std::string& line : Control("journal")) {
        // The closing quote is part of the pattern, so a code matches only as a whole: "100" does
        // not find "1002".
        if (line.find("\"code\":\"" + workCode + "\"") != std::string::npos) {
            matching.push_back(line);
        }
    }
    return matching;
}

void UseSimulator(const CSimServer& sim) {
    kavro::simtest::UseSimulator(sim.Port());
}

}  // namespace kavro::workflow::test
