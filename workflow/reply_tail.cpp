#include "workflow/reply_tail.h"

#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "ui/list_kind.h"

using kavro::protocol::CWorkReply;

namespace kavro::workflow {

namespace {

struct CListText {
    int kind;
    const char* text;
};

// The failed-exchange texts of the customer lists, by list kind.
const CListText kListFailedTexts[] = {
    {kavro::ui::kPreviewList,
     "(프리뷰 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요."},
    {kavro::ui::kReservationList,
     "(통화예약 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요."},
    {kavro::ui::kProspectList,
     "(가망고객 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요."},
    {kavro::ui::kRecallList,
     "(재통화 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요."},
    {kavro::ui::kCompletedList,
     "(통화완료 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요."},
};

}  // namespace

std::string FailedText(const std::string& what) {
    return what + kTimeoutLine;
}

ReplyVerdict JudgeReply(kavro::ui::CMessageView& messages, const CWorkReply& reply,
                        const CReplyTail& tail) {
    KAVRO_CHECK_UI_THREAD();
    if (!reply.bExchanged) {
        if (tail.connectLog != nullptr) {
            AddLog(tail.connectLog, reply.strError.c_str());
        }
        messages.CallbackMsg(tail.failedText);
        return ReplyVerdict::kFailed;
    }
    if (tail.exchangedLog != nullptr) {
        AddLogText(tail.exchangedLog);
    }
    if (reply.strResult != "0000") {
        if (tail.refusedLog != nullptr) {
            AddLog(tail.refusedLog, reply.strResult.c_str());
        }
        messages.CallbackMsg(reply.strResult);
        return ReplyVerdict::kRefused;
    }
    return ReplyVerdict::kAccepted;
}

const char* ListFailedText(int kind) {
    for (const CListText& entry : kListFailedTexts) {
        if (entry.kind == kind) {
            return entry.text;
        }
    }
    return "";
}

}  // namespace kavro::workflow
