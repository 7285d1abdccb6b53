// One work request on the scene's shared request object, as one uninterrupted step.
//
// Two workers may run at once (a tap while a query is still running). The transport's busy
// flag lets only one exchange run at a time, but filling the request, exchanging and reading
// the reply must not interleave either, or one worker would send the other's parameters or
// read the other's rows. RunWork holds the request's m_UseMutex across all three and hands back
// a copy of the reply, so nothing of the shared object is read after the lock is released.
//
// Threads: any worker thread; never the UI thread (the exchange blocks).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "protocol/request_process.h"

namespace kavro::workflow {

struct CWorkReply {
    bool bExchanged = false;  // Query's result: false when the exchange or decryption failed
    std::string strResult;    // result code ("0000" success)
    std::string strError;     // transport error text of a failed exchange
    std::vector<std::string> vtItems;              // the one row of single-row replies
    std::vector<std::vector<std::string>> vtRows;  // the rows of list replies
    std::string strCallId;  // "1013": the call ID of the reply (empty when it sent none)
};

// Sets the request type, empties every parameter, lets fill set the request's own ones, runs
// the exchange and copies the reply.
CWorkReply RunWork(CRequestProcess& work, int requestType,
                   const std::function<void(CRequestProcess&)>& fill = {});

}  // namespace kavro::workflow
