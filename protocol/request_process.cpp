/*
 * Builds the numbered data requests, sends them one at a time and sorts the replies into items,
 * rows or parameters. Query claims the busy flag through WaitSocketProcessing, serializes and
 * exchanges the request, parses the reply and releases the flag with FinishSocketProcessing. The
 * flag and the end time of the last exchange are shared by all request objects, and they also keep
 * a minimum gap between exchanges. The request type m_eReq selects the work code and the
 * parameters sent, and the work code then selects how the reply is read.
 */
#include "protocol/request_process.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>

#include "foundation/app_log.h"
#include "foundation/my_format.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "protocol/aes_encrypt.h"

// Shared by all objects; this file changes it only while g_busyMutex is held.
std::atomic<bool> CRequestProcess::m_bSocketProcessing{false};

namespace {

// Codes whose reply carries a single row, in field 2.
bool IsSingleRowCode(const std::string& c) {
    return c == "1003" || c == "1004" || c == "1009" || c == "1014" || c == "1015" || c == "1017";
}

// Codes whose reply carries one row in each field from 2 on.
bool IsListCode(const std::string& c) {
    return c == "1005" || c == "1006" || c == "1007" || c == "1008" || c == "1010" || c == "1011" ||
           c == "1012";
}

}  // namespace

// Type 1 gives "1003" and type 15 gives "1017". Any other type gives an empty text, which the
// callers take as leaving m_strReqWorkGubun as it is.
std::string CRequestProcess::WorkCodeOf(int req) {
    if (req < 1 || req > 15) {
        return {};
    }
    return std::to_string(1002 + req);
}

// The numbers are those of Param, listed in wire order: {3, 2, 1} sends Param(3) first. An empty
// list sends nothing after the token.
const std::vector<int>& CRequestProcess::FieldsOf(int req) {
    static const std::array<std::vector<int>, 16> kFields{{
        {},                                          // 0: not a request type
        {},                                          // 1 "1003"
        {},                                          // 2 "1004"
        {3, 2, 1},                                   // 3 "1005"
        {3, 2, 1},                                   // 4 "1006"
        {3, 2, 1},                                   // 5 "1007"
        {3, 2, 1, 4, 5, 6, 7, 8, 9, 10},             // 6 "1008"
        {3, 2, 1, 4, 5},                             // 7 "1009"
        {3, 2, 1, 4, 5},                             // 8 "1010"
        {1},                                         // 9 "1011"
        {6},                                         // 10 "1012"
        {16, 15, 6, 19},                             // 11 "1013"
        {1, 6, 14, 11, 12, 7, 8, 9, 10, 13, 16, 4},  // 12 "1014"
        {16, 18, 19, 15},                            // 13 "1015"
        {},                                          // 14 "1016"
        {},                                          // 15 "1017"
    }};
    static const std::vector<int> kNone;
    return req >= 1 && req <= 15 ? kFields[static_cast<size_t>(req)] : kNone;
}

// Maps the numbers 1 to 19 to the members and returns a reference, so callers can write through
// it. Any other number gets a scratch text, emptied on each such call and separate for each
// thread, so a wrong number changes no member.
std::string& CRequestProcess::Param(int n) {
    std::string* params[] = {&m_strParam1,  &m_strParam2,  &m_strParam3,  &m_strParam4,
                             &m_strParam5,  &m_strParam6,  &m_strParam7,  &m_strParam8,
                             &m_strParam9,  &m_strParam10, &m_strParam11, &m_strParam12,
                             &m_strParam13, &m_strParam14, &m_strParam15, &m_strParam16,
                             &m_strParam17, &m_strParam18, &m_strParam19};
    if (n < 1 || n > 19) {
        thread_local std::string scratch;
        scratch.clear();
        return scratch;
    }
    return *params[n - 1];
}

// Gives an empty text for a column the row does not have, so short rows can be read without a
// check.
const std::string& CRequestProcess::RowColumn(const std::vector<std::string>& row, size_t c) {
    static const std::string kEmpty;
    return c < row.size() ? row[c] : kEmpty;
}

std::string CRequestProcess::PlainText() const {
    // Param is not const because it hands out writable references; here the values are only read.
    auto* self = const_cast<CRequestProcess*>(this);
    std::string text = "0000&";
    // User, service and agent name form one field, with no separator between them.
    text += g_strUserID.Get() + g_strSVCID.Get() + g_strAgentNm.Get() + "&";
    text += g_strToken.Get() + "&";
    for (int n : FieldsOf(m_eReq)) {
        text += self->Param(n);
        // REQ_INFO_QUERY sends its parameters without a closing "&"; the other types end each one
        // with it.
        if (m_eReq != REQ_INFO_QUERY) {
            text += "&";
        }
    }
    return text;
}

std::string CRequestProcess::SerializeResult() {
    const std::string code = WorkCodeOf(m_eReq);
    if (!code.empty()) {
        m_strReqWorkGubun = code;
    }
    m_strSendText = PlainText();
    return WrapSendText();
}

bool CRequestProcess::DoParse() {
    m_strResult = m_ReplyInfo.Field(0);
    m_strMessage = m_ReplyInfo.Field(1);
    // On any other code the rows and items stay as Query left them, which is empty.
    if (m_strResult != "0000") {
        return false;
    }
    const std::string& code = m_strReqWorkGubun;
    if (IsSingleRowCode(code)) {
        // A reply without field 2 has no row; an empty field 2 is one empty value.
        if (m_ReplyInfo.FieldCount() > 2) {
            CMyFormat::Explode(m_vtReplyItems, "^", m_ReplyInfo.Field(2), true);
        }
        return true;
    }
    if (IsListCode(code)) {
        // Fields 0 and 1 are the result code and the message.
        for (size_t i = 2; i < m_ReplyInfo.FieldCount(); ++i) {
            const std::string& field = m_ReplyInfo.m_vtItems[i];
            if (field.find('^') == std::string::npos) {
                continue;  // a row has at least two columns
            }
            std::vector<std::string> row;
            CMyFormat::Explode(row, "^", field, true);
            // Rows are appended, so the list must be emptied before each parse, as Query does.
            m_vtReplyRows.push_back(std::move(row));
        }
        return true;
    }
    if (code == "1013") {
        // Replaces a parameter that the lists for "1013", "1014" and "1015" send, so a later
        // request from the same object carries the new value.
        m_strParam16 = m_ReplyInfo.Field(2);
        return true;
    }
    if (code == "1016") {
        m_strParam17 = m_ReplyInfo.Field(2);
        return true;
    }
    // A code with no known reply layout gives false even when the server answered "0000".
    return false;
}

namespace {

using BusyClock = std::chrono::steady_clock;

// The busy flag's waiters sleep on g_busyCv until the flag is free and the spacing after the
// last exchange has passed, or until they give up.
std::mutex g_busyMutex;
std::condition_variable g_busyCv;
BusyClock::time_point g_lastExchangeEnd{};  // guarded by g_busyMutex

}  // namespace

bool CRequestProcess::WaitSocketProcessing(const std::string& workCode) {
    CTimeLimits& limits = TimeLimits();
    // At least 1, because the log line below divides by it.
    const int waitMs = std::max(1, limits.nBusyWaitSleepMs.load());
    const auto start = BusyClock::now();
    // The limit is the product of both settings: 100 ms and 50 tries give 5 seconds. The product
    // is taken in long long, so large settings do not overflow an int.
    const auto giveUp = start + std::chrono::milliseconds(static_cast<long long>(waitMs) *
                                                          limits.nBusyWaitTries.load());
    std::unique_lock<std::mutex> lock(g_busyMutex);
    while (true) {
        const auto now = BusyClock::now();
        // The server sees exchanges at least this far apart, as it always has.
        const auto spaced =
            g_lastExchangeEnd + std::chrono::milliseconds(limits.nBusyReleaseSleepMs.load());
        // Set again on each pass, because a failed compare_exchange_strong overwrites it with the
        // value found.
        bool expected = false;
        // The spacing is tested first, so the flag is not claimed before the gap has passed.
        if (now >= spaced && m_bSocketProcessing.compare_exchange_strong(expected, true)) {
            const auto waited =
                std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
            lock.unlock();
            AddLog("CRequestProcess::WaitSocketProcessint wait ok m_strReqWorkGubun(%s) i(%d)",
                   workCode.c_str(), static_cast<int>(waited / waitMs));
            return true;
        }
        // Tested after the attempt to claim, so a flag that is free at the last moment is still
        // taken.
        if (now >= giveUp) {
            break;
        }
        // While the flag is busy, the spacing time may already lie in the past and waiting for it
        // would spin; the thread then sleeps until notified or until it gives up. With the flag
        // free, only the rest of the gap is slept.
        g_busyCv.wait_until(lock, m_bSocketProcessing ? giveUp : std::min(giveUp, spaced));
    }
    // After the time limit the flag is set all the same and the caller goes ahead, so
    // FinishSocketProcessing is due whichever value is returned.
    m_bSocketProcessing = true;
    lock.unlock();
    AddLog("CRequestProcess::WaitSocketProcessint wait timeout m_strReqWorkGubun(%s)",
           workCode.c_str());
    return false;
}

void CRequestProcess::FinishSocketProcessing(const std::string& workCode) {
    // The caller has its reply now; the spacing is kept by the next waiter, which starts no
    // earlier than nBusyReleaseSleepMs after this moment.
    {
        // The end time and the flag change together under the lock. A waiter therefore sees both
        // or neither, and cannot miss the notification between its test and its sleep.
        std::lock_guard<std::mutex> lock(g_busyMutex);
        g_lastExchangeEnd = BusyClock::now();
        m_bSocketProcessing = false;
    }
    // Wakes all waiters; one claims the flag once the gap has passed and the others go back to
    // sleep.
    g_busyCv.notify_all();
    AddLog("CRequestProcess::FinishSocketProcessing m_strReqWorkGubun(%s)", workCode.c_str());
}

bool CRequestProcess::Query() {
    const std::string code = WorkCodeOf(m_eReq);
    if (!code.empty()) {
        m_strReqWorkGubun = code;
    }
    // Emptied before the exchange, so a failed request does not show the rows of an earlier one.
    m_vtReplyItems.clear();
    m_vtReplyRows.clear();
    WaitSocketProcessing(m_strReqWorkGubun);
    const std::string workCode = m_strReqWorkGubun;
    try {
        // Runs after the wait, so the request carries the token as it stands when its turn comes.
        SerializeResult();
    } catch (const CAESException&) {
        AddLog("CRequestProcess::Query.SendAndRecv exception m_strReqWorkGubun(%s)",
               workCode.c_str());
        // Each return after WaitSocketProcessing must release the flag, or the next request would
        // wait out its full time limit.
        FinishSocketProcessing(workCode);
        return false;
    }
    AddLog("CRequestProcess::Query.SendAndRecv m_strReqWorkGubun(%s)", workCode.c_str());
    std::string plain;
    int recvLen = 0;
    if (!ExchangeAndDecrypt(&plain, &recvLen)) {
        // A refusal means a reply did arrive but could not be read; kNone means the exchange
        // itself failed.
        if (m_eRefusal != EReplyRefusal::kNone) {
            AddLog("CRequestProcess::Query.SendAndRecv true m_strReqWorkGubun(%s) szRecv.len(%d)",
                   workCode.c_str(), recvLen);
            AddLog("CRequestProcess::Query.SendAndRecv exception m_strReqWorkGubun(%s)",
                   workCode.c_str());
        } else {
            AddLog("CRequestProcess::Query.SendAndRecv false m_strReqWorkGubun(%s) szRecv.len(%d)",
                   workCode.c_str(), recvLen);
        }
        FinishSocketProcessing(workCode);
        return false;
    }
    AddLog("CRequestProcess::Query.SendAndRecv true m_strReqWorkGubun(%s) szRecv.len(%d)",
           workCode.c_str(), recvLen);
    AddLog("CRequestProcess::Query.SendAndRecv Decrypt Ok m_strReqWorkGubun(%s) szRecv.len(%d)",
           workCode.c_str(), recvLen);
    m_ReplyInfo.DoParse(plain);
    // The result is not passed on: true from Query means that a reply was read, and m_strResult
    // tells whether the server accepted the request.
    DoParse();
    AddLog("CRequestProcess::Query.SendAndRecv DoParse Ok m_strReqWorkGubun(%s) szRecv.len(%d)",
           workCode.c_str(), recvLen);
    FinishSocketProcessing(workCode);
    return true;
}
