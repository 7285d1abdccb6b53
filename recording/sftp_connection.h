// One SSH connection to an upload server and its SFTP channel, step by step.
//
// SFTPClient (sftp_client.h) and kavroctl sftp-check drive the same steps; each step reports
// failure by its result and leaves an English description in Error() (never a secret). Every
// blocking libssh2 call is bounded by TimeLimits().nSftpSessionMs, the TCP connect by
// nSftpConnectSeconds. Once the connection is broken (time-out, reset, closed by the peer) the
// socket is shut down so that the remaining clean-up calls fail at once instead of waiting again.
//
// Close() (also run by the destructor) releases in this order: the remote file handle, the SFTP
// channel, the SSH session (disconnect "Normal Shutdown.", then free), the socket.
//
// One object per upload, used by one thread.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>

#include "recording/sftp_account.h"
#include "recording/ssh_algorithms.h"

struct _LIBSSH2_SESSION;
struct _LIBSSH2_SFTP;
struct _LIBSSH2_SFTP_HANDLE;

class CSftpConnection {
  public:
    CSftpConnection() = default;
    ~CSftpConnection();
    CSftpConnection(const CSftpConnection&) = delete;
    CSftpConnection& operator=(const CSftpConnection&) = delete;

    // TCP connect to a dotted IPv4 address (no name resolution), bounded in time.
    bool Connect(const std::string& host, uint16_t port);
    // Creates the session (blocking, with the time limit), limits every algorithm class to
    // sound algorithms (ssh_algorithms.h) and performs the SSH handshake; *result receives
    // libssh2's code (0 on success, -1 when no session could be made).
    bool Handshake(int* result);
    // After a failed handshake: the classes in which the server offered no algorithm this
    // client accepts (empty when that was not the reason).
    const std::string& AlgorithmRefusal() const { return m_strAlgorithmRefusal; }
    // The server's host key as "SHA256:...", empty before the handshake.
    std::string HostFingerprint() const;

    enum class EAuth {
        kOk,
        kKeyFailed,       // only a key was given and the server refused it
        kPasswordFailed,  // the password (tried after a refused key, if any) was refused
        kTimedOut,        // the server did not answer within the session limit
        kConnectionLost,  // the connection broke: nothing was refused
    };
    // Authenticates: the private key first when the account has one, then the password.
    EAuth Authenticate(const CSftpAccount& account);

    bool StartSftp();
    // Opens the remote path for writing with create and truncate, mode 0644.
    bool OpenForWrite(const std::string& remotePath);
    // Streams the open local file descriptor to the open remote file until end of file. A failed
    // local read or remote write fails; *localReadFailed tells which, *bytes counts what was sent.
    bool CopyFrom(int localFd, bool* localReadFailed, int64_t* bytes);
    // Writes a small buffer to the open remote file, continuing every partial write.
    bool WriteBuffer(const char* data, size_t size);
    // Closes the remote file handle; false when the server reports an error on close.
    bool CloseFile();
    // The remote size of a path (plain stat); false when it cannot be read.
    bool Stat(const std::string& remotePath, int64_t* size);
    // The same, telling a path that does not exist (true, *present false) from a size that
    // cannot be read (false).
    bool StatIfPresent(const std::string& remotePath, bool* present, int64_t* size);
    // Reads a remote file of at most maxBytes whole into *content (on its own handle, before
    // any open for writing); false when it cannot be opened or read or holds more.
    bool ReadSmallFile(const std::string& remotePath, size_t maxBytes, std::string* content);
    bool Remove(const std::string& remotePath);

    void Close();

    // The SFTP status code of the last failed SFTP request (0 when none).
    int SftpError() const { return m_nSftpError; }
    // libssh2's code of the last failed call (0 when none).
    int SessionError() const { return m_nSessionError; }
    const std::string& Error() const { return m_strError; }
    bool Broken() const { return m_bBroken; }
    // errno of a failed local read in CopyFrom.
    int LocalErrno() const { return m_nLocalErrno; }

    // The write buffer: libssh2 sends SFTP writes in packets of at most kPacketBytes and keeps
    // every packet of one call in flight. The copy keeps up to kWindowPackets packets
    // outstanding and tops the buffer up by kReadPackets as acknowledgements come in, so the
    // SSH window stays full while the file is streamed with flat memory.
    static constexpr size_t kPacketBytes = 30000;
    static constexpr size_t kWindowPackets = 72;
    static constexpr size_t kReadPackets = 16;

  private:
    bool Fail(const std::string& what);
    void NoteSessionError();
    bool SetSoundMethods();
    // Authentication failures that are no refusal: a time-out or a broken connection.
    EAuth NotRefused(int rc, const char* step);
    static ssize_t TapReceive(int socket, void* buffer, size_t length, int flags, void** abstract);

    int m_nSocket = -1;
    _LIBSSH2_SESSION* m_pSession = nullptr;
    _LIBSSH2_SFTP* m_pSftp = nullptr;
    _LIBSSH2_SFTP_HANDLE* m_pHandle = nullptr;
    bool m_bHandshaken = false;
    bool m_bBroken = false;
    int m_nSftpError = 0;
    int m_nSessionError = 0;
    int m_nLocalErrno = 0;
    std::string m_strError;
    std::array<std::string, kavro::recording::kSshMethodCount> m_Preferences;  // given to libssh2
    kavro::recording::CSshOfferReader m_Offer;  // the server's first packet, read as it arrives
    std::string m_strAlgorithmRefusal;
};
