// The call history of one customer (QueryCallHistory), and, in automatic calling and after a
// quick result, the hand-over of the next customer's history to the call controller.
#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/session_globals.h"
#include "ui/scene_operations.h"
#include "workflow/call_controller.h"
#include "workflow/list_queries.h"
#include "workflow/ui_steps.h"
#include "workflow/work_exchange.h"

namespace {

using kavro::ui::CSceneOperations;

void EndChain(CSceneOperations& scene, uint64_t token, bool bOk, const char* why) {
    kavro::workflow::CCallController* calls = kavro::workflow::CallController();
    if (calls == nullptr) {
        return;
    }
    if (token != 0) {
        calls->OnChainHistory(scene, token, bOk);
    } else if (!bOk) {
        scene.Session().m_bNextAfterResult = false;
        calls->EndRun(why);
    }
}

// The reply on the UI thread; token names the chain that asked (0: the agent did).
void CompleteHistory(CSceneOperations& scene, uint64_t token,
                     const kavro::workflow::CWorkReply& reply) {
    if (!reply.bExchanged) {
        AddLog("QueryCallHistory error (Connect error)");
        // No call follows a history that never came: automatic calling ends here as well.
        EndChain(scene, token, false, "the call history could not be fetched");
        scene.CallbackMsg(
            "(통화이력 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요.");
        AddLog("QueryCallHistory thread end");
        return;
    }
    if (reply.strResult == "0000") {
        kavro::workflow::SampleAddLobbyListData(scene, reply.vtRows);
        EndChain(scene, token, true, "");
        AddLog("QueryCallHistory thread end");
        return;
    }
    if (reply.strResult == "9907") {
        // No history: nothing to show, and no last results of an earlier customer remain.
        AddLog("QueryCallHistory RES_ERROR_DATA_NOT_FOUND");
        scene.SetLobbyResult({}, "", "");
        EndChain(scene, token, true, "");
        AddLog("QueryCallHistory thread end (RES_ERROR_DATA_NOT_FOUND)");
        return;
    }
    AddLog("QueryCallHistory error (%s)", reply.strResult.c_str());
    EndChain(scene, token, false, "the call history was refused");
    scene.CallbackMsg(reply.strResult);
    AddLog("QueryCallHistory thread end");
}

void StartHistory(CSceneOperations& scene, const std::string& key, uint64_t token) {
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    // The list is emptied on the UI thread before the rows arrive (or on the return to the
    // foreground, before the parked rows are drawn).
    kavro::workflow::ShowOnUiThread(target, g_pScrollFunction,
                                    [](CSceneOperations& s) { s.EmptyCallHistory(); });
    AddLog("QueryCallHistory start");
    const bool posted = kavro::foundation::PostAppTask("call history", [target, key, token] {
        kavro::workflow::CWorkReply reply = kavro::workflow::ExchangeWork(
            CRequestProcess::REQ_CALL_HISTORY, [&key](CRequestProcess& w) { w.m_strParam1 = key; });
        kavro::workflow::OnUiThread(target, [token, reply = std::move(reply)](CSceneOperations& s) {
            CompleteHistory(s, token, reply);
        });
    });
    if (!posted) {
        CompleteHistory(scene, token, kavro::workflow::CWorkReply{});
    }
}

}  // namespace

namespace kavro::workflow {

void QueryCallHistory(CSceneOperations& scene, const std::string& key) {
    KAVRO_CHECK_UI_THREAD();
    StartHistory(scene, key, 0);
}

void QueryChainHistory(CSceneOperations& scene, const std::string& key, uint64_t token) {
    KAVRO_CHECK_UI_THREAD();
    StartHistory(scene, key, token);
}

}  // namespace kavro::workflow
