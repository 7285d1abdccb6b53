#include "recording/sftp_client.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "recording/host_fingerprint.h"
#include "recording/sftp_account.h"
#include "recording/sftp_connection.h"
#include "recording/ssh_library.h"

namespace {

// Closes the local file when the upload returns, after the connection is gone.
struct CLocalFile {
    int fd = -1;
    ~CLocalFile() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

}  // namespace

bool SFTPClient::SFTPUploadData(const std::string& host, const std::string& localPath,
                                const std::string& remotePath, int64_t expectedSize,
                                int32_t& errorCode) {
    const int initResult = EnsureSshLibrary();
    if (initResult != 0) {
        AddLog("libssh2 initialization failed (%d)", initResult);
        return false;
    }
    CLocalFile local;
    local.fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (local.fd < 0) {
        AddLog("Can't open local file %s %d", localPath.c_str(), errno);
        return false;
    }
    // The connection (inside) is released before the local file closes.
    return SFTPUploadFile(host, local.fd, localPath, remotePath, expectedSize, errorCode);
}

bool SFTPClient::SFTPUploadFile(const std::string& host, int localFd, const std::string& localName,
                                const std::string& remotePath, int64_t expectedSize,
                                int32_t& errorCode) {
    const int initResult = EnsureSshLibrary();
    if (initResult != 0) {
        AddLog("libssh2 initialization failed (%d)", initResult);
        return false;
    }
    const CSftpAccount account = GetSftpAccount();
    CSftpConnection connection;
    if (!connection.Connect(host, g_nFTPServerPort.load())) {
        AddLog("failed to connect!");
        return false;
    }
    int handshake = 0;
    if (!connection.Handshake(&handshake)) {
        if (handshake != -1) {
            AddLog("Failure establishing SSH session: %d", handshake);
        }
        return false;
    }
    // The host key is checked before any credential leaves the phone; without a configured
    // fingerprint nothing is sent (the line names the key seen so that it can be provisioned).
    const std::string seen = connection.HostFingerprint();
    if (account.strHostFingerprint.empty()) {
        AddLog("Host key not verified: no sftp_host_fingerprint is set; the server %s presented %s",
               host.c_str(), seen.c_str());
        return false;
    }
    if (!FingerprintMatches(account.strHostFingerprint, seen)) {
        AddLog("Host key mismatch: the server %s presented %s, sftp_host_fingerprint is %s",
               host.c_str(), seen.c_str(), account.strHostFingerprint.c_str());
        return false;
    }
    switch (connection.Authenticate(account)) {
        case CSftpConnection::EAuth::kOk:
            break;
        case CSftpConnection::EAuth::kKeyFailed:
            AddLog("Authentication by public key failed.");
            return false;
        case CSftpConnection::EAuth::kPasswordFailed:
            AddLog("Authentication by password failed.");
            return false;
    }
    if (!connection.StartSftp()) {
        AddLog("Unable to init SFTP session");
        return false;
    }
    if (!connection.OpenForWrite(remotePath)) {
        AddLog("Unable to open file with SFTP(%s) error(%d)", remotePath.c_str(),
               connection.SftpError());
        return false;
    }
    bool localReadFailed = false;
    int64_t sent = 0;
    if (!connection.CopyFrom(localFd, &localReadFailed, &sent)) {
        if (localReadFailed) {
            AddLog("Can't read local file %s %d", localName.c_str(), connection.LocalErrno());
        }
        return false;
    }
    // The remote file is closed before its size is read: a server that reports an error only
    // on close has not stored the file.
    if (!connection.CloseFile()) {
        AddLog("Unable to close file with SFTP(%s) error(%d)", remotePath.c_str(),
               connection.SftpError());
        return false;
    }
    if (expectedSize < 1) {
        return true;
    }
    int64_t remoteSize = 0;
    if (!connection.Stat(remotePath, &remoteSize)) {
        AddLog("stat read error(%d)", connection.SftpError());
        return false;
    }
    if (remoteSize == expectedSize) {
        return true;
    }
    errorCode = kSizeMismatch;
    AddLog("file size different Local(%lld) / Server(%lld) error(%d)",
           static_cast<long long>(expectedSize), static_cast<long long>(remoteSize),
           connection.SftpError());
    return false;
}
