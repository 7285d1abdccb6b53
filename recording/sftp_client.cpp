#include "recording/sftp_client.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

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

// libssh2's one-time set-up; logged when it failed.
bool LibraryReady() {
    const int result = EnsureSshLibrary();
    if (result != 0) {
        AddLog("libssh2 initialization failed (%d)", result);
    }
    return result == 0;
}

// A failed upload leaves no part of the file on the server where the server lets it be removed
// (the retry replaces it in any case). Over the same connection only: once that is broken, a
// new one is not opened for it.
void RemovePartialFile(CSftpConnection& connection, const std::string& remotePath, int64_t sent) {
    if (connection.Broken()) {
        AddLog("partial remote file (%s) left after %lld bytes: the connection is gone",
               remotePath.c_str(), static_cast<long long>(sent));
        return;
    }
    connection.CloseFile();
    if (connection.Remove(remotePath)) {
        AddLog("partial remote file (%s) removed after %lld bytes", remotePath.c_str(),
               static_cast<long long>(sent));
    } else {
        AddLog("partial remote file (%s) could not be removed error(%d)", remotePath.c_str(),
               connection.SftpError());
    }
}

// What the remote path holds, compared with the local file from its current offset.
enum class ERemoteCopy {
    kAbsent,   // nothing there
    kOther,    // something else, or a local file that cannot be measured: written as usual
    kWhole,    // the local file whole: kept
    kUnknown,  // it could not be told (logged): nothing may be written over it
};

ERemoteCopy CompareRemoteCopy(CSftpConnection& connection, int localFd,
                              const std::string& localName, const std::string& remotePath,
                              int64_t expectedSize, int64_t* localBytes) {
    struct stat st {};
    const off_t offset = ::lseek(localFd, 0, SEEK_CUR);
    if (::fstat(localFd, &st) != 0 || !S_ISREG(st.st_mode) || offset < 0 || offset > st.st_size) {
        return ERemoteCopy::kOther;
    }
    *localBytes = static_cast<int64_t>(st.st_size - offset);
    bool present = false;
    int64_t remoteBytes = 0;
    if (!connection.StatIfPresent(remotePath, &present, &remoteBytes)) {
        AddLog("stat read error(%d)", connection.SftpError());
        return ERemoteCopy::kUnknown;
    }
    if (!present) {
        return ERemoteCopy::kAbsent;
    }
    if (remoteBytes != *localBytes || (expectedSize >= 1 && remoteBytes != expectedSize)) {
        return ERemoteCopy::kOther;
    }
    if (remoteBytes > SFTPClient::kCompareBytes) {
        return ERemoteCopy::kWhole;
    }
    std::string remote;
    if (!connection.ReadSmallFile(remotePath, static_cast<size_t>(SFTPClient::kCompareBytes),
                                  &remote)) {
        AddLog("Unable to read file with SFTP(%s) error(%d)", remotePath.c_str(),
               connection.SftpError());
        return ERemoteCopy::kUnknown;
    }
    std::string local(static_cast<size_t>(*localBytes), '\0');
    size_t got = 0;
    while (got < local.size()) {
        const ssize_t n = ::pread(localFd, local.data() + got, local.size() - got,
                                  offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            AddLog("Can't read local file %s %d", localName.c_str(), n < 0 ? errno : 0);
            return ERemoteCopy::kUnknown;
        }
        got += static_cast<size_t>(n);
    }
    return remote == local ? ERemoteCopy::kWhole : ERemoteCopy::kOther;
}

}  // namespace

bool SFTPClient::SFTPUploadData(const std::string& host, const std::string& localPath,
                                const std::string& remotePath, int64_t expectedSize,
                                int32_t& errorCode, EExisting existing) {
    if (!LibraryReady()) {
        return false;
    }
    CLocalFile local;
    local.fd = ::open(localPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (local.fd < 0) {
        AddLog("Can't open local file %s %d", localPath.c_str(), errno);
        return false;
    }
    // The connection (inside) is released before the local file closes.
    return SFTPUploadFile(host, local.fd, localPath, remotePath, expectedSize, errorCode, existing);
}

bool SFTPClient::SFTPUploadFile(const std::string& host, int localFd, const std::string& localName,
                                const std::string& remotePath, int64_t expectedSize,
                                int32_t& errorCode, EExisting existing) {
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
        if (!connection.AlgorithmRefusal().empty()) {
            AddLog("SSH algorithms refused: %s", connection.AlgorithmRefusal().c_str());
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
        case CSftpConnection::EAuth::kTimedOut:
            AddLog("Authentication timed out: %s", connection.Error().c_str());
            return false;
        case CSftpConnection::EAuth::kConnectionLost:
            AddLog("Authentication failed: %s", connection.Error().c_str());
            return false;
    }
    if (!connection.StartSftp()) {
        AddLog("Unable to init SFTP session");
        return false;
    }
    if (existing == EExisting::kKeepWhole) {
        int64_t localBytes = 0;
        switch (CompareRemoteCopy(connection, localFd, localName, remotePath, expectedSize,
                                  &localBytes)) {
            case ERemoteCopy::kWhole:
                AddLog("remote file (%s) already holds all %lld bytes of %s: kept, not sent again",
                       remotePath.c_str(), static_cast<long long>(localBytes), localName.c_str());
                return true;
            case ERemoteCopy::kUnknown:
                return false;
            case ERemoteCopy::kAbsent:
            case ERemoteCopy::kOther:
                break;
        }
    }
    if (!connection.OpenForWrite(remotePath)) {
        AddLog("Unable to open file with SFTP(%s) error(%d)", remotePath.c_str(),
               connection.SftpError());
        return false;
    }
    bool localReadFailed = false;
    int64_t sent = 0;
    bool stored = connection.CopyFrom(localFd, &localReadFailed, &sent);
    if (!stored && localReadFailed) {
        AddLog("Can't read local file %s %d", localName.c_str(), connection.LocalErrno());
    }
    // The remote file is closed before its size is read: a server that reports an error only
    // on close has not stored the file.
    if (stored && !connection.CloseFile()) {
        AddLog("Unable to close file with SFTP(%s) error(%d)", remotePath.c_str(),
               connection.SftpError());
        stored = false;
    }
    if (stored && expectedSize >= 1) {
        int64_t remoteSize = 0;
        if (!connection.Stat(remotePath, &remoteSize)) {
            AddLog("stat read error(%d)", connection.SftpError());
            stored = false;
        } else if (remoteSize != expectedSize) {
            errorCode = kSizeMismatch;
            AddLog("file size different Local(%lld) / Server(%lld) error(%d)",
                   static_cast<long long>(expectedSize), static_cast<long long>(remoteSize),
                   connection.SftpError());
            stored = false;
        }
    }
    if (!stored) {
        RemovePartialFile(connection, remotePath, sent);
    }
    return stored;
}
