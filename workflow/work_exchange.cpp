/*
 * Runs one request under its lock, from clearing the old fields to copying the reply.
 */
#include "workflow/work_exchange.h"

#include <mutex>

namespace kavro::workflow {

CWorkReply RunWork(CRequestProcess& work, int requestType,
                   const std::function<void(CRequestProcess&)>& fill) {
    std::lock_guard<std::mutex> lock(work.m_UseMutex);
    // Parameters of an earlier request must not travel with this one.
    for (int n = 1; n <= 19; ++n) {
        work.Param(n).clear();
    }
    work.m_strResult.clear();
    work.m_strMessage.clear();
    work.m_strError.clear();
    work.m_eReq = requestType;
    if (fill) {
        fill(work);
    }
    CWorkReply reply;
    // The fields below are copied even after a failed exchange, so callers check bExchanged before
    // strResult.
    reply.bExchanged = work.Query();
    reply.strResult = work.m_strResult;
    reply.strError = work.m_strError;
    reply.vtItems = work.m_vtReplyItems;
    reply.vtRows = work.m_vtReplyRows;
    // Parameter 16 was emptied above; for other request types strCallId stays empty.
    if (requestType == CRequestProcess::REQ_CALL_START) {
        reply.strCallId = work.m_strParam16;
    }
    return reply;
}

}  // namespace kavro::workflow
