/*
 * Builds the joined text of a call and takes it apart again. Both builders start from SharedHead,
 * append six items of their own and pass the list to Join, which encodes each item before it sets
 * the separators. Encoding has to come first, because a separator inside an item would shift the
 * items after it when RecordLine splits the text.
 */
#include "foundation/record_info.h"

#include <cstdio>

#include "foundation/call_numbers.h"
#include "foundation/host_config.h"
#include "foundation/my_format.h"
#include "foundation/session_globals.h"

namespace kavro::calls {

namespace {

constexpr size_t kDateLength = 8;
constexpr size_t kTimeLength = 6;

void AppendEncoded(std::string& out, unsigned char c) {
    // Three characters and the terminating zero fill the buffer exactly: "/" becomes "%2F".
    char buf[4];
    std::snprintf(buf, sizeof buf, "%%%02X", c);
    out += buf;
}

std::string Join(const std::vector<std::string>& items, size_t* encodedItems) {
    std::string text;
    size_t encoded = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        bool changed = false;
        if (i != 0) {
            // Added outside PathSafeItem, which would otherwise encode the separator's own
            // underscores.
            text += kRecordItemSeparator;
        }
        text += PathSafeItem(items[i], &changed);
        encoded += changed ? 1 : 0;
    }
    if (encodedItems != nullptr) {
        *encodedItems = encoded;
    }
    return text;
}

std::vector<std::string> SharedHead(const RecordIdentity& identity, const char* direction,
                                    const std::string& callId) {
    // The position in this list is the item's index, so the direction must stay at 4 and the call
    // ID at 5, where kItemDirection and kItemCallId look for them.
    return {identity.uploadServer,
            identity.userId,
            identity.serviceId,
            CMyFormat::URLEncode(identity.agentName),
            direction,
            callId,
            identity.ownNumber};
}

}  // namespace

RecordIdentity CurrentRecordIdentity() {
    // Filled by position: the order must follow the members of RecordIdentity.
    return {g_strFTPServerIP.Get(), g_strUserID.Get(), g_strSVCID.Get(), g_strAgentNm.Get(),
            g_strPhoneNumber.Get()};
}

CallStamp CallIdStamp(const std::string& callId, CMyTime now) {
    // Only the length is tested, not the digits. "2024030514253077" gives the date "20240305" and
    // the time "142530"; the rest is ignored.
    if (callId.size() >= kDateLength + kTimeLength) {
        return {callId.substr(0, kDateLength), callId.substr(kDateLength, kTimeLength)};
    }
    CallStamp stamp;
    stamp.date = now.GetDateSeqYMD();
    stamp.time = now.GetTimeSeqHMS();
    return stamp;
}

std::string PathSafeItem(const std::string& item, bool* changed) {
    std::string out;
    out.reserve(item.size());
    bool any = false;
    for (size_t i = 0; i < item.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(item[i]);
        // Neighbours are looked up in the input, not in the output, so both dots of "a..b" are
        // encoded: "a%2E%2Eb".
        const bool nextSame = i + 1 < item.size() && item[i + 1] == item[i];
        const bool prevSame = i > 0 && item[i - 1] == item[i];
        bool encode = false;
        switch (c) {
            case '/':
            case '\\':
            case '\r':
            case '\n':
            case '\0':
                encode = true;
                break;
            case '.':
                encode = nextSame || prevSame;
                break;
            case '_':
                // In "a__b" the first underscore is encoded and the second, followed by "b",
                // stays: "a%5F_b". A final one is encoded because the separator may follow it, so
                // "a_" becomes "a%5F".
                encode = nextSame || i + 1 == item.size();
                break;
            default:
                break;
        }
        if (encode) {
            AppendEncoded(out, c);
            any = true;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    if (changed != nullptr) {
        *changed = any;
    }
    return out;
}

std::string BuildOutboundRecordInfo(const RecordIdentity& identity, const std::string& callId,
                                    const std::string& recordNumber, const std::string& selectKey,
                                    CMyTime now, size_t* encodedItems) {
    std::vector<std::string> items = SharedHead(identity, "OUT", callId);
    const CallStamp stamp = CallIdStamp(callId, now);
    // These become items 7 to 12. An empty key is written as "0".
    items.insert(items.end(), {recordNumber, stamp.date, stamp.time,
                               selectKey.empty() ? std::string("0") : selectKey, "0", "0"});
    return Join(items, encodedItems);
}

std::string BuildInboundRecordInfo(const RecordIdentity& identity, const std::string& callId,
                                   const std::string& callerNumber, CMyTime now,
                                   size_t* encodedItems) {
    std::vector<std::string> items = SharedHead(identity, "IN", callId);
    const CallStamp stamp = CallIdStamp(callId, now);
    // The empty text holds the place of item 10, so the two zeros keep the same indexes as in an
    // outbound text.
    items.insert(items.end(), {callerNumber, stamp.date, stamp.time, "", "0", "0"});
    return Join(items, encodedItems);
}

std::string PathSafeRecordText(const std::string& text, size_t* encodedItems) {
    std::vector<std::string> items;
    // Items encoded earlier are not encoded twice, because PathSafeItem leaves "%" alone.
    CMyFormat::Explode(items, kRecordItemSeparator, text, false);
    return Join(items, encodedItems);
}

bool IsPathSafeRecordText(const std::string& text) {
    // The explicit length of 5 keeps the zero byte in the search set; without it the string would
    // end before that byte.
    return text.find_first_of(std::string("/\\\r\n\0", 5)) == std::string::npos &&
           text.find("..") == std::string::npos;
}

std::string CallEndNumber(const std::string& text, bool recordOn, const std::string& simOperator) {
    // Item refers into the temporary RecordLine, so the text is copied into number before that
    // object goes away.
    std::string number = recordOn ? RecordLine(text).Item(kItemCustomer) : text;
    SubtractInboundPrefix(number, simOperator);
    return number;
}

RecordLine::RecordLine(const std::string& line) : m_text(line) {
    CMyFormat::Explode(m_items, kRecordItemSeparator, line, true);
}

const std::string& RecordLine::Item(size_t index) const {
    // Gives the returned reference something lasting to point to when the index is past the end.
    static const std::string kEmpty;
    return index < m_items.size() ? m_items[index] : kEmpty;
}

}  // namespace kavro::calls
