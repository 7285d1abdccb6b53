// The call history of one customer (QueryCallHistory), and, in automatic calling and after a
// quick result, the hand-over to the outbound call.
#include <chrono>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "ui/scene_operations.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"
#include "workflow/ui_steps.h"
#include "workflow/work_exchange.h"
#include "workflow/worker_threads.h"
#include "workflow/workflow_seams.h"

namespace {

using kavro::ui::CSceneOperations;

bool NextCallWanted(CSceneOperations& scene) {
    return scene.Session().m_bNextAfterResult.load() || g_bIsNowAutoCall.load();
}

// The customer of the chain is ready: dial it (after a pause in automatic calling).
void ContinueToCall(CSceneOperations& scene) {
    if (!NextCallWanted(scene)) {
        return;
    }
    scene.Session().m_bNextAfterResult = false;
    const auto seams = kavro::workflow::WorkflowSeams().Get();
    if (!seams->CallAction) {
        AddLog("QueryCallHistory no outbound call in this build, nothing is dialled");
        return;
    }
    g_bIsCalling = true;
    if (g_bIsNowAutoCall.load()) {
        std::this_thread::sleep_for(
            std::chrono::milliseconds(kavro::workflow::AutoCallPauseMs().load()));
        // The agent may end the run during the pause (the call button clears both flags):
        // then nothing is dialled, and there is no call to hang up either.
        if (!g_bIsNowAutoCall.load() || !g_bIsCalling.load()) {
            AddLog("QueryCallHistory automatic calling ended during the pause");
            g_bIsCalling = false;
            return;
        }
    }
    seams->CallAction(scene);
}

void RunHistoryWorker(CSceneOperations& scene, const std::string& key) {
    kavro::workflow::CWorkReply reply =
        kavro::workflow::RunWork(scene.Session().work, CRequestProcess::REQ_CALL_HISTORY,
                                 [&key](CRequestProcess& w) { w.m_strParam1 = key; });
    if (!reply.bExchanged) {
        scene.Session().m_bNextAfterResult = false;
        // No call follows a history that never came: automatic calling ends here as well.
        kavro::workflow::EndAutomaticCalling();
        AddLog("QueryCallHistory error (Connect error)");
        scene.CallbackMsg(
            "(통화이력 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요.");
        AddLog("QueryCallHistory thread end");
        return;
    }
    if (reply.strResult == "0000") {
        kavro::workflow::SampleAddLobbyListData(scene, reply.vtRows);
        ContinueToCall(scene);
        AddLog("QueryCallHistory thread end");
        return;
    }
    if (reply.strResult == "9907") {
        // No history: nothing to show, and no last results of an earlier customer remain.
        AddLog("QueryCallHistory RES_ERROR_DATA_NOT_FOUND");
        scene.SetLobbyResult({}, "", "");
        ContinueToCall(scene);
        AddLog("QueryCallHistory thread end (RES_ERROR_DATA_NOT_FOUND)");
        return;
    }
    AddLog("QueryCallHistory error (%s)", reply.strResult.c_str());
    if (NextCallWanted(scene)) {
        scene.Session().m_bNextAfterResult = false;
        g_bIsNowAutoCall = false;
    }
    scene.CallbackMsg(reply.strResult);
    AddLog("QueryCallHistory thread end");
}

}  // namespace

namespace kavro::workflow {

void QueryCallHistory(CSceneOperations& scene, const std::string& key) {
    // The list is emptied on the UI thread before the rows arrive (or on the return to the
    // foreground, before the parked rows are drawn).
    ShowOnUiThread(g_pScrollFunction, [](CSceneOperations& s) { s.EmptyCallHistory(); });
    AddLog("QueryCallHistory start");
    StartWorker([&scene, key] { RunHistoryWorker(scene, key); });
}

}  // namespace kavro::workflow
