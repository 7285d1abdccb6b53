// Real SSH servers on 127.0.0.1 for the upload tests and the benchmark:
//   CEmbeddedSftpServer  tools/sftp-server/kavro-sftpd.py (password account, fault modes)
//   COpenSshServer       OpenSSH's sshd as the current user, its own configuration, host key
//                        and authorized key, internal-sftp
// Each runs in its own process group (tests/support/child_process.h) inside its own temporary
// folder; Stop() (also the destructor) ends the group and removes the folder. Every wait is
// bounded.
#pragma once

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/loopback.h"
#include "tests/support/temp_folder.h"

namespace kavro::sshtest {

using kavro::testsupport::CTempFolder;
using kavro::testsupport::ReadFile;
using kavro::testsupport::WriteFile;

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
    testsupport::CChildProcess m_process;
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
    testsupport::CChildProcess m_process;
    int m_nPort = 0;
    std::string m_strFingerprint;
    std::string m_strUser;
    std::string m_strClientKey;
    std::string m_strHostPublic;
    std::string m_strUploadDir;
    std::string m_strLog;
};

// Number of open file descriptors of this process.
int OpenDescriptorCount();

}  // namespace kavro::sshtest
