// The customer-list query (QueryData): one page of the open list, or, in automatic calling and
// after a quick result, the next customer, who then goes on to the call history and the call.
#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/session_globals.h"
#include "protocol/work_exchange.h"
#include "ui/list_kind.h"
#include "ui/paging.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"
#include "workflow/list_rows.h"
#include "workflow/reply_tail.h"
#include "workflow/ui_steps.h"

namespace {

using kavro::protocol::CWorkReply;
using kavro::ui::CListScreens;

using kavro::protocol::CListPageRequest;

// No next customer will be dialled: the chain and automatic calling end.
void EndAutomaticWork(const char* why) {
    if (kavro::workflow::CCallController* calls = kavro::workflow::CallController()) {
        calls->EndRun(why);
    }
}

// The reply's rows replace those of ListData (UI thread).
void ShowListRows(CListScreens screens, int kind,
                  const std::vector<std::vector<std::string>>& rows) {
    // A reply for a list the agent has left meanwhile would be drawn under another list's
    // columns; the list now open asks for its own rows.
    const int open = screens.Get<kavro::ui::CListsView>().OpenList();
    if (open != kind) {
        AddLog("QueryData reply of list %d dropped: list %d is open", kind, open);
        return;
    }
    kavro::workflow::SampleAddListData(screens, kind, rows);
}

// The failure tail of a list reply; true when the reply may be used.
bool ListReplyUsable(kavro::ui::CMessageView& messages, int kind, const CWorkReply& reply) {
    kavro::workflow::CReplyTail tail;
    tail.connectLog = "QueryData (Connect error) last_error(%s)";
    tail.failedText = kavro::workflow::ListFailedText(kind);
    tail.refusedLog = "QueryData error(%s)";
    tail.exchangedLog = "QueryData - Query(ok)";
    if (kavro::workflow::JudgeReply(messages, reply, tail) !=
        kavro::workflow::ReplyVerdict::kAccepted) {
        EndAutomaticWork("a list query failed or was refused");
        return false;
    }
    return true;
}

// A page's reply on the UI thread.
void CompleteList(CListScreens screens, int kind, CWorkReply reply) {
    if (!ListReplyUsable(screens, kind, reply)) {
        return;
    }
    kavro::workflow::ShowOnUiThread<CListScreens>(
        kavro::ui::CSceneHandle::Current(), g_pScrollFunction,
        [kind, rows = std::move(reply.vtRows)](CListScreens s) { ShowListRows(s, kind, rows); });
}

// The next customer's reply on the UI thread.
void CompleteNextCustomer(kavro::ui::CChainScreens screens, uint64_t token,
                          const CWorkReply& reply) {
    if (!ListReplyUsable(screens, kavro::ui::kPreviewList, reply)) {
        // The quick result's chain is used up with it.
        screens.Get<kavro::ui::CResultView>().SetNextAfterResult(false);
        return;
    }
    if (kavro::workflow::CCallController* calls = kavro::workflow::CallController()) {
        calls->OnNextCustomer(screens, token, reply);
    }
}

CWorkReply ExchangeList(const CListPageRequest& request) {
    AddLog("QueryData - Ready Query() work.m_eReq(%d)", request.nKind);
    return kavro::protocol::ExchangeWork(request);
}

}  // namespace

namespace kavro::workflow {

void QueryData(CListScreens screens, const std::string& title, const std::string& key,
               const std::string& direction) {
    KAVRO_CHECK_UI_THREAD();
    const kavro::ui::CListsView& lists = screens;
    AddLog("QueryData");
    CListPageRequest request;
    request.nKind = lists.OpenList();
    if (ListColumnsNeeded(request.nKind) == 0) {
        AddLog("QueryData no customer list is open (list %d)", request.nKind);
        return;
    }
    request.strTitle = title;
    request.strKey = key;
    request.strDirection = direction;
    // The search texts of the completed calls and of the recalls.
    const kavro::ui::CListFilters filters = lists.ListFilters(request.nKind);
    request.strFrom = filters.strFrom;
    request.strTo = filters.strTo;
    request.strNumber = filters.strNumber;
    for (size_t i = 0; i < 4; ++i) {
        request.strCustomer[i] = filters.strCustomer[i];
    }
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    const int kind = request.nKind;
    if (!kavro::foundation::PostAppTask("list query", [target, request] {
            CWorkReply reply = ExchangeList(request);
            OnUiThread<CListScreens>(target, [kind = request.nKind, reply = std::move(reply)](
                                                 CListScreens s) { CompleteList(s, kind, reply); });
        })) {
        CompleteList(screens, kind, CWorkReply{});
    }
}

void QueryNextCustomer(const std::string& title, uint64_t token) {
    KAVRO_CHECK_UI_THREAD();
    AddLog("QueryData");
    CListPageRequest request;
    request.nKind = kavro::ui::kPreviewList;
    request.strTitle = title;
    request.strDirection = kavro::ui::paging::kOneCustomer;
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    if (!kavro::foundation::PostAppTask("next customer", [target, request, token] {
            CWorkReply reply = ExchangeList(request);
            OnUiThread<kavro::ui::CChainScreens>(
                target, [token, reply = std::move(reply)](kavro::ui::CChainScreens s) {
                    CompleteNextCustomer(s, token, reply);
                });
        })) {
        EndAutomaticWork("the next customer could not be asked for");
    }
}

}  // namespace kavro::workflow
