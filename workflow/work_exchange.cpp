#include "workflow/work_exchange.h"

namespace kavro::workflow {

CWorkReply ExchangeWork(int requestType, const std::function<void(CRequestProcess&)>& fill) {
    CRequestProcess work;
    work.m_eReq = requestType;
    if (fill) {
        fill(work);
    }
    CWorkReply reply;
    reply.bExchanged = work.Query();
    reply.strResult = work.m_strResult;
    reply.strError = work.m_strError;
    reply.vtItems = std::move(work.m_vtReplyItems);
    reply.vtRows = std::move(work.m_vtReplyRows);
    if (requestType == CRequestProcess::REQ_CALL_START) {
        reply.strCallId = work.m_strParam16;
    }
    return reply;
}

}  // namespace kavro::workflow
