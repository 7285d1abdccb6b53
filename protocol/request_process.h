// Work requests "1003" to "1017" and their replies.
//
// Reply reading, decided where the protocol leaves it open:
//  - a reply with fewer fields than its reader takes reads the missing fields as empty texts
//    (an absent result code is therefore the "no data from the server" case);
//  - a list row keeps all the columns the server sent; the row readers of the workflows skip
//    a row with fewer columns than they show (with a log line) and never index past its end;
//  - a reply that is not uppercase hexadecimal of whole cipher blocks, or that decrypts to a
//    text whose field 0 is not a result code (another key), is refused like an undecryptable
//    one: Query returns false, m_strResult is left untouched, and m_eRefusal and
//    m_strReplyError say why (m_strError keeps only transport texts). See
//    CBaseProcess::DecryptReply.
#pragma once

#include <array>
#include <atomic>
#include <string>
#include <vector>

#include "protocol/base_process.h"

class CRequestProcess : public CBaseProcess {
  public:
    enum : int {
        REQ_CONSULT_CODE = 1,    // "1003"
        REQ_PREVIEW_TITLE = 2,   // "1004"
        REQ_PREVIEW_LIST = 3,    // "1005"
        REQ_RESERVED_LIST = 4,   // "1006"
        REQ_PROSPECT_LIST = 5,   // "1007"
        REQ_RECALL_LIST = 6,     // "1008"
        REQ_COMPLETE_TITLE = 7,  // "1009"
        REQ_COMPLETE_LIST = 8,   // "1010"
        REQ_CALL_HISTORY = 9,    // "1011"
        REQ_INFO_QUERY = 10,     // "1012"
        REQ_CALL_START = 11,     // "1013"
        REQ_CALL_RESULT = 12,    // "1014"
        REQ_CALL_DROP = 13,      // "1015"
        REQ_RESULT_COUNT = 14,   // "1016"
        REQ_STATISTICS = 15,     // "1017"
    };

    // Builds, exchanges under the busy flag, decrypts and reads. False when the exchange
    // failed or the reply could not be decrypted; true otherwise, whatever the result code.
    bool Query();

    std::string SerializeResult();
    std::string PlainText() const;
    bool DoParse();

    // The work code of a request type ("1003" for 1 ... "1017" for 15), empty outside 1-15.
    static std::string WorkCodeOf(int req);
    // Numbers (1-19) of the parameters that a request type sends, in order.
    static const std::vector<int>& FieldsOf(int req);

    std::string& Param(int n);  // m_strParam1 ... m_strParam19 by number

    // Column c of a reply row, or an empty text when the row is shorter.
    static const std::string& RowColumn(const std::vector<std::string>& row, size_t c);

    // The busy flag shared by every work request of the process. Wait takes it once it is
    // free and the previous exchange ended at least nBusyReleaseSleepMs (100 ms) ago, waiting
    // on a condition (never polling) for at most nBusyWaitTries x nBusyWaitSleepMs (5 s); then
    // it logs the time-out, takes the flag anyway and returns false. Finish records the end of
    // the exchange and releases the flag at once, so the caller is not held for the spacing.
    static bool WaitSocketProcessing(const std::string& workCode);
    static void FinishSocketProcessing(const std::string& workCode);
    static std::atomic<bool> m_bSocketProcessing;  // set while an exchange runs

    int m_eReq = 0;
    CBasicInfo m_ReplyInfo;
    std::vector<std::string> m_vtReplyItems;
    std::vector<std::vector<std::string>> m_vtReplyRows;

    std::string m_strParam1, m_strParam2, m_strParam3, m_strParam4, m_strParam5, m_strParam6,
        m_strParam7, m_strParam8, m_strParam9, m_strParam10, m_strParam11, m_strParam12,
        m_strParam13, m_strParam14, m_strParam15, m_strParam16, m_strParam17, m_strParam18,
        m_strParam19;

    // The single value of a "1013" reply (the call ID) or a "1016" reply (the result count).
    const std::string& ReplyValue() const {
        return m_eReq == REQ_CALL_START ? m_strParam16 : m_strParam17;
    }
};
