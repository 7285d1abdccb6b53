#include "tests/workflow/sim_server.h"

#include <nlohmann/json.hpp>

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
        // A JSON object a request; the closing "ok N entries" line is none.
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        if (entry.is_object() && entry.value("code", nlohmann::json()) == workCode) {
            matching.push_back(line);
        }
    }
    return matching;
}

void UseSimulator(const CSimServer& sim) {
    kavro::simtest::UseSimulator(sim.Port());
}

}  // namespace kavro::workflow::test
