#include "tests/recording/ssh_servers.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/config_file.h"

namespace kavro::sshtest {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

std::vector<char*> CArray(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) {
        out.push_back(t.data());
    }
    out.push_back(nullptr);
    return out;
}

// A port that was free a moment ago (for servers that cannot pick their own).
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof sa;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) == 0) {
        port = ntohs(sa.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

CTempFolder::CTempFolder(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
    }
}

CTempFolder::~CTempFolder() {
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
}

bool WriteFile(const std::string& path, const std::string& text, int mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::close(fd) == 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int OpenDescriptorCount() {
    int count = 0;
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) {
        return -1;
    }
    while (const dirent* e = ::readdir(dir)) {
        count += e->d_name[0] != '.';
    }
    ::closedir(dir);
    return count - 1;  // the listing's own descriptor
}

CServerProcess::~CServerProcess() {
    Stop();
}

bool CServerProcess::Start(const std::vector<std::string>& argv, const std::string& outputPath,
                           const std::string& readyPrefix, int timeoutMs, std::string* readyLine,
                           std::string* error) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    std::vector<std::string> args = argv;
    std::vector<char*> cargs = CArray(args);
    m_pid = ::fork();
    if (m_pid == 0) {
        ::setpgid(0, 0);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execv(cargs[0], cargs.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (m_pid < 0) {
        ::close(out[0]);
        *error = "fork failed";
        return false;
    }
    ::setpgid(m_pid, m_pid);  // also from here, so Stop() never races the child's own call
    // The output is read until the ready line, then handed over to a child of the server's
    // group that copies the rest into the output file (so the server never blocks on a full
    // pipe and the file shows its whole log).
    std::string text;
    bool ready = false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!ready && MsLeft(deadline) > 0) {
        struct pollfd p {
            out[0], POLLIN, 0
        };
        if (::poll(&p, 1, MsLeft(deadline)) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t at = line.find(readyPrefix);
            if (at != std::string::npos) {
                *readyLine = line.substr(at);
                ready = true;
            }
        }
    }
    WriteFile(outputPath, text);
    if (!ready) {
        ::close(out[0]);
        *error = "no '" + readyPrefix + "' line within " + std::to_string(timeoutMs) +
                 " ms; output: " + text;
        Stop();
        return false;
    }
    m_copier = ::fork();
    if (m_copier == 0) {
        ::setpgid(0, m_pid);
        const int file = ::open(outputPath.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
            if (file >= 0 && ::write(file, buffer, static_cast<size_t>(n)) < 0) {
                break;
            }
        }
        ::_exit(0);
    }
    ::close(out[0]);
    return true;
}

void CServerProcess::Stop() {
    if (m_pid <= 0) {
        return;
    }
    ::kill(-m_pid, SIGTERM);
    // Waits for the server's exit on a process descriptor, bounded; SIGKILL when it lingers.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    struct pollfd p {
        pidfd, POLLIN, 0
    };
    if (pidfd < 0 || ::poll(&p, 1, 10000) != 1) {
        ::kill(-m_pid, SIGKILL);
    }
    if (pidfd >= 0) {
        ::close(pidfd);
    }
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // What is left of the group: the log copier and any session child of sshd.
    ::kill(-m_pid, SIGKILL);
    if (m_copier > 0) {
        ::waitpid(m_copier, &status, 0);
        m_copier = -1;
    }
    m_pid = -1;
}

int RunCommand(const std::vector<std::string>& argv, std::string* output, int timeoutMs) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        return -1;
    }
    std::vector<std::string> args = argv;
    std::vector<char*> cargs = CArray(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(out[1], STDERR_FILENO);
        ::execvp(cargs[0], cargs.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pid > 0 && MsLeft(deadline) > 0) {
        struct pollfd p {
            out[0], POLLIN, 0
        };
        if (::poll(&p, 1, MsLeft(deadline)) <= 0) {
            break;
        }
        char buffer[4096];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (output) {
        *output = text;
    }
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    if (MsLeft(deadline) == 0) {
        ::kill(pid, SIGKILL);
    }
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// ---- the embedded server ----

CEmbeddedSftpServer::CEmbeddedSftpServer() : m_folder("kavro-sftpd-test") {}

bool CEmbeddedSftpServer::Start(std::string* error, const std::string& fault,
                                const std::vector<std::string>& extraArgs) {
    m_strState = m_folder.Path() + "/state";
    m_strFaultFile = m_folder.Path() + "/fault";
    std::vector<std::string> argv = {"/usr/bin/python3", KAVRO_SFTPD_SCRIPT, "--state-dir",
                                     m_strState,         "--fault-file",     m_strFaultFile};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    SetFault(fault);
    std::string ready;
    // A sanitizer build of the tests does not slow the server down; Python's start is the cost.
    if (!m_process.Start(argv, m_folder.Path() + "/output.log", "kavro-sftpd listening ", 30000,
                         &ready, error)) {
        return false;
    }
    CConfigFile state;
    if (!state.Load(m_strState + "/state", error)) {
        return false;
    }
    m_nPort = state.GetInt("port", 0);
    m_strFingerprint = state.Get("fingerprint");
    m_strUser = state.Get("user");
    m_strRoot = state.Get("root");
    m_strLog = state.Get("log");
    m_strPassword = Trimmed(ReadFile(state.Get("password_file")));
    if (m_nPort <= 0 || m_strFingerprint.empty() || m_strPassword.empty()) {
        *error = "incomplete state file: " + ReadFile(m_strState + "/state");
        return false;
    }
    return true;
}

void CEmbeddedSftpServer::Stop() {
    m_process.Stop();
}

void CEmbeddedSftpServer::SetFault(const std::string& fault) {
    const std::string temp = m_strFaultFile + ".tmp";
    WriteFile(temp, fault + "\n");
    ::rename(temp.c_str(), m_strFaultFile.c_str());
}

std::string CEmbeddedSftpServer::Log() const {
    return ReadFile(m_strLog);
}

// ---- OpenSSH ----

COpenSshServer::COpenSshServer() : m_folder("kavro-sshd-test") {}

bool COpenSshServer::Start(std::string* error, const std::vector<std::string>& extraConfig) {
    const std::string dir = m_folder.Path();
    if (dir.empty()) {
        *error = "no temporary folder";
        return false;
    }
    const struct passwd* pw = ::getpwuid(::geteuid());
    m_strUser = pw ? pw->pw_name : "";
    // Run as root, sshd insists on its privilege-separation folder, which the system's own
    // service creates at start; a container without that service has none.
    if (::geteuid() == 0) {
        ::mkdir("/run/sshd", 0755);
    }
    std::string out;
    const std::string hostKey = dir + "/host_key";
    m_strClientKey = dir + "/client_key";
    if (RunCommand({"ssh-keygen", "-q", "-t", "ecdsa", "-N", "", "-f", hostKey}, &out) != 0 ||
        RunCommand({"ssh-keygen", "-q", "-t", "ecdsa", "-m", "PEM", "-N", "", "-f", m_strClientKey},
                   &out) != 0) {
        *error = "ssh-keygen failed: " + out;
        return false;
    }
    m_strHostPublic = Trimmed(ReadFile(hostKey + ".pub"));
    if (RunCommand({"ssh-keygen", "-l", "-E", "sha256", "-f", hostKey + ".pub"}, &out) != 0) {
        *error = "ssh-keygen -l failed: " + out;
        return false;
    }
    std::istringstream fields(out);
    std::string bits;
    fields >> bits >> m_strFingerprint;
    WriteFile(dir + "/authorized_keys", ReadFile(m_strClientKey + ".pub"), 0600);
    m_strUploadDir = dir + "/upload";
    ::mkdir(m_strUploadDir.c_str(), 0755);
    m_nPort = FreePort();
    std::string config = "ListenAddress 127.0.0.1\nPort " + std::to_string(m_nPort) + "\nHostKey " +
                         hostKey + "\nPidFile " + dir + "/sshd.pid" + "\nAuthorizedKeysFile " +
                         dir + "/authorized_keys" +
                         "\nPasswordAuthentication no\nKbdInteractiveAuthentication no\n"
                         "PubkeyAuthentication yes\nUsePAM no\nStrictModes no\n"
                         "PermitRootLogin prohibit-password\nAllowUsers " +
                         m_strUser +
                         "\nLogLevel VERBOSE\nSubsystem sftp internal-sftp\n"
                         "ClientAliveInterval 0\nMaxStartups 50\n";
    for (const std::string& line : extraConfig) {
        config += line + "\n";
    }
    const std::string configPath = dir + "/sshd_config";
    WriteFile(configPath, config, 0600);
    m_strLog = dir + "/sshd.log";
    std::string ready;
    return m_process.Start({"/usr/sbin/sshd", "-D", "-e", "-f", configPath}, m_strLog,
                           "Server listening on 127.0.0.1 port", 30000, &ready, error);
}

void COpenSshServer::Stop() {
    m_process.Stop();
}

std::string COpenSshServer::Log() const {
    return ReadFile(m_strLog);
}

}  // namespace kavro::sshtest
