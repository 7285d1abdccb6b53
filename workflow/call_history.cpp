// The call history of one customer (QueryCallHistory), and, in automatic calling and after a
// quick result, the hand-over of the next customer's history to the call controller.
#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/session_globals.h"
#include "protocol/work_exchange.h"
#include "workflow/call_controller.h"
#include "workflow/list_queries.h"
#include "workflow/reply_tail.h"
#include "workflow/ui_steps.h"

using kavro::protocol::CWorkReply;

namespace {

using kavro::ui::CHistoryScreens;

// What the reply says, after the history (if any) is drawn: true when the customer's history is
// known (rows, or none: "9907").
bool ApplyHistory(CHistoryScreens screens, const kavro::protocol::CWorkReply& reply) {
    kavro::ui::CHistoryView& history = screens;
    kavro::ui::CMessageView& messages = screens;
    if (reply.bExchanged && reply.strResult == "9907") {
        // No history: nothing to show, and no last results of an earlier customer remain.
        AddLog("QueryCallHistory RES_ERROR_DATA_NOT_FOUND");
        history.SetLobbyResult({}, "", "");
        return true;
    }
    kavro::workflow::CReplyTail tail;
    tail.connectLog = "QueryCallHistory error (Connect error)";
    tail.failedText = kavro::workflow::FailedText("(통화이력 불러오기 실패)");
    tail.refusedLog = "QueryCallHistory error (%s)";
    if (kavro::workflow::JudgeReply(messages, reply, tail) !=
        kavro::workflow::ReplyVerdict::kAccepted) {
        return false;
    }
    kavro::workflow::SampleAddLobbyListData(history, reply.vtRows);
    return true;
}

void LogEnd(const kavro::protocol::CWorkReply& reply) {
    AddLog(reply.bExchanged && reply.strResult == "9907"
               ? "QueryCallHistory thread end (RES_ERROR_DATA_NOT_FOUND)"
               : "QueryCallHistory thread end");
}

// The agent's own history query: a failed one ends an automatic run all the same (no call
// follows a history that never came).
void CompleteHistory(CHistoryScreens screens, const kavro::protocol::CWorkReply& reply) {
    if (!ApplyHistory(screens, reply)) {
        if (kavro::workflow::CCallController* calls = kavro::workflow::CallController()) {
            calls->EndRun("the call history could not be fetched");
        }
    }
    LogEnd(reply);
}

// The next customer's history: the chain goes on, or ends.
void CompleteChainHistory(kavro::ui::CChainScreens screens, uint64_t token,
                          const kavro::protocol::CWorkReply& reply) {
    const bool ok = ApplyHistory(screens, reply);
    if (kavro::workflow::CCallController* calls = kavro::workflow::CallController()) {
        calls->OnChainHistory(screens, token, ok);
    }
    LogEnd(reply);
}

kavro::protocol::CWorkReply ExchangeHistory(const std::string& key) {
    return kavro::protocol::ExchangeWork(kavro::protocol::CCallHistoryRequest{key});
}

// The list is emptied on the UI thread before the rows arrive (or on the return to the
// foreground, before the parked rows are drawn).
void EmptyFirst(const kavro::ui::CSceneHandle& target) {
    using CHistoryOnly = kavro::ui::CViews<kavro::ui::CHistoryView>;
    kavro::workflow::ShowOnUiThread<CHistoryOnly>(target, g_pScrollFunction, [](CHistoryOnly s) {
        s.Get<kavro::ui::CHistoryView>().EmptyCallHistory();
    });
    AddLog("QueryCallHistory start");
}

}  // namespace

namespace kavro::workflow {

void QueryCallHistory(CHistoryScreens screens, const std::string& key) {
    KAVRO_CHECK_UI_THREAD();
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    EmptyFirst(target);
    if (!kavro::foundation::PostAppTask("call history", [target, key] {
            CWorkReply reply = ExchangeHistory(key);
            OnUiThread<CHistoryScreens>(target, [reply = std::move(reply)](CHistoryScreens s) {
                CompleteHistory(s, reply);
            });
        })) {
        CompleteHistory(screens, CWorkReply{});
    }
}

void QueryChainHistory(CHistoryScreens screens, const std::string& key, uint64_t token) {
    KAVRO_CHECK_UI_THREAD();
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    EmptyFirst(target);
    if (!kavro::foundation::PostAppTask("call history", [target, key, token] {
            CWorkReply reply = ExchangeHistory(key);
            OnUiThread<kavro::ui::CChainScreens>(
                target, [token, reply = std::move(reply)](kavro::ui::CChainScreens s) {
                    CompleteChainHistory(s, token, reply);
                });
        })) {
        ApplyHistory(screens, CWorkReply{});
        if (CCallController* calls = CallController()) {
            calls->EndRun("the call history could not be asked for");
        }
    }
}

}  // namespace kavro::workflow
