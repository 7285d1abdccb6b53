#include "recording/sftp_connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libssh2.h>
#include <libssh2_sftp.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/time_limits.h"
#include "recording/host_fingerprint.h"
#include "recording/ssh_library.h"

using kavro::recording::kSshMethodCount;
using kavro::recording::RefusedSshClasses;
using kavro::recording::SoundPreference;

namespace {

// Errors after which the connection is unusable: the transport itself failed or timed out.
bool IsTransportError(int code) {
    // The codes listed are refusals or local problems after which the session can still be used.
    // LIBSSH2_ERROR_AUTHENTICATION_FAILED must stay among them, or a refused key would mark the
    // connection broken and the password would not be tried.
    switch (code) {
        case LIBSSH2_ERROR_SFTP_PROTOCOL:
        case LIBSSH2_ERROR_AUTHENTICATION_FAILED:
        case LIBSSH2_ERROR_PUBLICKEY_UNVERIFIED:
        case LIBSSH2_ERROR_FILE:
        case LIBSSH2_ERROR_METHOD_NOT_SUPPORTED:
        case LIBSSH2_ERROR_INVAL:
        case LIBSSH2_ERROR_ALLOC:
            return false;
        // Timeouts and socket errors end up here, as does a code this list does not know; 0 means
        // no error.
        default:
            return code != 0;
    }
}

}  // namespace

CSftpConnection::~CSftpConnection() {
    Close();
}

// Keeps only the latest text, and returns false so that a step can end with `return Fail(...)`.
bool CSftpConnection::Fail(const std::string& what) {
    m_strError = what;
    return false;
}

// Call this directly after the failing libssh2 call, since another call on the session may replace
// the error it reads.
void CSftpConnection::NoteSessionError() {
    m_nSessionError = m_pSession ? libssh2_session_last_errno(m_pSession) : -1;
    // The SFTP status belongs to this failure only when the session reports a protocol error;
    // otherwise m_nSftpError keeps its earlier value.
    if (m_pSftp && m_nSessionError == LIBSSH2_ERROR_SFTP_PROTOCOL) {
        m_nSftpError = static_cast<int>(libssh2_sftp_last_error(m_pSftp));
    }
    // The socket is shut down but not closed, so the descriptor stays valid for libssh2 until
    // Close releases it.
    if (IsTransportError(m_nSessionError) && !m_bBroken && m_nSocket >= 0) {
        // Whatever clean-up follows must not wait on a peer that is gone or silent.
        m_bBroken = true;
        ::shutdown(m_nSocket, SHUT_RDWR);
    }
}

// Succeeds only once the TCP connection is established. After a failure the socket, if one was
// created, remains in m_nSocket for Close.
bool CSftpConnection::Connect(const std::string& host, uint16_t port) {
    struct sockaddr_in sa {};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.c_str(), &sa.sin_addr) != 1) {
        return Fail("not a dotted IPv4 address: " + host);
    }
    // Non-blocking, so that connect returns at once and the wait below can have a limit of its
    // own.
    m_nSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_nSocket < 0) {
        return Fail(std::string("socket: ") + std::strerror(errno));
    }
    // libssh2 writes one SSH packet per send; Nagle's algorithm would hold each one that is
    // smaller than a segment until the previous one is acknowledged.
    int one = 1;
    ::setsockopt(m_nSocket, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    int rc = ::connect(m_nSocket, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
    if (rc != 0 && errno != EINPROGRESS) {
        return Fail(std::string("connect: ") + std::strerror(errno));
    }
    // A connection that is still being set up reports EINPROGRESS; one that was established at
    // once skips the wait.
    if (rc != 0) {
        struct pollfd p {
            m_nSocket, POLLOUT, 0
        };
        const int waitMs = TimeLimits().nSftpConnectSeconds.load() * 1000;
        do {
            rc = ::poll(&p, 1, waitMs);
        } while (rc < 0 && errno == EINTR);
        if (rc == 0) {
            return Fail("connect: no answer within " + std::to_string(waitMs / 1000) + " s");
        }
        // The socket also becomes writable when the connection attempt failed, so poll's answer
        // alone proves nothing; SO_ERROR holds the outcome.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (rc < 0 || ::getsockopt(m_nSocket, SOL_SOCKET, SO_ERROR, &soError, &len) != 0 ||
            soError != 0) {
            return Fail(std::string("connect: ") + std::strerror(soError ? soError : errno));
        }
    }
    return true;
}

ssize_t CSftpConnection::TapReceive(int socket, void* buffer, size_t length, int flags,
                                    void** abstract) {
    const ssize_t n = ::recv(socket, buffer, length, flags);
    if (n < 0) {
        return errno == EWOULDBLOCK ? -EAGAIN : -errno;  // libssh2's own convention
    }
    auto* self = abstract != nullptr ? static_cast<CSftpConnection*>(*abstract) : nullptr;
    if (self != nullptr && n > 0 && !self->m_Offer.Done()) {
        self->m_Offer.Feed(static_cast<const char*>(buffer), static_cast<size_t>(n));
    }
    return n;
}

bool CSftpConnection::SetSoundMethods() {
    for (int method = 0; method < kSshMethodCount; ++method) {
        const char** algorithms = nullptr;
        const int count = libssh2_session_supported_algs(m_pSession, method, &algorithms);
        std::vector<std::string> supported;
        for (int i = 0; i < count; ++i) {
            supported.emplace_back(algorithms[i]);
        }
        if (count > 0) {
            libssh2_free(m_pSession, algorithms);
        }
        m_Preferences[method] = SoundPreference(method, supported);
        if (m_Preferences[method].empty() ||
            libssh2_session_method_pref(m_pSession, method, m_Preferences[method].c_str()) != 0) {
            return Fail("the SSH library offers no sound algorithm of method type " +
                        std::to_string(method));
        }
    }
    return true;
}

bool CSftpConnection::Handshake(int* result) {
    *result = -1;
    if (EnsureSshLibrary() != 0) {
        return Fail("libssh2 is not initialised");
    }
    m_pSession = libssh2_session_init_ex(nullptr, nullptr, nullptr, this);
    if (!m_pSession) {
        return Fail("no SSH session could be created");
    }
    libssh2_session_set_blocking(m_pSession, 1);
    libssh2_session_set_timeout(m_pSession, TimeLimits().nSftpSessionMs.load());
    if (!SetSoundMethods()) {
        return false;
    }
    // The server's offer is read on its way in, to name the class that had no match.
    LIBSSH2_RECV_FUNC((*tap)) = &CSftpConnection::TapReceive;
    void* callback = nullptr;
    static_assert(sizeof callback == sizeof tap);
    std::memcpy(&callback, &tap, sizeof callback);
    libssh2_session_callback_set(m_pSession, LIBSSH2_CALLBACK_RECV, callback);
    *result = libssh2_session_handshake(m_pSession, m_nSocket);
    if (*result != 0) {
        NoteSessionError();
        if (m_Offer.Complete()) {
            m_strAlgorithmRefusal = RefusedSshClasses(m_Offer.Offer(), m_Preferences);
        }
        return Fail("SSH handshake failed (" + std::to_string(*result) + ")" +
                    (m_strAlgorithmRefusal.empty() ? "" : ": " + m_strAlgorithmRefusal));
    }
    m_bHandshaken = true;
    return true;
}

std::string CSftpConnection::HostFingerprint() const {
    if (!m_bHandshaken) {
        return {};
    }
    const char* hash = libssh2_hostkey_hash(m_pSession, LIBSSH2_HOSTKEY_HASH_SHA256);
    if (!hash) {
        return {};
    }
    // The hash is binary and may contain zero bytes, so its length is passed: 32 bytes are 256
    // bits, which at 6 bits a character make 43 base64 characters without padding.
    return FormatSha256Fingerprint(reinterpret_cast<const unsigned char*>(hash), 32);
}

CSftpConnection::EAuth CSftpConnection::NotRefused(int rc, const char* step) {
    if (rc == LIBSSH2_ERROR_TIMEOUT || rc == LIBSSH2_ERROR_SOCKET_TIMEOUT) {
        Fail(std::string("the server did not answer the ") + step + " within " +
             std::to_string(TimeLimits().nSftpSessionMs.load()) + " ms");
        return EAuth::kTimedOut;
    }
    Fail(std::string("the connection broke during the ") + step + " (" + std::to_string(rc) + ")");
    return EAuth::kConnectionLost;
}

CSftpConnection::EAuth CSftpConnection::Authenticate(const CSftpAccount& account) {
    const auto userLength = static_cast<unsigned>(account.strUser.size());
    bool keyRefused = false;
    if (!account.strPrivateKey.empty()) {
        const int rc = libssh2_userauth_publickey_frommemory(
            m_pSession, account.strUser.c_str(), userLength, nullptr, 0,
            account.strPrivateKey.c_str(), account.strPrivateKey.size(), nullptr);
        if (rc == 0) {
            return EAuth::kOk;
        }
        NoteSessionError();
        if (m_bBroken) {
            return NotRefused(rc, "public key authentication");
        }
        keyRefused = true;
        if (account.strPassword.empty() || m_bBroken) {
            Fail("the server refused the private key " + account.strPrivateKeyPath + " (" +
                 std::to_string(rc) + ")");
            return EAuth::kKeyFailed;
        }
    }
    const int rc = libssh2_userauth_password_ex(
        m_pSession, account.strUser.c_str(), userLength, account.strPassword.c_str(),
        static_cast<unsigned>(account.strPassword.size()), nullptr);
    if (rc == 0) {
        return EAuth::kOk;
    }
    NoteSessionError();
    if (m_bBroken) {
        return NotRefused(rc, "password authentication");
    }
    Fail(std::string(keyRefused ? "the server refused the private key and the password"
                                : "the server refused the password") +
         " (" + std::to_string(rc) + ")");
    return EAuth::kPasswordFailed;
}

bool CSftpConnection::StartSftp() {
    m_pSftp = libssh2_sftp_init(m_pSession);
    if (!m_pSftp) {
        NoteSessionError();
        return Fail("the SFTP subsystem could not be started (" + std::to_string(m_nSessionError) +
                    ")");
    }
    return true;
}

bool CSftpConnection::OpenForWrite(const std::string& remotePath) {
    // Creates the file or empties an existing one; the mode 0644 is a request for a newly created
    // file.
    m_pHandle = libssh2_sftp_open_ex(
        m_pSftp, remotePath.c_str(), static_cast<unsigned>(remotePath.size()),
        LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_TRUNC, 0644, LIBSSH2_SFTP_OPENFILE);
    if (!m_pHandle) {
        NoteSessionError();
        return Fail("cannot open " + remotePath + " for writing (SFTP status " +
                    std::to_string(m_nSftpError) + ")");
    }
    return true;
}

// Streams the file from its current position until the server has acknowledged every byte. `bytes`
// grows with the acknowledgements, so after a failure it tells how much was confirmed. An empty
// file returns true with 0 and without a write.
bool CSftpConnection::CopyFrom(int localFd, bool* localReadFailed, int64_t* bytes) {
    *localReadFailed = false;
    *bytes = 0;
    constexpr size_t kWindow = kPacketBytes * kWindowPackets;
    constexpr size_t kRead = kPacketBytes * kReadPackets;
    // Layout: [ room for the bytes in flight | the newest chunk read ]. libssh2 has copied every
    // byte it was given into its packets already; a call must pass those bytes again (it skips
    // them) followed by new data, so the pointer handed over starts `inFlight` bytes before the
    // new chunk and the bytes in that room are never read.
    std::vector<char> buffer(kWindow + kRead);
    char* const fresh = buffer.data() + kWindow;
    size_t inFlight = 0;  // bytes handed to libssh2 and not yet acknowledged by the server
    bool endOfFile = false;
    while (true) {
        size_t freshBytes = 0;
        // The limit keeps `fresh - inFlight` from pointing before the buffer. With more than
        // kWindow bytes in flight no chunk is read until acknowledgements have brought the number
        // down.
        if (!endOfFile && inFlight <= kWindow) {
            ssize_t n;
            do {
                n = ::read(localFd, fresh, kRead);
            } while (n < 0 && errno == EINTR);
            if (n < 0) {
                m_nLocalErrno = errno;
                *localReadFailed = true;
                return Fail(std::string("local read failed: ") + std::strerror(m_nLocalErrno));
            }
            // A short read is not the end of the file; only 0 is. From then on the loop just
            // collects the outstanding acknowledgements.
            endOfFile = n == 0;
            freshBytes = static_cast<size_t>(n);
        }
        if (inFlight + freshBytes == 0) {
            return true;
        }
        // When no new chunk was read, only the bytes in flight are passed (from the start of
        // the buffer: inFlight may exceed the room before `fresh` by less than one chunk).
        char* const start = freshBytes ? fresh - inFlight : buffer.data();
        // For a 100-byte file, the first round passes 100 bytes. If 60 are acknowledged, 40 stay
        // in flight; the next read returns 0 and those 40 are passed again. Once they are
        // acknowledged too, inFlight is 0 and the loop ends with 100 in `bytes`.
        const size_t count = inFlight + freshBytes;
        const ssize_t written = libssh2_sftp_write(m_pHandle, start, count);
        if (written < 0) {
            NoteSessionError();
            return Fail("SFTP write failed (" + std::to_string(written) + ", SFTP status " +
                        std::to_string(m_nSftpError) + ")");
        }
        if (written == 0) {
            // In blocking mode a call with data outstanding returns only after an
            // acknowledgement; no progress means the handle is out of step.
            return Fail("SFTP write made no progress");
        }
        *bytes += written;
        inFlight = count - static_cast<size_t>(written);
    }
}

// The data is already in memory, so each call passes everything not yet acknowledged, and libssh2
// gets the bytes in flight again without a special buffer. A size of 0 succeeds without a write.
bool CSftpConnection::WriteBuffer(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t written = libssh2_sftp_write(m_pHandle, data + done, size - done);
        if (written <= 0) {
            NoteSessionError();
            return Fail("SFTP write failed (" + std::to_string(written) + ", SFTP status " +
                        std::to_string(m_nSftpError) + ")");
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

bool CSftpConnection::CloseFile() {
    if (!m_pHandle) {
        return true;
    }
    const int rc = libssh2_sftp_close_handle(m_pHandle);
    // Cleared before the result is looked at, so that Close does not close the same handle again
    // after a failure. A further call then finds no handle and returns true.
    m_pHandle = nullptr;
    if (rc != 0) {
        NoteSessionError();
        return Fail("closing the remote file failed (" + std::to_string(rc) + ", SFTP status " +
                    std::to_string(m_nSftpError) + ")");
    }
    return true;
}

bool CSftpConnection::Stat(const std::string& remotePath, int64_t* size) {
    LIBSSH2_SFTP_ATTRIBUTES attrs{};
    const int rc =
        libssh2_sftp_stat_ex(m_pSftp, remotePath.c_str(), static_cast<unsigned>(remotePath.size()),
                             LIBSSH2_SFTP_STAT, &attrs);
    if (rc != 0) {
        NoteSessionError();
        return Fail("cannot stat " + remotePath + " (SFTP status " + std::to_string(m_nSftpError) +
                    ")");
    }
    // filesize has a meaning only when the server set this flag; without the test a missing size
    // would read as 0. On failure `size` is left untouched.
    if (!(attrs.flags & LIBSSH2_SFTP_ATTR_SIZE)) {
        return Fail("the server gave no size for " + remotePath);
    }
    *size = static_cast<int64_t>(attrs.filesize);
    return true;
}

bool CSftpConnection::StatIfPresent(const std::string& remotePath, bool* present, int64_t* size) {
    m_nSftpError = 0;
    m_nSessionError = 0;
    *present = Stat(remotePath, size);
    return *present || (m_nSessionError == LIBSSH2_ERROR_SFTP_PROTOCOL &&
                        m_nSftpError == static_cast<int>(LIBSSH2_FX_NO_SUCH_FILE));
}

bool CSftpConnection::ReadSmallFile(const std::string& remotePath, size_t maxBytes,
                                    std::string* content) {
    content->clear();
    LIBSSH2_SFTP_HANDLE* handle =
        libssh2_sftp_open_ex(m_pSftp, remotePath.c_str(), static_cast<unsigned>(remotePath.size()),
                             LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
    if (!handle) {
        NoteSessionError();
        return Fail("cannot open " + remotePath + " for reading (SFTP status " +
                    std::to_string(m_nSftpError) + ")");
    }
    bool read = true;
    char buffer[16384];
    while (true) {
        const ssize_t n = libssh2_sftp_read(handle, buffer, sizeof buffer);
        if (n < 0) {
            NoteSessionError();
            read = Fail("SFTP read failed (" + std::to_string(n) + ", SFTP status " +
                        std::to_string(m_nSftpError) + ")");
            break;
        }
        if (n == 0) {
            break;
        }
        if (content->size() + static_cast<size_t>(n) > maxBytes) {
            read = Fail(remotePath + " holds more than " + std::to_string(maxBytes) + " bytes");
            break;
        }
        content->append(buffer, static_cast<size_t>(n));
    }
    libssh2_sftp_close_handle(handle);
    return read;
}

// A file that does not exist counts as a failure too, with the server's reason in m_nSftpError.
bool CSftpConnection::Remove(const std::string& remotePath) {
    const int rc = libssh2_sftp_unlink_ex(m_pSftp, remotePath.c_str(),
                                          static_cast<unsigned>(remotePath.size()));
    if (rc != 0) {
        NoteSessionError();
        return Fail("cannot remove " + remotePath + " (SFTP status " +
                    std::to_string(m_nSftpError) + ")");
    }
    return true;
}

// Releases from the inside out, because the handle needs the SFTP channel, the channel needs the
// session and the session needs the socket. Each member is reset once released, so the call works
// after a failure at any step and may be repeated.
void CSftpConnection::Close() {
    if (m_pHandle) {
        libssh2_sftp_close_handle(m_pHandle);
        m_pHandle = nullptr;
    }
    if (m_pSftp) {
        libssh2_sftp_shutdown(m_pSftp);
        m_pSftp = nullptr;
    }
    if (m_pSession) {
        // The farewell makes sense only to a peer that completed the handshake and can still be
        // reached; the session's memory is freed in either case.
        if (m_bHandshaken && !m_bBroken) {
            libssh2_session_disconnect_ex(m_pSession, SSH_DISCONNECT_BY_APPLICATION,
                                          "Normal Shutdown.", "");
        }
        libssh2_session_free(m_pSession);
        m_pSession = nullptr;
    }
    if (m_nSocket >= 0) {
        ::close(m_nSocket);
        m_nSocket = -1;
    }
}
