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
    // not dotted IPv4 still opens the socket; the connect then fails (EINVAL, "invalid address").
    bool Create(const std::string& address, int port);
    void SetSendTimeout(int ms);
    void SetRecvTimeout(int ms);
    bool ConnectNonBlock(int seconds);
    // Sends all length bytes (retrying partial and interrupted sends) within the send timeout.
    bool Send(const char* data, size_t length);
    // Receives until size bytes arrived, the peer closed, or the receive timeout expired;
    // true when at least one byte arrived. *received is the byte count.
    bool Recv(char* buffer, size_t size, size_t* received);
    // True when the peer has sent more bytes that are already waiting to be read.
    bool HasPendingData();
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
    int m_nSendTimeoutMs = 0;
    int m_nRecvTimeoutMs = 0;
};
