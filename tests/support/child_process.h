// The child processes of the tests and benchmarks: servers (kavro-sim, kavro-sftpd, sshd, an
// openssl TLS peer), the project's own programs run to completion (kavroctl, kavro-sim --check,
// a replay of an agent's day) and the system's tools (ssh-keygen, sftp, find).
//
// Every child
//   - runs in a process group of its own, so that stopping it ends whatever it started;
//   - gets a parent-death signal (SIGTERM, on Linux): a test that crashes, or never reaches its
//     destructors, leaves no child behind. The signal follows the thread that started the
//     child, so start children from the test's own thread, never from a thread that ends first;
//   - has /dev/null or a short text as its standard input, and an empty signal mask;
//   - when it is one of the project's own programs (CChildSpec::ownProgram), starts behind the
//     command prefix of KAVRO_TEST_EMULATOR when that is set (for instance
//     "qemu-aarch64 -L /usr/aarch64-linux-gnu" when the tests of another architecture run here).
// Every wait is bounded: on Linux the end of a child is waited for on a process descriptor.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavro::testsupport {

using Clock = std::chrono::steady_clock;

// Where one of a child's output streams goes.
enum class EOutput {
    kPipe,     // a pipe this side reads (WaitForLine, CopyOutputTo, RunChild)
    kStdout,   // standard error only: wherever standard output goes
    kFile,     // the file CChildSpec names (made with mode 0600)
    kDiscard,  // /dev/null
    kInherit,  // this process's own stream
};

struct CChildSpec {
    // argv[0] is a path, or a name looked up on PATH.
    std::vector<std::string> argv{};
    // Instead of argv: this program's own code, run in the forked child, which then exits (a
    // relay of a benchmark). Only async-signal-safe work is sound there in a threaded program.
    std::function<void()> code{};
    // NAME=VALUE entries that replace or join this process's environment.
    std::vector<std::string> env{};
    // One of the project's own programs: behind KAVRO_TEST_EMULATOR when that is set.
    bool ownProgram = false;
    // A short text on standard input, then its end; empty: /dev/null.
    std::string input{};
    std::string workDir{};  // the child's working folder; empty: this process's
    EOutput out = EOutput::kPipe;
    EOutput err = EOutput::kStdout;
    std::string outFile{};     // with EOutput::kFile
    std::string errFile{};     // with EOutput::kFile
    bool appendFiles = false;  // kFile appends to the file instead of replacing it
    // Waits for the end as on a kernel without process descriptors (this library's own tests).
    bool noProcessDescriptor = false;
};

// One child. The object belongs to the thread that started it; only the copier thread of
// CopyOutputTo reads the output pipe besides, while it runs.
class CChildProcess {
  public:
    CChildProcess() = default;
    ~CChildProcess();  // Stop()
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    bool Start(const CChildSpec& spec, std::string* error);
    pid_t Pid() const { return m_pid; }
    // False once the child has ended (it is reaped here).
    bool Running();

    // Reads the output pipe until a whole line holding text arrives; *line is that line from
    // text on. False (with the output so far in *error) at the deadline or when the output ends
    // first. Lines read before stay: waiting for two announcements in either order works.
    bool WaitForLine(const std::string& text, Clock::time_point deadline, std::string* line,
                     std::string* error);
    bool WaitForLine(const std::string& text, int timeoutMs, std::string* line, std::string* error);
    // Everything the output pipe gave so far.
    const std::string& Output() const { return m_out; }
    // From now on the output pipe goes on into path (which first gets what was read so far),
    // copied by a thread of this object until the child is stopped, so that the child never
    // blocks on a full pipe and the file holds its whole output.
    bool CopyOutputTo(const std::string& path, std::string* error);
    // The rest of the output is not read: the pipe is closed.
    void CloseOutput();
    // Reads the output pipes (and standard error's own) until they end; false at the deadline.
    bool ReadToEnd(Clock::time_point deadline);
    // Everything standard error's own pipe (EOutput::kPipe) gave so far.
    const std::string& ErrorOutput() const { return m_err; }

    // Waits up to timeoutMs for the child's end; true once it has ended, with its wait status
    // in *status. What is left of its process group is killed when it ends.
    bool WaitForExit(int timeoutMs, int* status = nullptr);
    // SIGTERM to the whole group, up to graceMs for the child's end, then SIGKILL; the rest of
    // the group gets SIGKILL too. Idempotent. Returns the exit status, or -1 when the child
    // ended by a signal, had to be killed, or never started.
    int Stop(int graceMs = 10000);

  private:
    // Reads what the pipes give until the deadline; false at the deadline or when all ended.
    bool ReadSome(Clock::time_point deadline);
    void Reap();  // the child has ended: the rest of its group killed, then reaped
    void EndCopier();
    void CloseFds();
    // Without a process descriptor: a thread that blocks until the child has ended (without
    // reaping it) and wakes the waits on m_exitCv.
    void WatchForExit();

    pid_t m_pid = -1;
    int m_pidfd = -1;             // the child's process descriptor (Linux), -1 without
    bool m_bEnded = false;        // reaped; m_nStatus holds its wait status
    int m_nStatus = 0;            // the wait status once ended
    int m_outFd = -1;             // the output pipe (EOutput::kPipe), -1 when closed
    int m_errFd = -1;             // standard error's own pipe
    std::string m_out;            // what m_outFd gave; owned by the test's thread
    std::string m_err;            // what m_errFd gave
    int m_wakeFds[2] = {-1, -1};  // written by Stop to end the copier
    std::thread m_copier;         // reads m_outFd from CopyOutputTo to Stop
    std::thread m_exitWatch;      // WatchForExit's thread, joined by Reap
    std::mutex m_exitMutex;
    std::condition_variable m_exitCv;
    bool m_bExitSeen = false;  // guarded by m_exitMutex: the child has ended (not yet reaped)
};

// A program run to its end.
struct CRunResult {
    int status = -1;  // exit status; -1 when it ended by a signal, was killed or did not start
    std::string out;  // standard output (with standard error when spec.err is kStdout)
    std::string err;  // standard error (with spec.err kPipe); the reason it did not start
};

// Runs spec to its end, collecting standard output and error (spec.out is a pipe; spec.err a
// pipe or with standard output); a child still running after timeoutMs is killed.
CRunResult RunChild(CChildSpec spec, int timeoutMs);

// The exit status in a wait status; -1 when the child ended by a signal.
int ExitCode(int waitStatus);

// The port of an announcement line that ends in ":PORT" ("kavro-sim listening 127.0.0.1:PORT");
// 0 when there is none.
int PortOfLine(const std::string& line);

}  // namespace kavro::testsupport
