// The failure tail that every request's reply shares, and the Korean texts of a failed
// exchange.
//
// A reply is either not exchanged at all (the connection or the decryption failed: the agent
// sees what failed, followed by the time-out line), refused by the server (the agent sees the
// result code's message), or accepted ("0000"). JudgeReply says which, logging and showing the
// failures the way each request names them, so that a workflow goes on only with an accepted
// reply.
//
// Threads: UI thread (it shows the message).
#pragma once

#include <string>

#include "protocol/work_exchange.h"
#include "ui/views/message_view.h"

namespace kavro::workflow {

// The line every failed exchange's message ends with.
inline constexpr const char* kTimeoutLine = "\n연결 시간이 초과되었습니다. 다시 시도해 주세요.";
// "<what failed>" followed by the time-out line.
std::string FailedText(const std::string& what);

// How one request names its failures.
struct CReplyTail {
    // Logged when the exchange failed; a "%s" in it takes the transport's error text.
    const char* connectLog = nullptr;
    // Shown when the exchange failed (CallbackMsg).
    std::string failedText;
    // Logged with the result code when the server refused (nullptr: not logged).
    const char* refusedLog = nullptr;
    // Logged when the exchange went through, before its result is looked at (nullptr: not).
    const char* exchangedLog = nullptr;
};

enum class ReplyVerdict { kAccepted, kFailed, kRefused };

ReplyVerdict JudgeReply(kavro::ui::CMessageView& messages, const kavro::protocol::CWorkReply& reply,
                        const CReplyTail& tail);

// The text of a failed exchange of the customer list of kind ("" for no list).
const char* ListFailedText(int kind);

}  // namespace kavro::workflow
