// One request/reply exchange with the KAVRO server over its own TCP connection.
//
// The reply has no length prefix and no terminator: it is everything the server sends before
// it closes the connection (or before the receive time limit, when it keeps it open). A receive
// error after part of the reply (a connection reset above all) means the reply was cut: the
// exchange fails with "NetWork Recv Error code(%d)" and the error number, instead of handing
// on a part that may well decrypt (whole blocks) and read as a complete, shorter reply.
//
// Reply size: the receive area is kRecvArea bytes. A reply is handed on whole, whatever its
// length within that area; the console never cuts it to a smaller reply area. A reply that
// overflows the receive area cannot be complete and is refused: the exchange fails with
// "NetWork Recv Error code(90)" (EMSGSIZE) and the refusal is logged.
#pragma once

#include <string>

#include "protocol/my_socket.h"

class CSocketProcess {
  public:
    static constexpr size_t kRecvArea = 49152;

    CSocketProcess() = default;
    ~CSocketProcess() = default;

    // Sends request (the wire text) and returns the reply in reply. On failure the error text
    // is one of "NetWork Create Error", "NetWork Connect Error code(%d) msg(%s)",
    // "NetWork Send Error code(%d)", "NetWork Recv Error code(%d)".
    bool SendAndRecv(std::string& reply, const std::string& request);

    const std::string& Error() const { return m_strError; }

  private:
    CMySocket m_Socket;
    std::string m_strError;
};
