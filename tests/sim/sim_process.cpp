/*
 * Runs the simulator and other programs as child processes of a test and makes sure they and their
 * files go away again. Start writes the key and data files into a temporary folder, forks the
 * simulator and reads the ports it chose from its standard output; UseSimulator then points the
 * client code of the test process at such a port. Control sends commands over the second port, and
 * Stop ends the child and returns its exit code. Arguments and environment are built before each
 * fork, because the child may make only async-signal-safe calls until exec.
 */
#include "tests/sim/sim_process.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <dirent.h>
#include <ftw.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "engine/debug_log.h"
#include "foundation/time_limits.h"
#include "protocol/server_env.h"
#include "tests/sim/test_data.h"

extern char** environ;

namespace kavro::simtest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative timeout as no limit. Fractions are cut off, so less
// than a millisecond counts as expired.
int MsLeft(Clock::time_point deadline) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

// environ with the given NAME=VALUE entries replacing or adding.
std::vector<std::string> MergedEnv(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // Whole names are compared, up to the equals sign, so overriding PATH leaves an entry such
        // as PATHEXT alone.
        for (const std::string& o : overrides) {
            replaced = replaced || o.substr(0, o.find('=')) == name;
        }
        if (!replaced) {
            env.push_back(entry);
        }
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

// The pointers borrow the strings' own buffers: texts must outlive the result and stay unchanged
// until execve has used it. The closing null is how execve finds the end.
std::vector<char*> CArray(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) {
        out.push_back(t.data());
    }
    out.push_back(nullptr);
    return out;
}

// The command prefix of KAVRO_TEST_EMULATOR (for instance "qemu-aarch64 -L /usr/aarch64-linux-gnu"
// when the tests of another architecture run here), split at blanks; empty when unset.
std::vector<std::string> EmulatorPrefix() {
    std::vector<std::string> words;
    const char* text = std::getenv("KAVRO_TEST_EMULATOR");
    std::istringstream in(text != nullptr ? text : "");
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    // execve does not search PATH, so a bare command name is looked up here; a name with a slash
    // is used as it stands. An empty PATH entry means the current directory. When nothing matches,
    // the name stays bare and the child's execve normally fails, which ends it with 127.
    if (!words.empty() && words[0].find('/') == std::string::npos) {
        const char* path = std::getenv("PATH");
        std::istringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
        for (std::string dir; std::getline(dirs, dir, ':');) {
            const std::string candidate = (dir.empty() ? "." : dir) + "/" + words[0];
            if (::access(candidate.c_str(), X_OK) == 0) {
                words[0] = candidate;
                break;
            }
        }
    }
    return words;
}

// argv of one of the project's programs, behind the emulator when there is one.
std::vector<std::string> WithEmulator(const std::vector<std::string>& argv) {
    std::vector<std::string> out = EmulatorPrefix();
    out.insert(out.end(), argv.begin(), argv.end());
    return out;
}

// In the child between fork and exec: the child dies with the test (SIGTERM, so that the
// simulator still stops cleanly) even when the test crashes and never runs its destructors.
// The parent-death signal follows the forking thread; the launchers fork from the test's
// own thread. Only async-signal-safe calls here.
void TieToParent(pid_t parent) {
#if defined(__linux__)
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) {
        ::_exit(127);  // the test died before the signal was armed
    }
#else
    (void)parent;
#endif
}

// Returning 0 lets the walk go on when one entry cannot be removed.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

// FTW_DEPTH visits the contents before their folder, so the folder is empty when its turn comes.
// FTW_PHYS does not follow symbolic links: the link is removed and its target stays. The 16 limits
// how many directories nftw holds open at once.
void RemoveTree(const std::string& path) {
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

constexpr const char* kDirPrefix = "kavro-sim-test-";
constexpr const char* kOwnerFile = "/owner.pid";

std::string TempBase() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

// Folders of test processes that no longer run (a crash, a kill): removed at the next start.
// A folder without its owner file may be one being made this very moment; it is left alone
// unless it is an hour old.
void RemoveStaleDirs() {
    const std::string base = TempBase();
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) {
        return;
    }
    const uid_t me = ::geteuid();
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name.rfind(kDirPrefix, 0) != 0) {
            continue;
        }
        const std::string path = base + "/" + name;
        struct stat st {};
        // lstat looks at the entry itself, so a symbolic link with a matching name is passed over,
        // as are folders of other users.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != me) {
            continue;
        }
        std::ifstream owner(path + kOwnerFile);
        long pid = 0;
        bool dead = false;
        // The pid must be positive, because kill takes 0 and negative numbers as process groups.
        if (owner >> pid && pid > 0) {
            // Signal 0 sends nothing and just asks whether the process exists. ESRCH alone means
            // it is gone; EPERM would mean that it runs under another user.
            dead = ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        } else {
            dead = std::time(nullptr) - st.st_mtime > 3600;
        }
        if (dead) {
            RemoveTree(path);
        }
    }
    ::closedir(dir);
}

// Waits up to ms for the child pid to end and reaps it; false when it is still running. On
// Linux the wait is on a process descriptor; elsewhere the child is looked at every 5 ms.
bool WaitForExit(pid_t pid, int ms, int* status) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
#if defined(__linux__) && defined(SYS_pidfd_open)
    // The descriptor becomes readable when the process ends. If the kernel does not offer it, the
    // result is negative and the polling loop below takes over.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        struct pollfd p {
            pidfd, POLLIN, 0
        };
        // A signal can interrupt poll; it is then repeated with just the time that is left.
        while (::poll(&p, 1, MsLeft(deadline)) < 0 && errno == EINTR) {
        }
        ::close(pidfd);
        // After a timeout the child has not ended, so WNOHANG makes waitpid return 0 and the
        // result is false.
        return ::waitpid(pid, status, WNOHANG) == pid;
    }
#endif
    while (true) {
        // Looking at the child before the clock means that one which has already ended is reaped
        // even with ms = 0.
        if (::waitpid(pid, status, WNOHANG) == pid) {
            return true;
        }
        if (MsLeft(deadline) == 0) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Returns a connected descriptor that the caller must close, or -1 when either step fails.
int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// mkdtemp replaces the X characters in place. If it fails, m_path stays empty, which
// SimProcess::Start and the destructor both check. The owner file can only follow once the folder
// exists, and RemoveStaleDirs in another test process allows for that gap.
TempDir::TempDir() {
    RemoveStaleDirs();
    std::string pattern = TempBase() + "/" + kDirPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
        std::ofstream(m_path + kOwnerFile) << ::getpid() << "\n";
    }
}

TempDir::~TempDir() {
    if (!m_path.empty()) {
        RemoveTree(m_path);
    }
}

// The file is created with 0600 and gets the requested mode only after the content is written. The
// path is returned even when the file could not be opened.
std::string TempDir::Write(const std::string& name, const std::string& content, int mode) const {
    const std::string path = m_path + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(fd, content.data(), content.size());
        ::close(fd);
        ::chmod(path.c_str(), static_cast<mode_t>(mode));
    }
    return path;
}

std::string SimBinary() {
    return KAVRO_SIM_BIN;
}

// These settings are global to the test process, so they hold for all client code that runs
// afterwards, until the next call. A test with several simulators has to call this again before it
// turns to another one.
void UseSimulator(int port, int recvMs) {
    kavro::engine::SetDebugToStderr(false);  // byte traces would drown the test output
    g_SrvEnv.SetAddress("127.0.0.1");
    g_SrvEnv.SetPort(port);
    std::string error;
    g_SrvEnv.SetProtocolKey(kTestKey, &error);
    CTimeLimits& limits = TimeLimits();
    limits.nConnectSeconds = 2;
    limits.nSendMs = 5000;
    limits.nRecvMs = recvMs;
    limits.nBusyWaitSleepMs = 1;
    limits.nBusyReleaseSleepMs = 0;
}

// This body runs before the members are destroyed, so the simulator has stopped by the time m_dir
// goes.
SimProcess::~SimProcess() {
    if (m_pid > 0) {
        Stop();
    }
}

// Returns true only after the simulator has announced each port it was asked for, so a test can
// connect at once. Port 0 lets the system pick a free port, which keeps simulators that run side
// by side from colliding.
bool SimProcess::Start(const SimStart& start, std::string* error) {
    if (m_dir.Path().empty()) {
        *error = "no temporary directory";
        return false;
    }
    const std::string keyFile = m_dir.Write("protocol.key", std::string(kTestKey) + "\n");
    std::vector<std::string> args = {SimBinary(), "--port", "0", "--key-file", keyFile};
    // With bundledSeed no data file is passed. Otherwise the file holds the caller's text or, when
    // that is empty, the standard test data.
    if (!start.bundledSeed) {
        args.insert(args.end(),
                    {"--data",
                     m_dir.Write("data.txt",
                                 start.dataText.empty() ? MakeTestData() : start.dataText, 0644)});
    }
    if (start.control) {
        args.insert(args.end(), {"--control-port", "0"});
    }
    if (!start.sftpPassword.empty()) {
        args.insert(args.end(),
                    {"--sftp-secret-file", m_dir.Write("sftp.secret", start.sftpPassword + "\n")});
    }
    args.insert(args.end(), start.extraArgs.begin(), start.extraArgs.end());
    args = WithEmulator(args);
    // Pointing KAVRO_HOME into the temporary folder gives this run a home of its own that is
    // removed with it.
    std::vector<std::string> env = MergedEnv({"KAVRO_HOME=" + m_dir.Path() + "/home"});
    std::vector<char*> argv = CArray(args);
    std::vector<char*> envp = CArray(env);
    const std::string errPath = m_dir.Path() + "/stderr.log";

    int out[2];
    // O_CLOEXEC closes both pipe ends at exec, while the copies made by dup2 do not inherit the
    // flag. The program thus keeps just its standard streams.
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Read before the fork, so that the child has something to compare getppid with.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        TieToParent(parent);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(errFd);
    if (m_pid < 0) {
        ::close(out[0]);
        *error = "fork failed";
        return false;
    }
    // TSan builds start slowly; the wait is bounded all the same.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::string text;
    bool haveMain = false;
    // Without a control port there is nothing to wait for, so this half counts as done from the
    // start.
    bool haveControl = !start.control;
    while (!(haveMain && haveControl) && MsLeft(deadline) > 0) {
        struct pollfd p {
            out[0], POLLIN, 0
        };
        if (::poll(&p, 1, MsLeft(deadline)) <= 0) {
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // End of file means the child closed its output, usually by exiting. The parent has closed
        // its own write end, so a failed start shows here at once and not after 30 seconds.
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t colon = line.rfind(':');
            if (colon == std::string::npos) {
                continue;
            }
            if (line.rfind("kavro-sim listening ", 0) == 0) {
                m_nPort = std::atoi(line.c_str() + colon + 1);
                haveMain = m_nPort > 0;
            } else if (line.rfind("kavro-sim control ", 0) == 0) {
                m_nControlPort = std::atoi(line.c_str() + colon + 1);
                haveControl = m_nControlPort > 0;
            }
        }
    }
    ::close(out[0]);
    if (!(haveMain && haveControl)) {
        *error = "kavro-sim did not start; stdout: " + text + " stderr: " + Stderr();
        // Called after the message is built; it also reaps the child and resets m_pid, so the
        // destructor has nothing left to stop.
        Stop();
        return false;
    }
    return true;
}

// A child found to have ended is reaped here and its exit code is dropped. A later Stop then
// returns -1, so SimTest's TearDown fails if the simulator ended early. Resetting m_pid also keeps
// Stop from signalling a number the system may have given to another process.
bool SimProcess::Running() {
    if (m_pid <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
    if (r == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

// Returns the exit code, or -1 when there is no child, when a signal ended it, or when it outlasts
// the 15 seconds and has to be killed.
int SimProcess::Stop() {
    if (m_pid <= 0) {
        return -1;
    }
    ::kill(m_pid, SIGTERM);
    int status = 0;
    if (!WaitForExit(m_pid, 15000, &status)) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &status, 0);
        m_pid = -1;
        return -1;
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string SimProcess::Stderr() const {
    std::ifstream in(m_dir.Path() + "/stderr.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The reply runs up to a line that begins with ok or error, and that line is kept as the last word
// on the command. If none comes within 10 seconds or the connection ends, the caller gets the
// lines read so far.
std::vector<std::string> SimProcess::Control(const std::string& command) {
    std::vector<std::string> lines;
    const int fd = ConnectLoopback(m_nControlPort);
    if (fd < 0) {
        return {"error cannot connect to the control port"};
    }
    const std::string line = command + "\n";
    [[maybe_unused]] const ssize_t sent = ::send(fd, line.data(), line.size(), MSG_NOSIGNAL);
    std::string text;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    bool done = false;
    while (!done && MsLeft(deadline) > 0) {
        struct pollfd p {
            fd, POLLIN, 0
        };
        if (::poll(&p, 1, MsLeft(deadline)) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        size_t eol;
        // A line may arrive in pieces, so an unfinished tail stays in text for the next recv. If
        // the buffer holds a, ok and an unfinished b, the first two are returned and b is dropped.
        while ((eol = text.find('\n')) != std::string::npos) {
            lines.push_back(text.substr(0, eol));
            text.erase(0, eol + 1);
            if (lines.back().rfind("ok", 0) == 0 || lines.back().rfind("error", 0) == 0) {
                done = true;
            }
        }
    }
    ::close(fd);
    return lines;
}

RunResult RunProgram(const std::vector<std::string>& argvIn, const std::string& input,
                     const std::vector<std::string>& envOverrides, int timeoutMs) {
    RunResult result;
    std::vector<std::string> args = WithEmulator(argvIn);
    std::vector<std::string> env = MergedEnv(envOverrides);
    std::vector<char*> argv = CArray(args);
    std::vector<char*> envp = CArray(env);
    int in[2];
    int out[2];
    int err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        return result;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        TieToParent(parent);
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // The write end is closed right after this, also for empty input, so a program that reads to
    // the end of its input does not hang.
    if (!input.empty()) {
        [[maybe_unused]] const ssize_t n = ::write(in[1], input.data(), input.size());
    }
    ::close(in[1]);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool outOpen = true;
    bool errOpen = true;
    while ((outOpen || errOpen) && MsLeft(deadline) > 0) {
        // poll skips a negative descriptor and sets its revents to 0, so a finished stream is left
        // out while the other is still read. Reading both together keeps the program from blocking
        // on a full pipe nobody empties.
        struct pollfd p[2] = {{outOpen ? out[0] : -1, POLLIN, 0},
                              {errOpen ? err[0] : -1, POLLIN, 0}};
        if (::poll(p, 2, MsLeft(deadline)) <= 0) {
            break;
        }
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            // Any event leads to a read, a hang-up included: read then returns 0 and marks the
            // stream as finished.
            if (p[i].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(i == 0 ? out[0] : err[0], buffer, sizeof buffer);
            if (n <= 0) {
                (i == 0 ? outOpen : errOpen) = false;
            } else {
                (i == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
            }
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    // A stream that is still open here means that the time ran out or poll failed. The kill lets
    // the waitpid below return.
    if (outOpen || errOpen) {
        ::kill(pid, SIGKILL);
    }
    ::waitpid(pid, &status, 0);
    // A program ended by a signal, such as the kill above, gives -1; one that could not be
    // executed gives 127.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace kavro::simtest
