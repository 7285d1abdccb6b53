/*
 * Starts kavro-sim with files from a private folder, learns its ports from the lines it prints,
 * and passes commands to it over the control port. Start must succeed before the ports mean
 * anything, and UseSimulator then points the console code in this process at the main port. The
 * simulator's log goes to a file in the same folder, so it can be read while the simulator runs
 * and after it has stopped.
 */
#include "tests/sim/sim_process.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "engine/debug_log.h"
#include "foundation/time_limits.h"
#include "protocol/server_env.h"
#include "tests/sim/test_data.h"
#include "tests/support/loopback.h"

namespace kavro::simtest {

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::EOutput;

// Never negative, because poll takes a negative timeout to mean waiting without end.
int MsLeft(Clock::time_point deadline) {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return ms > 0 ? static_cast<int>(ms) : 0;
}

}  // namespace

std::string SimBinary() {
    return KAVRO_SIM_BIN;
}

// These settings are shared by the whole process and are not put back, so they hold until the next
// call changes them.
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

// The body of a destructor runs before the members are destroyed, so the simulator is stopped
// while its folder still exists.
SimProcess::~SimProcess() {
    Stop();
}

bool SimProcess::Start(const SimStart& start, std::string* error) {
    if (m_dir.Path().empty()) {
        *error = "no temporary directory";
        return false;
    }
    const std::string keyFile = m_dir.Write("protocol.key", std::string(kTestKey) + "\n");
    // Port 0 lets the system pick a free port, so tests can run side by side; the real number is
    // read from the announcement further down.
    std::vector<std::string> args = {SimBinary(), "--port", "0", "--key-file", keyFile};
    // With bundledSeed no --data is passed at all, and dataText is then ignored.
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
    // Its announcements on stdout, its log in stderr.log.
    if (!m_child.Start({.argv = args,
                        .env = {"KAVRO_HOME=" + m_dir.Path() + "/home"},
                        .ownProgram = true,
                        .out = EOutput::kPipe,
                        .err = EOutput::kFile,
                        .errFile = m_dir.Path() + "/stderr.log"},
                       error)) {
        return false;
    }
    // TSan builds start slowly; the wait is bounded all the same.
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::string listening;
    std::string control;
    std::string why;
    // Both waits share one deadline, so together they take at most about 30 seconds. The control
    // line is awaited only after the listening line has come, and why then tells which wait
    // failed.
    const bool announced =
        m_child.WaitForLine("kavro-sim listening ", deadline, &listening, &why) &&
        (!start.control || m_child.WaitForLine("kavro-sim control ", deadline, &control, &why));
    m_child.CloseOutput();
    m_nPort = testsupport::PortOfLine(listening);
    m_nControlPort = start.control ? testsupport::PortOfLine(control) : 0;
    // An announcement from which no usable port could be read counts as a failed start too. The
    // log is copied into the message before Stop, which leaves no half-started simulator behind.
    if (!announced || m_nPort <= 0 || (start.control && m_nControlPort <= 0)) {
        *error = "kavro-sim did not start; " + why + " stderr: " + Stderr();
        Stop();
        return false;
    }
    return true;
}

bool SimProcess::Running() {
    return m_child.Running();
}

int SimProcess::Stop() {
    return m_child.Stop(15000);
}

std::string SimProcess::Stderr() const {
    return testsupport::ReadFile(m_dir.Path() + "/stderr.log");
}

// Reads until a line begins with "ok" or "error", which ends the answer. When the connection
// closes or ten seconds pass first, the lines received so far are returned without such a last
// line, so callers should look at how the last one begins.
std::vector<std::string> SimProcess::Control(const std::string& command) {
    std::vector<std::string> lines;
    const int fd = testsupport::ConnectLoopback(m_nControlPort);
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
        // One read may bring several lines or part of one. After "a\nok" the line "a" is stored
        // and "ok" stays in text until its newline arrives.
        while ((eol = text.find('\n')) != std::string::npos) {
            lines.push_back(text.substr(0, eol));
            text.erase(0, eol + 1);
            // rfind with position 0 looks only at the start of the line, so "ok" further along in
            // a line does not end the answer.
            if (lines.back().rfind("ok", 0) == 0 || lines.back().rfind("error", 0) == 0) {
                done = true;
            }
        }
    }
    ::close(fd);
    return lines;
}

RunResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                     const std::vector<std::string>& env, int timeoutMs) {
    return testsupport::RunChild(
        {.argv = argv, .env = env, .ownProgram = true, .input = input, .err = EOutput::kPipe},
        timeoutMs);
}

}  // namespace kavro::simtest
