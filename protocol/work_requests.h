// The work requests "1003" to "1017" as values: one type per work code, its fields named for what
// they carry. A request is built fresh for each exchange; Encode puts it into the wire request,
// the one place where a field meets its parameter number (CRequestProcess::FieldsOf then gives
// the parameters' order on the wire, so the request texts are those of the server's contract).
//
//   work code  type                       fields (parameter)
//   "1003"     CConsultCodesRequest       none
//   "1004"     CPreviewTitlesRequest      none
//   "1005"-"8" CListPageRequest           direction (3), title (2), key (1), dates (4, 5),
//   "1010"                                number (6), customer texts (7 to 10)
//   "1009"     CCompletedTitlesRequest    dates (4, 5)
//   "1011"     CCallHistoryRequest        key (1)
//   "1012"     CInformationRequest        number (6)
//   "1013"     CCallStartRequest          call ID (16), type (15), number (6), seconds (19)
//   "1014"     CCallResultRequest         key (1), number (6), kind (14), result (11),
//                                         consult (12), customer texts (7 to 10), memo (13),
//                                         call ID (16), reservation (4)
//   "1015"     CCallDropRequest           call ID (16), seconds (18 and 19), type (15)
//   "1016"     CResultCountRequest        none
//   "1017"     CStatisticsRequest         none
#pragma once

#include <string>

#include "protocol/request_process.h"

namespace kavro::protocol {

struct CConsultCodesRequest {
    static constexpr int kType = CRequestProcess::REQ_CONSULT_CODE;
    void Encode(CRequestProcess&) const {}
};

struct CPreviewTitlesRequest {
    static constexpr int kType = CRequestProcess::REQ_PREVIEW_TITLE;
    void Encode(CRequestProcess&) const {}
};

// One page of a customer list of kind (the list kinds are the request types 3 to 8).
struct CListPageRequest {
    int nKind = CRequestProcess::REQ_PREVIEW_LIST;
    std::string strDirection;    // "0" the page before key, "1" after it, "" the first, "one" the
                                 // next customer of a chain
    std::string strTitle;        // the preview or completed-calls title
    std::string strKey;          // the row the page turns from
    std::string strFrom, strTo;  // the search's dates (recalls, completed calls)
    std::string strNumber;       // the recall search's number
    std::string strCustomer[4];  // the recall search's customer texts
    void Encode(CRequestProcess& wire) const;
};

struct CCompletedTitlesRequest {
    static constexpr int kType = CRequestProcess::REQ_COMPLETE_TITLE;
    std::string strFrom, strTo;  // YYYYMMDD
    void Encode(CRequestProcess& wire) const;
};

struct CCallHistoryRequest {
    static constexpr int kType = CRequestProcess::REQ_CALL_HISTORY;
    std::string strKey;  // the customer record's key
    void Encode(CRequestProcess& wire) const;
};

struct CInformationRequest {
    static constexpr int kType = CRequestProcess::REQ_INFO_QUERY;
    std::string strNumber;  // digits
    void Encode(CRequestProcess& wire) const;
};

// A call registered with the server: an outbound call asks for its call ID (empty here), an
// inbound one sends the console's own.
struct CCallStartRequest {
    static constexpr int kType = CRequestProcess::REQ_CALL_START;
    std::string strCallId;
    std::string strType;  // "8" outbound, "6" inbound
    std::string strNumber;
    int nSecondsSinceLastCall = 0;
    void Encode(CRequestProcess& wire) const;
};

struct CCallResultRequest {
    static constexpr int kType = CRequestProcess::REQ_CALL_RESULT;
    std::string strKey;
    std::string strNumber;
    std::string strKind;  // "1" preview, "2" other lists, "3" change, "4" new customer
    std::string strResult;
    std::string strConsult;
    std::string strCustomer[4];
    std::string strMemo;
    std::string strCallId;
    std::string strReservation;  // YYYYMMDDhhmm00 of a call reservation, else empty
    void Encode(CRequestProcess& wire) const;
};

struct CCallDropRequest {
    static constexpr int kType = CRequestProcess::REQ_CALL_DROP;
    std::string strCallId;
    int nSeconds = 0;  // from the last call-related request to the call's end
    std::string strType;
    void Encode(CRequestProcess& wire) const;
};

struct CResultCountRequest {
    static constexpr int kType = CRequestProcess::REQ_RESULT_COUNT;
    void Encode(CRequestProcess&) const {}
};

struct CStatisticsRequest {
    static constexpr int kType = CRequestProcess::REQ_STATISTICS;
    void Encode(CRequestProcess&) const {}
};

// The request type of a value (a list page carries its own).
template <typename Request>
int RequestTypeOf(const Request&) {
    return Request::kType;
}
inline int RequestTypeOf(const CListPageRequest& request) {
    return request.nKind;
}

}  // namespace kavro::protocol
