// Runs kavro-sim as a child process for a test: a private temporary directory with a key file
// (mode 0600) and a data file, the simulator on port 0 with a control port, and a clean stop.
//
// The simulator dies with its test even when the test crashes (a parent-death signal on
// Linux), and a folder left by a test that died is removed when the next one is made.
// KAVRO_TEST_EMULATOR, when set, is a command prefix put before every program started here
// (for instance "qemu-aarch64 -L /usr/aarch64-linux-gnu" for the tests of another
// architecture).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kavro::simtest {

// The protocol key every test server uses (16 printable characters, test-only).
constexpr const char* kTestKey = "Test-Key-0123456";

// A private folder under $TMPDIR (or /tmp) named kavro-sim-test-*, holding the pid of its
// owner; removed with its content when the object is destroyed.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Writes name in the directory with the given mode; returns its path.
    std::string Write(const std::string& name, const std::string& content, int mode = 0600) const;

  private:
    std::string m_path;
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
    pid_t Pid() const { return m_pid; }
    const std::string& Dir() const { return m_dir.Path(); }
    std::string Stderr() const;  // everything the simulator logged so far

    // Sends one control command; returns the answer lines (the last begins with ok/error).
    std::vector<std::string> Control(const std::string& command);

  private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_nPort = 0;
    int m_nControlPort = 0;
};

// Path of the kavro-sim binary under test.
std::string SimBinary();

// Points the console's server environment at the simulator and shortens its waits.
void UseSimulator(int port, int recvMs = 5000);

// Runs a program with arguments and optional standard input; collects stdout and stderr.
struct RunResult {
    int status = -1;  // exit status, -1 when killed by a signal
    std::string out;
    std::string err;
};
RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                     const std::vector<std::string>& env = {}, int timeoutMs = 20000);

}  // namespace kavro::simtest
