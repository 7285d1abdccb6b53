// Real SSH servers on 127.0.0.1 for the upload tests and the benchmark:
//   CEmbeddedSftpServer  tools/sftp-server/kavro-sftpd.py (password account, fault modes)
//   COpenSshServer       OpenSSH's sshd as the current user, its own configuration, host key
//                        and authorized key, internal-sftp
// Each runs in its own process group inside its own temporary folder; Stop() (also the
// destructor) ends the group and removes the folder. Every wait is bounded.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace kavro::sshtest {

// A temporary folder removed with everything in it.
class CTempFolder {
  public:
    explicit CTempFolder(const std::string& prefix = "kavro-ssh-test");
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_path;
};

// Writes text to path with the given mode; false on failure.
bool WriteFile(const std::string& path, const std::string& text, int mode = 0644);
// The whole file, empty when it cannot be read.
std::string ReadFile(const std::string& path);

// A child process in its own process group whose output goes to a file.
class CServerProcess {
  public:
    CServerProcess() = default;
    ~CServerProcess();
    CServerProcess(const CServerProcess&) = delete;
    CServerProcess& operator=(const CServerProcess&) = delete;

    // Starts argv; the child's stdout and stderr go to outputPath. Waits until the output
    // holds a line beginning with readyPrefix (bounded by timeoutMs); returns that line.
    bool Start(const std::vector<std::string>& argv, const std::string& outputPath,
               const std::string& readyPrefix, int timeoutMs, std::string* readyLine,
               std::string* error);
    // SIGTERM to the whole group, a bounded wait, then SIGKILL.
    void Stop();
    bool Running() const { return m_pid > 0; }

  private:
    pid_t m_pid = -1;
    pid_t m_copier = -1;  // copies the output after the ready line into the output file
};

class CEmbeddedSftpServer {
  public:
    CEmbeddedSftpServer();
    // Starts kavro-sftpd; fault is its --fault (empty for none). Faults can also be changed
    // between connections with SetFault. extraArgs are added to its command line (--offer).
    bool Start(std::string* error, const std::string& fault = {},
               const std::vector<std::string>& extraArgs = {});
    void Stop();

    // Sets the fault mode of the following connections ("" for none).
    void SetFault(const std::string& fault);

    int Port() const { return m_nPort; }
    const std::string& Fingerprint() const { return m_strFingerprint; }
    const std::string& User() const { return m_strUser; }
    const std::string& Password() const { return m_strPassword; }
    const std::string& Root() const { return m_strRoot; }  // the folder served as "/"
    std::string Log() const;                               // the server's log so far
    const std::string& StateDir() const { return m_strState; }

  private:
    CTempFolder m_folder;
    CServerProcess m_process;
    std::string m_strState;
    std::string m_strFaultFile;
    int m_nPort = 0;
    std::string m_strFingerprint;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strRoot;
    std::string m_strLog;
};

class COpenSshServer {
  public:
    COpenSshServer();
    // Starts sshd with extraConfig lines appended to its configuration (e.g. "Ciphers ...").
    bool Start(std::string* error, const std::vector<std::string>& extraConfig = {});
    void Stop();

    int Port() const { return m_nPort; }
    const std::string& Fingerprint() const { return m_strFingerprint; }
    const std::string& User() const { return m_strUser; }
    const std::string& PrivateKeyPath() const { return m_strClientKey; }
    // The host key's public line, for an OpenSSH known_hosts file.
    const std::string& HostPublicKey() const { return m_strHostPublic; }
    // A folder the account may write to; remote paths are absolute.
    const std::string& UploadDir() const { return m_strUploadDir; }
    std::string Log() const;

  private:
    CTempFolder m_folder;
    CServerProcess m_process;
    int m_nPort = 0;
    std::string m_strFingerprint;
    std::string m_strUser;
    std::string m_strClientKey;
    std::string m_strHostPublic;
    std::string m_strUploadDir;
    std::string m_strLog;
};

// Runs a program to completion (bounded); returns its exit status, -1 on failure or time-out.
int RunCommand(const std::vector<std::string>& argv, std::string* output, int timeoutMs = 30000);

// Number of open file descriptors of this process.
int OpenDescriptorCount();

}  // namespace kavro::sshtest
