// What kavroctl says on stderr when an exchange with the KAVRO server failed: the step that
// failed (connect, send, receive, reading the reply), the system's text for its error number,
// and for a reply that came but cannot be read whether it was cut or still arriving (with how
// many bytes came) or looks like another key.
//
// The transport's own error texts ("NetWork Connect Error code(111) msg(fcntl error)") are the
// console's log lines and stay as they are there; their "msg" names the transport's internal
// step, not what went wrong, so kavroctl translates them and quotes only the part of the log
// line that IT staff can search the console's logs for.
#pragma once

#include <cstddef>
#include <string>

#include "protocol/reply_refusal.h"

namespace kavro::ctl {

struct CExchangeFailure {
    std::string strError;  // m_strError of the exchange (the transport's text, or a refusal's)
    EReplyRefusal eRefusal = EReplyRefusal::kNone;
    size_t nReplyBytes = 0;   // bytes of the reply that came (0: none)
    double dSeconds = 0;      // how long the exchange took
    int nConnectSeconds = 0;  // the connect limit in force
    int nRecvSeconds = 0;     // the receive limit in force
};

// "ADDRESS:PORT: what went wrong", without a line end.
std::string DescribeFailure(const CExchangeFailure& failure, const std::string& address, int port);

}  // namespace kavro::ctl
