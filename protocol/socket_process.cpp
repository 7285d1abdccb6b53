/*
 * Runs one whole request/reply exchange over a socket opened for that exchange alone: create, set
 * time limits, connect, send, receive, close, then cut the reply at its first zero byte. The first
 * step that fails ends the exchange with false and a text in m_strError. A success does not clear
 * that text, so Error() describes the latest exchange only after a false return.
 */
#include "protocol/socket_process.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "engine/debug_log.h"
#include "foundation/app_log.h"
#include "foundation/time_limits.h"
#include "protocol/server_env.h"

using kavro::engine::DebugLog;

namespace {

// The format must hold exactly one %d, since code is the only argument; longer output is cut at
// 255 characters.
std::string Format(const char* format, int code) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, code);
    return buffer;
}

}  // namespace

// reply is emptied before request is read, so the two must not be the same string. After any
// failure reply is empty.
bool CSocketProcess::SendAndRecv(std::string& reply, const std::string& request) {
    reply.clear();
    DebugLog("CSocketProcess::SendAndRecv Send len(%d) szSend(%.10s)",
             static_cast<int>(request.size()), request.c_str());
    // Address and port are read anew for each exchange, so a change applies from the next request
    // on.
    if (!m_Socket.Create(g_pSrvEnv->GetAddress(), g_pSrvEnv->GetPort())) {
        DebugLog("CSocketProcess::SendAndRecv Create Error");
        m_strError = "NetWork Create Error";
        return false;
    }
    CTimeLimits& limits = TimeLimits();
    m_Socket.SetSendTimeout(limits.nSendMs);
    m_Socket.SetRecvTimeout(limits.nRecvMs);
    if (!m_Socket.ConnectNonBlock(limits.nConnectSeconds)) {
        DebugLog("CSocketProcess::SendAndRecv Connect Error code(%d) msg(%s)", m_Socket.ErrorCode(),
                 m_Socket.ErrorMessage().c_str());
        char buffer[384];
        std::snprintf(buffer, sizeof buffer, "NetWork Connect Error code(%d) msg(%s)",
                      m_Socket.ErrorCode(), m_Socket.ErrorMessage().c_str());
        m_strError = buffer;
        m_Socket.CloseSocket();
        return false;
    }
    DebugLog("CSocketProcess::SendAndRecv Send...socket(%d) len(%d)", m_Socket.Fd(),
             static_cast<int>(request.size()));
    if (!m_Socket.Send(request.data(), request.size())) {
        DebugLog("CSocketProcess::ConnectNonBlock Send Error code(%d) msg(%s)",
                 m_Socket.ErrorCode(), m_Socket.ErrorMessage().c_str());
        m_strError = Format("NetWork Send Error code(%d)", m_Socket.ErrorCode());
        m_Socket.CloseSocket();
        return false;
    }
    // The receive area is not cleared: only the bytes received are ever read from it.
    std::unique_ptr<char[]> area(new char[kRecvArea]);
    DebugLog("CSocketProcess::SendAndRecv Recv...");
    size_t received = 0;
    bool more = false;
    if (!m_Socket.Recv(area.get(), kRecvArea, &received, &more)) {
        DebugLog("CSocketProcess::SendAndRecv Recv Error code(%d) msg(%s)", m_Socket.ErrorCode(),
                 m_Socket.ErrorMessage().c_str());
        m_Socket.CloseSocket();
        m_strError = Format("NetWork Recv Error code(%d)", m_Socket.ErrorCode());
        return false;
    }
    if (more) {
        AddLog("CSocketProcess::SendAndRecv reply exceeds the receive area (%d bytes), refused",
               static_cast<int>(kRecvArea));
        m_Socket.CloseSocket();
        m_strError = Format("NetWork Recv Error code(%d)", EMSGSIZE);
        return false;
    }
    DebugLog("CSocketProcess::SendAndRecv Recv Ok");
    m_Socket.CloseSocket();
    // The reply is text: it ends at its first zero byte, as the server's own framing does.
    size_t len = 0;
    // The bound on received comes first because the area is uninitialised beyond it and a reply
    // need not contain a zero byte. With 100 bytes received and a zero at index 96, len becomes 96
    // and the log line below reports 4 pending.
    while (len < received && area[len] != '\0') {
        ++len;
    }
    reply.assign(area.get(), len);
    DebugLog("CSocketProcess::SendAndRecv Recv len(%d) pending(%lu)", static_cast<int>(len),
             static_cast<unsigned long>(received - len));
    return true;
}
