// A kavro-sim child process for the workflow tests: a private temporary directory with the
// protocol key file (mode 0600) and a data file, the simulator on port 0 with a control port,
// and a clean stop. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kavro::workflow::test {

// The protocol key of the test servers (16 printable characters, test-only).
inline constexpr const char* kTestKey = "Wf-Test-Key-0042";

class CSimServer {
  public:
    CSimServer() = default;
    ~CSimServer();
    CSimServer(const CSimServer&) = delete;
    CSimServer& operator=(const CSimServer&) = delete;

    // Starts the simulator with dataText as its data file (empty: the bundled default seed)
    // and waits for its listening lines.
    bool Start(const std::string& dataText, std::string* error);
    // SIGTERM and a bounded wait; the exit status, -1 when it died by a signal or was killed.
    int Stop();

    int Port() const { return m_nPort; }
    // One control command; the answer lines (the last begins with "ok" or "error").
    std::vector<std::string> Control(const std::string& command) const;
    // The journal lines of the requests with this work code, oldest first.
    std::vector<std::string> Journal(const std::string& workCode) const;
    std::string Stderr() const;

  private:
    std::string m_strDir;
    pid_t m_pid = -1;
    int m_nPort = 0;
    int m_nControlPort = 0;
};

// Points the console at the simulator (address, port, key) and shortens its waits.
void UseSimulator(const CSimServer& sim);

}  // namespace kavro::workflow::test
