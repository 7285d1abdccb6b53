#include "tests/workflow/sim_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/time_limits.h"
#include "protocol/server_env.h"

namespace kavro::workflow::test {

namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

bool WriteFile(const std::string& path, const std::string& text, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok && ::chmod(path.c_str(), mode) == 0;
}

int PortAfterColon(const std::string& line) {
    const size_t colon = line.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(line.c_str() + colon + 1);
}

}  // namespace

CSimServer::~CSimServer() {
    Stop();
    if (!m_strDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_strDir, ignored);
    }
}

bool CSimServer::Start(const std::string& dataText, std::string* error) {
    char pattern[] = "/tmp/kavro-wf-sim-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        *error = "no temporary directory";
        return false;
    }
    m_strDir = pattern;
    const std::string keyFile = m_strDir + "/protocol.key";
    if (!WriteFile(keyFile, std::string(kTestKey) + "\n", 0600)) {
        *error = "cannot write the key file";
        return false;
    }
    std::vector<std::string> args = {KAVRO_SIM_BIN,    "--port", "0",         "--key-file", keyFile,
                                     "--control-port", "0",      "--idle-ms", "100"};
    if (!dataText.empty()) {
        const std::string dataFile = m_strDir + "/data.txt";
        if (!WriteFile(dataFile, dataText, 0600)) {
            *error = "cannot write the data file";
            return false;
        }
        args.insert(args.end(), {"--data", dataFile});
    }
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    const std::string errPath = m_strDir + "/stderr.log";
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const std::string home = "KAVRO_HOME=" + m_strDir + "/home";
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(errFd, STDERR_FILENO);
        ::putenv(const_cast<char*>(home.c_str()));
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    if (errFd >= 0) {
        ::close(errFd);
    }
    if (m_pid < 0) {
        ::close(out[0]);
        *error = "fork failed";
        return false;
    }
    // Sanitizer builds start slowly; the wait is bounded all the same.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::string text;
    while ((m_nPort == 0 || m_nControlPort == 0) && MsLeft(deadline) > 0) {
        struct pollfd p {
            out[0], POLLIN, 0
        };
        if (::poll(&p, 1, MsLeft(deadline)) <= 0) {
            break;
        }
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        text.append(buffer, static_cast<size_t>(n));
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("kavro-sim listening ", 0) == 0) {
                m_nPort = PortAfterColon(line);
            } else if (line.rfind("kavro-sim control ", 0) == 0) {
                m_nControlPort = PortAfterColon(line);
            }
        }
    }
    ::close(out[0]);
    if (m_nPort == 0 || m_nControlPort == 0) {
        *error = "kavro-sim did not start: " + text + " " + Stderr();
        Stop();
        return false;
    }
    return true;
}

int CSimServer::Stop() {
    if (m_pid <= 0) {
        return -1;
    }
    ::kill(m_pid, SIGTERM);
    int status = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    while (::waitpid(m_pid, &status, WNOHANG) != m_pid) {
        if (MsLeft(deadline) == 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            m_pid = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> CSimServer::Control(const std::string& command) const {
    std::vector<std::string> lines;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(m_nControlPort));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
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
        while ((eol = text.find('\n')) != std::string::npos) {
            lines.push_back(text.substr(0, eol));
            text.erase(0, eol + 1);
            done = lines.back().rfind("ok", 0) == 0 || lines.back().rfind("error", 0) == 0;
        }
    }
    ::close(fd);
    return lines;
}

std::vector<std::string> CSimServer::Journal(const std::string& workCode) const {
    std::vector<std::string> matching;
    for (const std::string& line : Control("journal")) {
        if (line.find("\"code\":\"" + workCode + "\"") != std::string::npos) {
            matching.push_back(line);
        }
    }
    return matching;
}

std::string CSimServer::Stderr() const {
    std::ifstream in(m_strDir + "/stderr.log");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void UseSimulator(const CSimServer& sim) {
    g_SrvEnv.SetAddress("127.0.0.1");
    g_SrvEnv.SetPort(sim.Port());
    std::string error;
    g_SrvEnv.SetProtocolKey(kTestKey, &error);
    CTimeLimits& limits = TimeLimits();
    limits.nConnectSeconds = 2;
    limits.nSendMs = 5000;
    limits.nRecvMs = 5000;
    limits.nBusyWaitSleepMs = 1;
    limits.nBusyReleaseSleepMs = 0;
}

}  // namespace kavro::workflow::test
