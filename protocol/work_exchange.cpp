/*
 * Runs one encoded wire request and gathers its outcome into a CWorkReply.
 */
#include "protocol/work_exchange.h"

namespace kavro::protocol {

CWorkReply ExchangeWire(CRequestProcess& wire) {
    CWorkReply reply;
    reply.bExchanged = wire.Query();
    reply.strResult = wire.m_strResult;
    reply.strError = wire.m_strError;
    // Moved out, so a caller must not read wire's item or row list afterwards.
    reply.vtItems = std::move(wire.m_vtReplyItems);
    reply.vtRows = std::move(wire.m_vtReplyRows);
    if (wire.m_eReq == CRequestProcess::REQ_CALL_START ||
        wire.m_eReq == CRequestProcess::REQ_RESULT_COUNT) {
        reply.strValue = wire.ReplyValue();
    }
    return reply;
}

}  // namespace kavro::protocol
