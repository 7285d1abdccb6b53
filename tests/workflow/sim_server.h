// A kavro-sim child process for the workflow tests: the simulator tests' launcher with a control
// port, a short idle time, and the console pointed at it. Every wait is bounded.
#pragma once

#include <string>
#include <vector>

#include "tests/sim/sim_process.h"

namespace kavro::workflow::test {

using kavro::simtest::kTestKey;

class CSimServer {
  public:
    // Starts the simulator with dataText as its data file (empty: the bundled default seed)
    // and waits for its listening lines.
    bool Start(const std::string& dataText, std::string* error);
    // SIGTERM and a bounded wait; the exit status, -1 when it died by a signal or was killed.
    int Stop() { return m_Process.Stop(); }

    int Port() const { return m_Process.Port(); }
    // One control command; the answer lines (the last begins with "ok" or "error").
    std::vector<std::string> Control(const std::string& command) {
        return m_Process.Control(command);
    }
    // The journal lines of the requests with this work code, oldest first.
    std::vector<std::string> Journal(const std::string& workCode);
    std::string Stderr() const { return m_Process.Stderr(); }

  private:
    kavro::simtest::SimProcess m_Process;
};

// Points the console at the simulator (address, port, key) and shortens its waits.
void UseSimulator(const CSimServer& sim);

}  // namespace kavro::workflow::test
