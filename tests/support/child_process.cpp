#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <sstream>

extern char** environ;

namespace kavro::testsupport {

namespace {

// How long a child may take to read its input text.
constexpr int kInputMs = 10000;

int MsLeft(Clock::time_point deadline) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

Clock::time_point After(int ms) {
    return Clock::now() + std::chrono::milliseconds(ms);
}

void CloseFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

std::vector<char*> CArray(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) {
        out.push_back(t.data());
    }
    out.push_back(nullptr);
    return out;
}

// environ with the given NAME=VALUE entries replacing or adding.
std::vector<std::string> MergedEnv(const std::vector<std::string>& overrides) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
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

std::string EnvValue(const std::vector<std::string>& env, const std::string& name) {
    for (const std::string& entry : env) {
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
            entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
    }
    return {};
}

// The program a name stands for: itself when it holds a '/', else the first executable of that
// name on path; empty when there is none.
std::string Resolve(const std::string& name, const std::string& path) {
    if (name.find('/') != std::string::npos) {
        return name;
    }
    std::istringstream dirs(path.empty() ? "/usr/bin:/bin" : path);
    for (std::string dir; std::getline(dirs, dir, ':');) {
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// The command prefix of KAVRO_TEST_EMULATOR split at blanks; empty when unset.
std::vector<std::string> EmulatorPrefix() {
    std::vector<std::string> words;
    const char* text = std::getenv("KAVRO_TEST_EMULATOR");
    std::istringstream in(text != nullptr ? text : "");
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Opens where an output stream goes; -1 with no file of its own (a pipe, kStdout, kInherit).
int OpenOutput(EOutput kind, const std::string& file, bool append, std::string* error) {
    int fd = -1;
    if (kind == EOutput::kFile) {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC),
                    0600);
    } else if (kind == EOutput::kDiscard) {
        fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    } else {
        return -1;
    }
    if (fd < 0) {
        *error = "cannot open " + (kind == EOutput::kFile ? file : "/dev/null");
    }
    return fd;
}

// In the child: fd becomes target (also when it already is: then it stays open at exec).
void MoveTo(int fd, int target) {
    if (fd == target) {
        ::fcntl(fd, F_SETFD, 0);
    } else {
        ::dup2(fd, target);
    }
}

// Writes a child's input text, bounded; a child that does not read it ends the write, without
// the SIGPIPE that would end this process.
void WriteInput(int fd, const std::string& text) {
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pending;
    ::sigpending(&pending);
    const bool wasPending = sigismember(&pending, SIGPIPE) == 1;
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
    const Clock::time_point deadline = After(kInputMs);
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EAGAIN) {
            struct pollfd p {
                fd, POLLOUT, 0
            };
            if (::poll(&p, 1, MsLeft(deadline)) <= 0 && errno != EINTR) {
                break;
            }
        } else if (!(n < 0 && errno == EINTR)) {
            break;  // EPIPE: the child is gone or closed its input
        }
    }
    ::sigpending(&pending);
    if (!wasPending && sigismember(&pending, SIGPIPE) == 1) {
        const struct timespec now {};
        ::sigtimedwait(&pipeSignal, nullptr, &now);
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Whether the child has ended, without reaping it.
bool HasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// What a child does between its start and its program: system calls only, on data made before
// (with vfork the child runs in this process's memory until its exec).
struct CLaunch {
    const char* program;
    char* const* argv;
    char* const* envp;
    int in;
    int out;  // -1: this process's own
    int err;  // -1: this process's own, or with errToOut standard output
    bool errToOut;
    const char* workDir;  // nullptr: this process's
    pid_t parent;
};

void PrepareChild(const CLaunch& launch) {
#if defined(__linux__)
    // The parent-death signal: SIGTERM, so that a server still stops cleanly.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != launch.parent) {
        ::_exit(127);  // the test died before the signal was armed
    }
#endif
    ::setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    MoveTo(launch.in, STDIN_FILENO);
    if (launch.out >= 0) {
        MoveTo(launch.out, STDOUT_FILENO);
    }
    if (launch.errToOut) {
        ::dup2(STDOUT_FILENO, STDERR_FILENO);
    } else if (launch.err >= 0) {
        MoveTo(launch.err, STDERR_FILENO);
    }
    if (launch.workDir != nullptr && ::chdir(launch.workDir) != 0) {
        ::_exit(127);
    }
}

// A program is started by vfork: the start costs the same whatever this process's size (a
// fork copies its page tables first, milliseconds for a large test or a JVM), and a benchmark
// that times a peer program is not slowed by it. (Under ThreadSanitizer and qemu-user, vfork
// is a fork.)
pid_t VforkExec(const CLaunch& launch) {
    const pid_t pid = ::vfork();
    if (pid == 0) {
        PrepareChild(launch);
        ::execve(launch.program, launch.argv, launch.envp);
        ::_exit(127);
    }
    return pid;
}

// This program's own code in a forked child.
pid_t ForkCode(const CLaunch& launch, const std::function<void()>& code) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        PrepareChild(launch);
        code();
        ::_exit(0);
    }
    return pid;
}

}  // namespace

CChildProcess::~CChildProcess() {
    Stop();
}

bool CChildProcess::Start(const CChildSpec& spec, std::string* error) {
    if (m_pid > 0) {
        *error = "the child is already running";
        return false;
    }
    m_bEnded = false;
    m_nStatus = 0;
    m_out.clear();
    m_err.clear();
    std::vector<std::string> args;
    if (!spec.code) {
        if (spec.ownProgram) {
            args = EmulatorPrefix();
        }
        args.insert(args.end(), spec.argv.begin(), spec.argv.end());
        if (args.empty()) {
            *error = "no program to start";
            return false;
        }
    }
    std::vector<std::string> env = MergedEnv(spec.env);
    const std::string program = args.empty() ? "" : Resolve(args[0], EnvValue(env, "PATH"));
    if (!spec.code && program.empty()) {
        *error = "no program " + args[0] + " on PATH";
        return false;
    }
    std::vector<char*> argv = CArray(args);
    std::vector<char*> envp = CArray(env);
    std::string problem;

    // The child's ends of its streams, and this side's.
    int in[2] = {-1, -1};
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    auto closeAll = [&] {
        for (int* pair : {in, out, err}) {
            CloseFd(pair[0]);
            CloseFd(pair[1]);
        }
    };
    bool ok = true;
    if (spec.input.empty()) {
        in[0] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ok = in[0] >= 0;
    } else {
        ok = ::pipe2(in, O_CLOEXEC) == 0;
    }
    if (ok && spec.out == EOutput::kPipe) {
        ok = ::pipe2(out, O_CLOEXEC) == 0;
        std::swap(out[0], out[1]);  // [1]: this side's read end, [0]: the child's
    } else if (ok) {
        out[0] = OpenOutput(spec.out, spec.outFile, spec.appendFiles, &problem);
        ok = out[0] >= 0 || spec.out == EOutput::kInherit;
    }
    if (ok && spec.err == EOutput::kPipe) {
        ok = ::pipe2(err, O_CLOEXEC) == 0;
        std::swap(err[0], err[1]);
    } else if (ok && spec.err != EOutput::kStdout) {
        err[0] = OpenOutput(spec.err, spec.errFile, spec.appendFiles, &problem);
        ok = err[0] >= 0 || spec.err == EOutput::kInherit;
    }
    if (!ok) {
        *error = problem.empty() ? "cannot make the child's streams" : problem;
        closeAll();
        return false;
    }

    const CLaunch launch{.program = program.c_str(),
                         .argv = argv.data(),
                         .envp = envp.data(),
                         .in = in[0],
                         .out = out[0],
                         .err = err[0],
                         .errToOut = spec.err == EOutput::kStdout,
                         .workDir = spec.workDir.empty() ? nullptr : spec.workDir.c_str(),
                         .parent = ::getpid()};
    const pid_t pid = spec.code ? ForkCode(launch, spec.code) : VforkExec(launch);
    if (pid < 0) {
        *error = "fork failed";
        closeAll();
        return false;
    }
    // Also from here, so that a signal to the group never races the child's own call.
    ::setpgid(pid, pid);
    m_pid = pid;
#if defined(__linux__) && defined(SYS_pidfd_open)
    if (!spec.noProcessDescriptor) {
        m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    }
#endif
    m_outFd = out[1];
    m_errFd = err[1];
    out[1] = err[1] = -1;
    // The child's ends go first: a child that ends without reading its input leaves a pipe
    // without reader.
    CloseFd(in[0]);
    if (!spec.input.empty()) {
        WriteInput(in[1], spec.input);
    }
    closeAll();
    return true;
}

bool CChildProcess::Running() {
    if (m_pid <= 0 || m_bEnded) {
        return false;
    }
    if (HasEnded(m_pid)) {
        Reap();
        return false;
    }
    return true;
}

bool CChildProcess::ReadSome(Clock::time_point deadline) {
    struct pollfd p[2] = {{m_copier.joinable() ? -1 : m_outFd, POLLIN, 0}, {m_errFd, POLLIN, 0}};
    if (p[0].fd < 0 && p[1].fd < 0) {
        return false;
    }
    int ready;
    while ((ready = ::poll(p, 2, MsLeft(deadline))) < 0 && errno == EINTR) {
    }
    if (ready <= 0) {
        return false;
    }
    for (int i = 0; i < 2; ++i) {
        if (p[i].fd < 0 || p[i].revents == 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t n = ::read(p[i].fd, buffer, sizeof buffer);
        if (n > 0) {
            (i == 0 ? m_out : m_err).append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            CloseFd(i == 0 ? m_outFd : m_errFd);
        }
    }
    return true;
}

bool CChildProcess::WaitForLine(const std::string& text, Clock::time_point deadline,
                                std::string* line, std::string* error) {
    while (true) {
        for (size_t begin = 0, end; (end = m_out.find('\n', begin)) != std::string::npos;
             begin = end + 1) {
            const size_t at = m_out.find(text, begin);
            if (at != std::string::npos && at + text.size() <= end) {
                *line = m_out.substr(at, end - at);
                if (!line->empty() && line->back() == '\r') {
                    line->pop_back();
                }
                return true;
            }
        }
        if (m_outFd < 0 || m_copier.joinable()) {
            *error = "the output ended without a line holding '" + text + "'; output: " + m_out;
            return false;
        }
        if (!ReadSome(deadline) && MsLeft(deadline) == 0) {
            *error = "no line holding '" + text + "' in time; output: " + m_out;
            return false;
        }
    }
}

bool CChildProcess::WaitForLine(const std::string& text, int timeoutMs, std::string* line,
                                std::string* error) {
    return WaitForLine(text, After(timeoutMs), line, error);
}

bool CChildProcess::CopyOutputTo(const std::string& path, std::string* error) {
    if (m_copier.joinable()) {
        *error = "the output is copied already";
        return false;
    }
    const int file =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (file < 0) {
        *error = "cannot write " + path;
        return false;
    }
    const auto writeAll = [file](const char* data, size_t size) {
        while (size > 0) {
            const ssize_t n = ::write(file, data, size);
            if (n <= 0) {
                return false;
            }
            data += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    };
    writeAll(m_out.data(), m_out.size());
    if (m_outFd < 0 || ::pipe2(m_wakeFds, O_CLOEXEC) != 0) {
        ::close(file);
        return true;
    }
    const int source = m_outFd;
    const int wake = m_wakeFds[0];
    m_copier = std::thread([source, wake, file, writeAll] {
        char buffer[4096];
        bool draining = false;  // the child has ended: what the pipe holds, then done
        while (true) {
            struct pollfd p[2] = {{source, POLLIN, 0}, {wake, POLLIN, 0}};
            if (!draining && ::poll(p, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                break;
            }
            if (!draining && p[1].revents != 0) {
                draining = true;
                ::fcntl(source, F_SETFL, O_NONBLOCK);
            }
            if (!draining && p[0].revents == 0) {
                continue;
            }
            const ssize_t n = ::read(source, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0 || !writeAll(buffer, static_cast<size_t>(n))) {
                break;
            }
        }
        ::close(file);
    });
    return true;
}

void CChildProcess::CloseOutput() {
    if (!m_copier.joinable()) {
        CloseFd(m_outFd);
    }
}

bool CChildProcess::ReadToEnd(Clock::time_point deadline) {
    while ((m_outFd >= 0 && !m_copier.joinable()) || m_errFd >= 0) {
        if (!ReadSome(deadline) && MsLeft(deadline) == 0) {
            return false;
        }
    }
    return true;
}

void CChildProcess::Reap() {
    // The ended child is a zombie until reaped: its group's number cannot go to another
    // process meanwhile, so the rest of the group (helpers, sessions) is killed first.
    ::kill(-m_pid, SIGKILL);
    while (::waitpid(m_pid, &m_nStatus, 0) < 0 && errno == EINTR) {
    }
    m_bEnded = true;
    CloseFd(m_pidfd);
    if (m_exitWatch.joinable()) {
        m_exitWatch.join();  // its waitid has returned: the child it waited for has ended
    }
}

void CChildProcess::WatchForExit() {
    if (m_exitWatch.joinable()) {
        return;
    }
    m_exitWatch = std::thread([this, pid = m_pid] {
        siginfo_t info{};
        // WNOWAIT: the child stays a zombie for Reap. Once Reap has reaped it (it was ended by
        // a kill first), the call fails with ECHILD and this thread ends as well.
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 &&
               errno == EINTR) {
        }
        {
            std::lock_guard<std::mutex> lock(m_exitMutex);
            m_bExitSeen = true;
        }
        m_exitCv.notify_all();
    });
}

bool CChildProcess::WaitForExit(int timeoutMs, int* status) {
    if (m_pid > 0 && !m_bEnded) {
        const Clock::time_point deadline = After(timeoutMs);
        if (m_pidfd < 0) {
            // No process descriptors (another kernel, an emulator without them): a thread
            // blocked in waitid tells of the end.
            WatchForExit();
            std::unique_lock<std::mutex> lock(m_exitMutex);
            if (!m_exitCv.wait_until(lock, deadline, [this] { return m_bExitSeen; })) {
                return false;
            }
        }
        while (!HasEnded(m_pid)) {
            if (MsLeft(deadline) == 0) {
                return false;
            }
            struct pollfd p {
                m_pidfd, POLLIN, 0
            };
            ::poll(&p, 1, MsLeft(deadline));
        }
        Reap();
    }
    if (status != nullptr) {
        *status = m_nStatus;
    }
    return m_bEnded;
}

int CChildProcess::Stop(int graceMs) {
    if (m_pid > 0) {
        bool killed = false;
        if (!m_bEnded) {
            ::kill(-m_pid, SIGTERM);
            if (!WaitForExit(graceMs)) {
                killed = true;
                Reap();
            }
        }
        EndCopier();
        CloseFds();
        m_pid = -1;
        if (killed) {
            return -1;
        }
    }
    return m_bEnded ? ExitCode(m_nStatus) : -1;
}

void CChildProcess::EndCopier() {
    if (m_copier.joinable()) {
        [[maybe_unused]] const ssize_t n = ::write(m_wakeFds[1], "x", 1);
        m_copier.join();
    }
}

void CChildProcess::CloseFds() {
    CloseFd(m_outFd);
    CloseFd(m_errFd);
    CloseFd(m_pidfd);
    CloseFd(m_wakeFds[0]);
    CloseFd(m_wakeFds[1]);
}

CRunResult RunChild(CChildSpec spec, int timeoutMs) {
    CRunResult result;
    spec.out = EOutput::kPipe;
    if (spec.err != EOutput::kStdout) {
        spec.err = EOutput::kPipe;
    }
    CChildProcess child;
    std::string error;
    if (!child.Start(spec, &error)) {
        result.err = error;
        return result;
    }
    const Clock::time_point deadline = After(timeoutMs);
    int status = 0;
    const bool ended = child.ReadToEnd(deadline) && child.WaitForExit(MsLeft(deadline), &status);
    if (!ended) {
        child.Stop(0);
    }
    result.status = ended ? ExitCode(status) : -1;
    result.out = child.Output();
    result.err = child.ErrorOutput();
    return result;
}

int ExitCode(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
}

int PortOfLine(const std::string& line) {
    const size_t colon = line.rfind(':');
    if (colon == std::string::npos) {
        return 0;
    }
    const int port = std::atoi(line.c_str() + colon + 1);
    return port > 0 && port < 65536 ? port : 0;
}

}  // namespace kavro::testsupport
