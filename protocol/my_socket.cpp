/*
 * Runs one TCP connection from address to close, with time limits on connect, send and receive.
 * Create must come first, since the timeout setters and ConnectNonBlock work on the socket it
 * opens; Send and Recv then use the connection. The waits go through PollUntil with a fixed
 * deadline, so retries do not extend them. Failures leave a code and a text through SetError, and
 * the destructor closes the socket.
 */
#include "protocol/my_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "engine/debug_log.h"

using kavro::engine::DebugLog;

namespace {

using Clock = std::chrono::steady_clock;

std::string Printf(const char* format, int value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Milliseconds left until deadline, 0 when it has passed.
int RemainingMs(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll() takes a negative timeout as waiting without limit. With 0 it
    // still looks at the socket once.
    return left > 0 ? static_cast<int>(left) : 0;
}

// poll() retried on EINTR until deadline; returns poll's result.
int PollUntil(int fd, short events, Clock::time_point deadline, short* revents) {
    while (true) {
        struct pollfd p {};
        p.fd = fd;
        p.events = events;
        // The remaining time is worked out anew on each pass, so repeated signals cannot stretch
        // the wait.
        const int n = ::poll(&p, 1, RemainingMs(deadline));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        *revents = p.revents;
        return n;
    }
}

}  // namespace

CMySocket::~CMySocket() {
    CloseSocket();
}

// Stores the last failure, with the text cut to 255 bytes. A later successful call does not clear
// it, so read it only after a failure.
void CMySocket::SetError(int code, const std::string& message) {
    m_nErrorCode = code;
    m_strErrorMessage = message.substr(0, 255);
}

bool CMySocket::Create(const std::string& address, int port) {
    // Lets Create be called again on the same object without leaking the earlier descriptor.
    CloseSocket();
    std::memset(&m_Peer, 0, sizeof m_Peer);
    m_Peer.sin_family = AF_INET;
    m_Peer.sin_port = htons(static_cast<uint16_t>(port));
    // Only noted here; ConnectNonBlock checks it and reports the bad address.
    m_bPeerValid = ::inet_pton(AF_INET, address.c_str(), &m_Peer.sin_addr) == 1;
    // Kept for the error text; shown as typed, but never longer than the address member and
    // with control characters made visible.
    m_strAddress.clear();
    for (char c : address.substr(0, 40)) {
        // The cast keeps bytes from 0x80 up, such as those of UTF-8 text, from counting as
        // negative and turning into '?'.
        m_strAddress.push_back(static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c);
    }
    m_nSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_nSocket < 0) {
        SetError(errno, std::strerror(errno));
        return false;
    }
    return true;
}

void CMySocket::SetSendTimeout(int ms) {
    // Send takes its deadline from this member, because its MSG_DONTWAIT calls do not block on the
    // socket option set below.
    m_nSendTimeoutMs = ms;
    struct timeval tv {};
    tv.tv_sec = ms / 1000;
    if (::setsockopt(m_nSocket, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
        m_nErrorCode = errno;
    }
}

void CMySocket::SetRecvTimeout(int ms) {
    // Recv takes its deadline from this member in the same way.
    m_nRecvTimeoutMs = ms;
    struct timeval tv {};
    tv.tv_sec = ms / 1000;
    if (::setsockopt(m_nSocket, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        m_nErrorCode = errno;
    }
}

bool CMySocket::ConnectNonBlock(int seconds) {
    // The original flags are kept so that the socket can be put back into its former mode after
    // the connect.
    const int flags = ::fcntl(m_nSocket, F_GETFL, 0);
    if (flags < 0) {
        SetError(errno, Printf("fcntl error errno(%d)", errno));
        return false;
    }
    if (::fcntl(m_nSocket, F_SETFL, flags | O_NONBLOCK) < 0) {
        SetError(errno, Printf("fcntl error errno(%d)", errno));
        return false;
    }
    if (!m_bPeerValid) {
        SetError(EINVAL, "server address '" + m_strAddress + "' is not a dotted IPv4 address");
        return false;
    }
    int rc = ::connect(m_nSocket, reinterpret_cast<const sockaddr*>(&m_Peer), sizeof m_Peer);
    if (rc < 0 && errno == EINTR) {
        // An interrupted connect goes on in the background; wait for it like EINPROGRESS.
        errno = EINPROGRESS;
    }
    if (rc < 0 && errno != EINPROGRESS) {
        SetError(errno, Printf("errno != EINPROGRESS errno(%d)", errno));
        return false;
    }
    // Stays 0 when connect() succeeds at once; the wait below is then skipped.
    int pending = 0;
    if (rc < 0) {
        const auto deadline = Clock::now() + std::chrono::seconds(seconds);
        short revents = 0;
        const int n = PollUntil(m_nSocket, POLLIN | POLLOUT, deadline, &revents);
        if (n == 0) {
            SetError(ETIMEDOUT, "select error n==0");
            return false;
        }
        if (n < 0 || (revents & (POLLIN | POLLOUT | POLLERR | POLLHUP)) == 0) {
            SetError(errno, "FD_ISSET error");
            return false;
        }
        socklen_t len = sizeof pending;
        // A socket also becomes ready when the connect has failed, so readiness proves nothing.
        // SO_ERROR gives the real outcome, 0 for a connection.
        if (::getsockopt(m_nSocket, SOL_SOCKET, SO_ERROR, &pending, &len) < 0) {
            SetError(errno, std::strerror(errno));
            return false;
        }
    }
    // The mode is restored before the outcome is judged, so a refused connection leaves the socket
    // in its former mode too.
    if (::fcntl(m_nSocket, F_SETFL, flags) < 0) {
        SetError(errno, Printf("fcntl error errno(%d)", errno));
        return false;
    }
    if (pending != 0) {
        SetError(pending, "fcntl error");
        return false;
    }
    return true;
}

bool CMySocket::Send(const char* data, size_t length) {
    DebugLog("CMySocket::Send.send socket(%d) nLength(%d)", m_nSocket, static_cast<int>(length));
    // One deadline covers the whole buffer, not each piece: with a limit of 5000 ms, ten partial
    // sends share those 5 seconds.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_nSendTimeoutMs);
    size_t sent = 0;
    while (sent < length) {
        const ssize_t n =
            ::send(m_nSocket, data + sent, length - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            // The kernel may take only part of the data; the next pass goes on from this offset.
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            short revents = 0;
            const int p = PollUntil(m_nSocket, POLLOUT, deadline, &revents);
            if (p == 0) {
                // An expired time limit is reported as EAGAIN.
                SetError(EAGAIN, std::strerror(EAGAIN));
                return false;
            }
            if (p < 0) {
                SetError(errno, std::strerror(errno));
                return false;
            }
            continue;  // writable, or an error that the next send reports
        }
        SetError(errno, std::strerror(errno));
        return false;
    }
    return true;
}

bool CMySocket::Recv(char* buffer, size_t size, size_t* received, bool* more) {
    DebugLog("CMySocket::Recv.recv socket(%d) nLength(%d)", m_nSocket, static_cast<int>(size));
    // The limit runs from the start of the call and is not renewed when data arrives, so a peer
    // that sends slowly cannot hold the caller longer.
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_nRecvTimeoutMs);
    size_t got = 0;
    int status = 0;
    int error = 0;
    *more = false;
    while (true) {
        short revents = 0;
        const int p = PollUntil(m_nSocket, POLLIN, deadline, &revents);
        if (p == 0) {
            status = -1;
            error = EAGAIN;  // the receive time limit expired
            break;
        }
        if (p < 0) {
            status = -1;
            error = errno;
            break;
        }
        // Once the area is full, only look whether the peer sent more than it holds.
        char probe;
        // A recv() with no room left would return 0 and look like a close, so one byte is peeked
        // instead. With a size of 4096, a reply of exactly 4096 bytes ends with 0 here and *more
        // stays false, while a 4097th byte sets it.
        const bool full = got == size;
        const ssize_t n = full ? ::recv(m_nSocket, &probe, 1, MSG_PEEK | MSG_DONTWAIT)
                               : ::recv(m_nSocket, buffer + got, size - got, MSG_DONTWAIT);
        if (n > 0) {
            if (full) {
                *more = true;
                break;
            }
            got += static_cast<size_t>(n);
            // A reply may come in several pieces; only a close, the time limit, an error or an
            // overfull area ends the loop.
            continue;
        }
        if (n == 0) {
            status = 0;  // the peer ended the reply
            break;
        }
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
            // Goes back to the poll, so a false wake-up costs no more than the time left.
            continue;
        }
        status = -1;
        error = errno;
        break;
    }
    *received = got;
    DebugLog("CMySocket::Recv.recv status(%d)", got > 0 ? static_cast<int>(got) : status);
    // A reply ends when the peer closes, or at the receive time limit for a peer that keeps the
    // connection open. A receive error (a reset above all) cuts it: what arrived is not the
    // whole reply, however much it is.
    const bool failed = status == -1 && error != EAGAIN;
    // Data followed by the time limit counts as a reply; data followed by a reset does not,
    // although *received still tells how much came.
    if (got > 0 && !failed) {
        return true;
    }
    DebugLog("CMySocket::Recv2 status(%d) errno(%d) errno(%s)", status, error,
             std::strerror(error));
    // Code 0 on failure means that nothing arrived, either because the peer closed or because the
    // time ran out; the text tells the two apart.
    SetError(error == EAGAIN ? 0 : error, std::strerror(error));
    return false;
}

void CMySocket::CloseSocket() {
    if (m_nSocket >= 0) {
        ::close(m_nSocket);
        // Marks the socket as closed, so a second call or the destructor does not close a
        // descriptor number that may since have been reused.
        m_nSocket = -1;
    }
}
