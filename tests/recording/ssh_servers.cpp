#include "tests/recording/ssh_servers.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

#include "foundation/config_file.h"

namespace kavro::sshtest {

namespace {

using testsupport::CChildProcess;
using testsupport::CChildSpec;
using testsupport::CRunResult;

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// Starts a server with its standard output and error in one pipe, waits (bounded) for the line
// that says it listens, and from then on copies its output into outputPath (also when it never
// said so: the file shows why).
bool StartServer(CChildProcess& process, const std::vector<std::string>& argv,
                 const std::string& outputPath, const std::string& readyText, std::string* error) {
    if (!process.Start({.argv = argv}, error)) {
        return false;
    }
    std::string line;
    const bool ready = process.WaitForLine(readyText, 30000, &line, error);
    std::string copyError;
    process.CopyOutputTo(outputPath, &copyError);
    if (!ready) {
        process.Stop();
    }
    return ready;
}

// One of the system's SSH tools, to its end; its status, -1 when it did not end by itself.
int RunTool(const std::vector<std::string>& argv, std::string* output) {
    const CRunResult r = testsupport::RunChild({.argv = argv}, 30000);
    *output = r.out + r.err;
    return r.status;
}

}  // namespace

// Linux lists one entry per descriptor here. With 0, 1 and 2 open the listing adds its own: four
// entries, minus one, gives 3. Returns -1 when the folder cannot be opened.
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
    // A sanitizer build of the tests does not slow the server down; Python's start is the cost.
    if (!StartServer(m_process, argv, m_folder.Path() + "/output.log", "kavro-sftpd listening ",
                     error)) {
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
    // rename() replaces the file in one step, so a server reading it sees the old mode or the new
    // one, not a half-written one.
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
    if (RunTool({"ssh-keygen", "-q", "-t", "ecdsa", "-N", "", "-f", hostKey}, &out) != 0 ||
        RunTool({"ssh-keygen", "-q", "-t", "ecdsa", "-m", "PEM", "-N", "", "-f", m_strClientKey},
                &out) != 0) {
        *error = "ssh-keygen failed: " + out;
        return false;
    }
    m_strHostPublic = Trimmed(ReadFile(hostKey + ".pub"));
    if (RunTool({"ssh-keygen", "-l", "-E", "sha256", "-f", hostKey + ".pub"}, &out) != 0) {
        *error = "ssh-keygen -l failed: " + out;
        return false;
    }
    std::istringstream fields(out);
    std::string bits;
    fields >> bits >> m_strFingerprint;
    WriteFile(dir + "/authorized_keys", ReadFile(m_strClientKey + ".pub"), 0600);
    m_strUploadDir = dir + "/upload";
    ::mkdir(m_strUploadDir.c_str(), 0755);
    m_nPort = testsupport::UnusedLoopbackPort();  // sshd cannot pick its own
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
    return StartServer(m_process, {"/usr/sbin/sshd", "-D", "-e", "-f", configPath}, m_strLog,
                       "Server listening on 127.0.0.1 port", error);
}

void COpenSshServer::Stop() {
    m_process.Stop();
}

std::string COpenSshServer::Log() const {
    return ReadFile(m_strLog);
}

}  // namespace kavro::sshtest
