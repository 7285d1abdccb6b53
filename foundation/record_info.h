// The record information text: the "__"-joined description of one call that the host keeps
// during the call and hands back at its end, that the call end stores in a file and that the
// recording sweep reads to pair the call with its recording. Its whole text later becomes the
// base name of every uploaded file of the call, so no item may carry a path.
//
// Items (13): 0 upload server address, 1 user ID, 2 service ID, 3 agent name (URL-encoded),
// 4 "OUT" or "IN", 5 call ID, 6 the phone's own number, 7 customer number, 8 call date
// YYYYMMDD, 9 call time HHMMSS, 10 customer record key ("0" when none; empty for inbound),
// 11 "0", 12 "0".
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/my_time.h"

namespace kavro::calls {

inline constexpr char kRecordItemSeparator[] = "__";
inline constexpr size_t kRecordItemCount = 13;
// Fewer items than this leave the sweep without the customer number.
inline constexpr size_t kRecordMinItems = 8;
// Index of the items the sweep and the call end read.
inline constexpr size_t kItemServer = 0;
inline constexpr size_t kItemDirection = 4;
inline constexpr size_t kItemCallId = 5;
inline constexpr size_t kItemCustomer = 7;

// What every record information text of this login and phone shares.
struct RecordIdentity {
    std::string uploadServer;  // g_strFTPServerIP
    std::string userId;        // g_strUserID
    std::string serviceId;     // g_strSVCID
    std::string agentName;     // g_strAgentNm as typed; URL-encoded into the text
    std::string ownNumber;     // g_strPhoneNumber
};

// The identity from the session and host globals (any thread).
RecordIdentity CurrentRecordIdentity();

// Items 8 and 9: the first 8 and the next 6 characters of the call ID. An ID of fewer than 14
// characters (empty included) carries no whole date and time, so both come from now instead;
// nothing past the end of the ID is read.
struct CallStamp {
    std::string date;  // YYYYMMDD
    std::string time;  // HHMMSS
};
CallStamp CallIdStamp(const std::string& callId, CMyTime now);

// One item made safe to stand in a file name and between separators. A "/" or "\" (which would
// lead a remote or local path into another folder), a dot next to another dot (".."), a line
// break or a zero byte are percent-encoded ("%2F", "%5C", "%2E", "%0A", "%0D", "%00"), and so is
// an "_" that would run into the separator (followed by "_", or last in the item), since the
// items would otherwise shift when the text is split again. Other texts come back unchanged.
// *changed (when not null) tells whether anything was encoded.
std::string PathSafeItem(const std::string& item, bool* changed = nullptr);

// The outbound text: identity, "OUT", the server's call ID, the customer number in record form,
// the stamp of CallIdStamp, the record key ("0" when empty), "0", "0". *encodedItems (when not
// null) counts the items PathSafeItem had to change.
std::string BuildOutboundRecordInfo(const RecordIdentity& identity, const std::string& callId,
                                    const std::string& recordNumber, const std::string& selectKey,
                                    CMyTime now, size_t* encodedItems = nullptr);

// The inbound text: identity, "IN", the console's call ID, the caller's number (already in its
// record form, see InboundRecordNumber), the stamp of the call ID, an empty key, "0", "0".
std::string BuildInboundRecordInfo(const RecordIdentity& identity, const std::string& callId,
                                   const std::string& callerNumber, CMyTime now,
                                   size_t* encodedItems = nullptr);

// The same text with every item passed through PathSafeItem (split without trimming, so a safe
// text comes back byte for byte).
std::string PathSafeRecordText(const std::string& text, size_t* encodedItems = nullptr);

// True when the text holds nothing that could lead a path out of its folder: no "/", "\", "..",
// line break or zero byte.
bool IsPathSafeRecordText(const std::string& text);

// The customer number of a call end, for its log line: item 7 of the text when recording is on
// (empty when the text has fewer items), else the whole text; either way without its two-number
// decoration (SubtractInboundPrefix).
std::string CallEndNumber(const std::string& text, bool recordOn, const std::string& simOperator);

// A record line split into its items (at every "__", blanks around each item trimmed). Items
// that are not there read as empty texts; nothing is read beyond the items present.
class RecordLine {
  public:
    explicit RecordLine(const std::string& line);

    const std::string& Text() const { return m_text; }
    size_t Size() const { return m_items.size(); }
    // At least kRecordMinItems items: the sweep can use the line.
    bool Usable() const { return m_items.size() >= kRecordMinItems; }
    const std::string& Item(size_t index) const;
    bool IsOutbound() const { return Item(kItemDirection) == "OUT"; }

  private:
    std::string m_text;
    std::vector<std::string> m_items;
};

}  // namespace kavro::calls
