// Runs kavro-sim as a child process for a test: a private temporary directory with a key file
// (mode 0600) and a data file, the simulator on port 0 with a control port, and a clean stop.
//
// The simulator is a child of tests/support/child_process.h: it dies with its test even when
// the test crashes (a parent-death signal on Linux), and runs behind KAVRO_TEST_EMULATOR when
// that is set (for instance "qemu-aarch64 -L /usr/aarch64-linux-gnu" for the tests of another
// architecture), as every program run here by RunProgram does. A folder left by a test that
// died is removed when the next one is made.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace kavro::simtest {

// The protocol key every test server uses (16 printable characters, test-only).
constexpr const char* kTestKey = "Test-Key-0123456";

// A private folder under $TMPDIR (or /tmp) named kavro-sim-test-PID-*, after its owner;
// removed with its content when the object is destroyed.
class TempDir : public testsupport::CTempFolder {
  public:
    TempDir() : CTempFolder("kavro-sim-test") {}
};

struct SimStart {
    std::string dataText;                // written as data.txt; empty: MakeTestData()
    std::vector<std::string> extraArgs;  // further command-line arguments
    bool control = true;
    std::string sftpPassword;  // written as a 0600 secrets file when non-empty
    bool bundledSeed = false;  // no data file: the simulator's own default seed
};

class SimProcess {
  public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts the simulator and waits (bounded) for its "listening" line(s).
    bool Start(const SimStart& start, std::string* error);
    // Asks the simulator to stop (SIGTERM) and waits for it; returns its exit status, or -1
    // when it died by a signal or had to be killed.
    int Stop();
    bool Running();

    int Port() const { return m_nPort; }
    int ControlPort() const { return m_nControlPort; }
    pid_t Pid() const { return m_child.Pid(); }
    const std::string& Dir() const { return m_dir.Path(); }
    std::string Stderr() const;  // everything the simulator logged so far

    // Sends one control command; returns the answer lines (the last begins with ok/error).
    std::vector<std::string> Control(const std::string& command);

  private:
    TempDir m_dir;
    testsupport::CChildProcess m_child;  // stopped before the folder goes
    int m_nPort = 0;
    int m_nControlPort = 0;
};

// Path of the kavro-sim binary under test.
std::string SimBinary();

// Points the console's server environment at the simulator and shortens its waits.
void UseSimulator(int port, int recvMs = 5000);

// Runs one of the project's programs with arguments and optional standard input (behind the
// emulator, as above); collects stdout and stderr. status is -1 when it was killed by a signal.
using RunResult = testsupport::CRunResult;
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                     const std::vector<std::string>& env = {}, int timeoutMs = 20000);

}  // namespace kavro::simtest
