// The customer-list query (QueryData): one page of the open list, or, in automatic calling and
// after a quick result, the next customer, who then goes on to the call history and the call.
#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/session_globals.h"
#include "ui/list_kind.h"
#include "ui/paging.h"
#include "ui/scene_operations.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"
#include "workflow/list_rows.h"
#include "workflow/ui_steps.h"
#include "workflow/work_exchange.h"

namespace {

using kavro::ui::CSceneOperations;
using kavro::workflow::CWorkReply;

// Everything the request sends, copied on the UI thread when the query starts.
struct CListRequest {
    int nKind = 0;
    std::string strTitle;
    std::string strKey;
    std::string strDirection;
    std::string strParam4, strParam5, strParam6, strParam7, strParam8, strParam9, strParam10;
    uint64_t nChainToken = 0;  // the next customer of the run with this token; 0: a list page
};

const char* ConnectErrorText(int kind) {
    switch (kind) {
        case kavro::ui::kPreviewList:
            return "(프리뷰 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요.";
        case kavro::ui::kReservationList:
            return "(통화예약 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 "
                   "주세요.";
        case kavro::ui::kProspectList:
            return "(가망고객 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 "
                   "주세요.";
        case kavro::ui::kRecallList:
            return "(재통화 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요.";
        case kavro::ui::kCompletedList:
            return "(통화완료 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 "
                   "주세요.";
        default:
            return "";
    }
}

// No next customer will be dialled: the quick result is used up and automatic calling ends.
void EndAutomaticWork(CSceneOperations& scene, const char* why) {
    scene.Session().m_bNextAfterResult = false;
    if (kavro::workflow::CCallController* calls = kavro::workflow::CallController()) {
        calls->EndRun(why);
    }
}

// The reply's rows replace those of ListData (UI thread).
void ShowListRows(CSceneOperations& scene, int kind,
                  const std::vector<std::vector<std::string>>& rows) {
    // A reply for a list the agent has left meanwhile would be drawn under another list's
    // columns; the list now open asks for its own rows.
    const int open = scene.Session().m_nListKind.load();
    if (open != kind) {
        AddLog("QueryData reply of list %d dropped: list %d is open", kind, open);
        return;
    }
    kavro::workflow::SampleAddListData(scene, kind, rows);
}

// The reply on the UI thread.
void CompleteList(CSceneOperations& scene, const CListRequest& request, CWorkReply reply) {
    const int kind = request.nKind;
    if (!reply.bExchanged) {
        EndAutomaticWork(scene, "a list query failed");
        AddLog("QueryData (Connect error) last_error(%s)", reply.strError.c_str());
        scene.CallbackMsg(ConnectErrorText(kind));
        return;
    }
    AddLog("QueryData - Query(ok)");
    if (reply.strResult != "0000") {
        EndAutomaticWork(scene, "a list query was refused");
        AddLog("QueryData error(%s)", reply.strResult.c_str());
        scene.CallbackMsg(reply.strResult);
        return;
    }
    if (request.nChainToken != 0) {
        if (kavro::workflow::CCallController* calls = kavro::workflow::CallController()) {
            calls->OnNextCustomer(scene, request.nChainToken, reply);
        }
        return;
    }
    kavro::workflow::ShowOnUiThread(kavro::ui::CSceneHandle::Current(), g_pScrollFunction,
                                    [kind, rows = std::move(reply.vtRows)](CSceneOperations& s) {
                                        ShowListRows(s, kind, rows);
                                    });
}

void RunListWorker(const kavro::ui::CSceneHandle& target, const CListRequest& request) {
    CWorkReply reply = kavro::workflow::ExchangeWork(request.nKind, [&request](CRequestProcess& w) {
        w.m_strParam3 = request.strDirection;
        w.m_strParam2 = request.strTitle;
        w.m_strParam1 = request.strKey;
        w.m_strParam4 = request.strParam4;
        w.m_strParam5 = request.strParam5;
        w.m_strParam6 = request.strParam6;
        w.m_strParam7 = request.strParam7;
        w.m_strParam8 = request.strParam8;
        w.m_strParam9 = request.strParam9;
        w.m_strParam10 = request.strParam10;
        AddLog("QueryData - Ready Query() work.m_eReq(%d)", w.m_eReq);
    });
    kavro::workflow::OnUiThread(target, [request, reply = std::move(reply)](CSceneOperations& s) {
        CompleteList(s, request, reply);
    });
}

void StartList(CSceneOperations& scene, CListRequest request) {
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    if (!kavro::foundation::PostAppTask("list query",
                                        [target, request] { RunListWorker(target, request); })) {
        CompleteList(scene, request, CWorkReply{});
    }
}

}  // namespace

namespace kavro::workflow {

void QueryData(CSceneOperations& scene, const std::string& title, const std::string& key,
               const std::string& direction) {
    KAVRO_CHECK_UI_THREAD();
    const kavro::ui::CSessionState& session = scene.Session();
    AddLog("QueryData");
    CListRequest request;
    request.nKind = session.m_nListKind.load();
    if (ListColumnsNeeded(request.nKind) == 0) {
        AddLog("QueryData no customer list is open (list %d)", request.nKind);
        return;
    }
    request.strTitle = title;
    request.strKey = key;
    request.strDirection = direction;
    // The search texts of the completed calls and of the recalls, which the UI thread owns.
    if (request.nKind == kavro::ui::kCompletedList) {
        request.strParam4 = session.m_strCompletedFrom;
        request.strParam5 = session.m_strCompletedTo;
    } else if (request.nKind == kavro::ui::kRecallList) {
        request.strParam4 = session.m_strRecallFrom;
        request.strParam5 = session.m_strRecallTo;
        request.strParam6 = session.m_strCallNumber;
        request.strParam7 = session.m_strCustomer1;
        request.strParam8 = session.m_strCustomer2;
        request.strParam9 = session.m_strCustomer3;
        request.strParam10 = session.m_strCustomer4;
    }
    StartList(scene, std::move(request));
}

void QueryNextCustomer(CSceneOperations& scene, uint64_t token) {
    KAVRO_CHECK_UI_THREAD();
    AddLog("QueryData");
    CListRequest request;
    request.nKind = kavro::ui::kPreviewList;
    request.strTitle = scene.GetPreviewTitle();
    request.strDirection = kavro::ui::paging::kOneCustomer;
    request.nChainToken = token;
    StartList(scene, std::move(request));
}

}  // namespace kavro::workflow
