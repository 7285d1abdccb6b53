// One work request, encoded, exchanged and read on the calling worker.
//
// Every exchange takes a request value (protocol/work_requests.h) and a wire request of its own,
// so nothing of one request can travel with another and no worker shares an object with the
// scene: the transport's process-wide busy flag (CRequestProcess::WaitSocketProcessing) still
// lets one exchange run at a time, as the server expects. The reply comes back as a copy.
//
// Threads: any thread but the UI thread (the exchange blocks): the workers of the application's
// task runner, the result-count poll, kavroctl.
#pragma once

#include <string>
#include <vector>

#include "protocol/request_process.h"
#include "protocol/work_requests.h"

namespace kavro::protocol {

struct CWorkReply {
    bool bExchanged = false;  // Query's result: false when the exchange or decryption failed
    std::string strResult;    // result code ("0000" success)
    std::string strError;     // transport error text of a failed exchange
    std::vector<std::string> vtItems;              // the one row of single-row replies
    std::vector<std::vector<std::string>> vtRows;  // the rows of list replies
    std::string strValue;  // "1013": the call ID of the reply, "1016": the result count
};

// Runs the exchange of an encoded wire request and copies its reply.
CWorkReply ExchangeWire(CRequestProcess& wire);

template <typename Request>
CWorkReply ExchangeWork(const Request& request) {
    CRequestProcess wire;
    wire.m_eReq = RequestTypeOf(request);
    request.Encode(wire);
    return ExchangeWire(wire);
}

}  // namespace kavro::protocol
