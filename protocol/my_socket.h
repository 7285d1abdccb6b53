// One IPv4 TCP client socket with time-limited connect, send and receive.
//
// Sends never raise SIGPIPE (MSG_NOSIGNAL), interrupted system calls are retried, and every
// wait is a poll() with a deadline.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <string>

class CMySocket {
  public:
    CMySocket() = default;
    ~CMySocket();
    CMySocket(const CMySocket&) = delete;
    CMySocket& operator=(const CMySocket&) = delete;

    // Fills the peer address from a dotted IPv4 text and opens the socket. An address that is
    // not dotted IPv4 still opens the socket; the connect then fails with EINVAL and a message
    // that names the address.
    bool Create(const std::string& address, int port);
    void SetSendTimeout(int ms);
    void SetRecvTimeout(int ms);
    bool ConnectNonBlock(int seconds);
    // Sends all length bytes (retrying partial and interrupted sends) within the send timeout.
    bool Send(const char* data, size_t length);
    // Receives until the peer closes or the receive timeout expires; true when at least one
    // byte arrived and no receive error (a reset, for instance) cut the reply. *received is the
    // byte count. When size bytes arrived it still waits for the close (or the time limit) and
    // sets *more if the peer sent further bytes, which the area cannot hold.
    bool Recv(char* buffer, size_t size, size_t* received, bool* more);
    void CloseSocket();

    int Fd() const { return m_nSocket; }
    int ErrorCode() const { return m_nErrorCode; }
    const std::string& ErrorMessage() const { return m_strErrorMessage; }

  private:
    void SetError(int code, const std::string& message);

    int m_nSocket = -1;
    int m_nErrorCode = 0;
    std::string m_strErrorMessage;
    struct sockaddr_in m_Peer {};
    bool m_bPeerValid = false;
    std::string m_strAddress;  // the address text of Create, for error messages
    int m_nSendTimeoutMs = 0;
    int m_nRecvTimeoutMs = 0;
};
