// The customer-list query (QueryData): one page of the open list, or, in automatic calling and
// after a quick result, the next customer, who then goes on to the call history and the call.
#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "ui/list_kind.h"
#include "ui/scene_operations.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"
#include "workflow/list_rows.h"
#include "workflow/ui_steps.h"
#include "workflow/work_exchange.h"
#include "workflow/worker_threads.h"

namespace {

using kavro::ui::CSceneOperations;
using kavro::workflow::CWorkReply;

// Everything the request sends, copied on the caller's thread when the query starts.
struct CListRequest {
    int nKind = 0;
    std::string strTitle;
    std::string strKey;
    std::string strDirection;
    std::string strParam4, strParam5, strParam6, strParam7, strParam8, strParam9, strParam10;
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
void EndAutomaticWork(CSceneOperations& scene) {
    scene.Session().m_bNextAfterResult = false;
    if (g_bIsNowAutoCall.load()) {
        kavro::workflow::EndAutomaticCalling();
    }
}

// The first usable row becomes the current customer, whose call history comes next. Runs on the
// worker: automatic calling goes on while the application is in the background, so nothing
// here waits for the UI thread (the result labels follow their models at the next refresh).
void TakeNextCustomer(CSceneOperations& scene, const std::vector<std::vector<std::string>>& rows) {
    const size_t needed = kavro::workflow::ListColumnsNeeded(kavro::ui::kPreviewList);
    const std::vector<std::string>* next = nullptr;
    for (size_t i = 0; i < rows.size() && next == nullptr; ++i) {
        if (rows[i].size() >= needed) {
            next = &rows[i];
        } else {
            AddLog("QueryData skipped row %zu: %zu columns, %zu needed", i, rows[i].size(), needed);
        }
    }
    if (next == nullptr) {
        AddLog("QueryData no next customer in the reply, automatic work ends");
        EndAutomaticWork(scene);
        return;
    }
    const std::vector<std::string>& r = *next;
    scene.ResetResultModels();
    scene.SetSelectKey(r[0]);
    for (size_t i = 0; i < 5; ++i) {
        scene.SetCallInfoText(i, r[i + 1]);
    }
    scene.Session().m_nListKind = kavro::ui::kCallHistory;
    kavro::workflow::QueryCallHistory(scene, r[0]);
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

void RunListWorker(CSceneOperations& scene, const CListRequest& request) {
    const int kind = request.nKind;
    CWorkReply reply =
        kavro::workflow::RunWork(scene.Session().work, kind, [&request](CRequestProcess& w) {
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
    if (!reply.bExchanged) {
        EndAutomaticWork(scene);
        AddLog("QueryData (Connect error) last_error(%s)", reply.strError.c_str());
        scene.CallbackMsg(ConnectErrorText(kind));
        return;
    }
    AddLog("QueryData - Query(ok)");
    if (reply.strResult != "0000") {
        EndAutomaticWork(scene);
        AddLog("QueryData error(%s)", reply.strResult.c_str());
        scene.CallbackMsg(reply.strResult);
        return;
    }
    if (scene.Session().m_bNextAfterResult.load() || g_bIsNowAutoCall.load()) {
        TakeNextCustomer(scene, reply.vtRows);
        return;
    }
    kavro::workflow::ShowOnUiThread(g_pScrollFunction,
                                    [kind, rows = std::move(reply.vtRows)](CSceneOperations& s) {
                                        ShowListRows(s, kind, rows);
                                    });
}

}  // namespace

namespace kavro::workflow {

void QueryData(CSceneOperations& scene, const std::string& title, const std::string& key,
               const std::string& direction) {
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
    // The search texts of the completed calls and of the recalls; these two lists are only
    // queried from the UI thread, which owns the texts.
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
    StartWorker([&scene, request = std::move(request)] { RunListWorker(scene, request); });
}

}  // namespace kavro::workflow
