/*
 * Copies the fields of each work request into the numbered string parameters of a CRequestProcess,
 * with integers written as decimal text. ExchangeWork sets the request type before it calls
 * Encode, and nothing here clears a parameter, so Encode relies on a fresh wire object.
 */
#include "protocol/work_requests.h"

namespace kavro::protocol {

namespace {

// The four customer texts (the customer's name and information items) go in fields 7 to 10.
void PutCustomerTexts(CRequestProcess& wire, const std::string (&texts)[4]) {
    // The parameter type accepts arrays of exactly four strings, so these indexes cannot run past
    // the end.
    wire.m_strParam7 = texts[0];
    wire.m_strParam8 = texts[1];
    wire.m_strParam9 = texts[2];
    wire.m_strParam10 = texts[3];
}

}  // namespace

void CListPageRequest::Encode(CRequestProcess& wire) const {
    wire.m_strParam3 = strDirection;
    wire.m_strParam2 = strTitle;
    wire.m_strParam1 = strKey;
    wire.m_strParam4 = strFrom;
    wire.m_strParam5 = strTo;
    wire.m_strParam6 = strNumber;
    PutCustomerTexts(wire, strCustomer);
}

void CCompletedTitlesRequest::Encode(CRequestProcess& wire) const {
    wire.m_strParam4 = strFrom;
    wire.m_strParam5 = strTo;
}

void CCallHistoryRequest::Encode(CRequestProcess& wire) const {
    wire.m_strParam1 = strKey;
}

void CInformationRequest::Encode(CRequestProcess& wire) const {
    wire.m_strParam6 = strNumber;
}

void CCallStartRequest::Encode(CRequestProcess& wire) const {
    wire.m_strParam16 = strCallId;
    wire.m_strParam15 = strType;
    wire.m_strParam6 = strNumber;
    wire.m_strParam19 = std::to_string(nSecondsSinceLastCall);
}

void CCallResultRequest::Encode(CRequestProcess& wire) const {
    wire.m_strParam1 = strKey;
    wire.m_strParam6 = strNumber;
    wire.m_strParam14 = strKind;
    wire.m_strParam11 = strResult;
    wire.m_strParam12 = strConsult;
    PutCustomerTexts(wire, strCustomer);
    wire.m_strParam13 = strMemo;
    wire.m_strParam16 = strCallId;
    // Parameter 4 carries a start date in CListPageRequest; here the same slot holds the
    // reservation, so its meaning depends on the request type.
    wire.m_strParam4 = strReservation;
}

void CCallDropRequest::Encode(CRequestProcess& wire) const {
    wire.m_strParam16 = strCallId;
    wire.m_strParam18 = std::to_string(nSeconds);
    wire.m_strParam19 = std::to_string(nSeconds);
    wire.m_strParam15 = strType;
}

}  // namespace kavro::protocol
