// The inbound call: the ringing phone's number (SendIncomingNumber), the screens prepared for the
// caller (SetInboundAction, now or on the return to the foreground), the answer
// (SendInboundOffhook) with the console's own call ID and the record information text for the
// host, and the registration of the call with the server (SetInboundCallStatistic).
#include <mutex>
#include <string>

#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/call_numbers.h"
#include "foundation/host_config.h"
#include "foundation/inbound_call_id.h"
#include "foundation/record_info.h"
#include "foundation/session_globals.h"
#include "ui/deferred_actions.h"
#include "ui/host_port.h"
#include "ui/scene_operations.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"
#include "workflow/work_exchange.h"
#include "workflow/worker_threads.h"

using kavro::ui::CSceneOperations;

namespace {

constexpr char kInboundCallType[] = "6";

// The posted half of SendIncomingNumber: the pending last action, taken out of its slot under
// g_FuncMutex and run without it (the action itself parks and posts screen steps).
void RunPendingLastAction() {
    DeferredAction action;
    {
        std::lock_guard<std::mutex> lock(g_FuncMutex);
        action = std::move(g_pLastFunction);
        g_pLastFunction = nullptr;
    }
    if (action) {
        action();
    }
}

}  // namespace

namespace kavro::workflow {

void SendIncomingNumber(const std::string& number) {
    if (!g_bInbound.load()) {
        return;
    }
    CMyTime start;
    start.AddSecond(-1);
    g_InCallTime.Set(start);
    CSceneOperations* scene = kavro::ui::MainScene();
    if (scene == nullptr) {
        AddLog("SendIncomingNumber (%s) without a scene, ignored", number.c_str());
        return;
    }
    scene->Session().m_strCallingNumber.Set(number);
    ForgetHandledCallEnd();
    AddLog("SendIncomingNumber (%s)", number.c_str());
    // A newer call replaces a caller screen still waiting for the foreground.
    kavro::ui::ParkDeferred(g_pLastFunction, [] {
        if (CSceneOperations* s = kavro::ui::MainScene()) {
            SetInboundAction(*s);
        }
    });
    if (!g_bBackground.load()) {
        kavro::engine::PerformInUiThread(&RunPendingLastAction);
    }
}

void SetInboundAction(CSceneOperations& scene) {
    g_bIsCalling = true;
    scene.CloseSideMenu();
    g_strStateIcon.Set("Textures/Img_Calling.png");
    g_strNowState.Set("Inbound");
    scene.ClearScreen(false);
    std::string number = scene.Session().m_strCallingNumber.Get();
    if (number.empty()) {
        return;  // a hidden number: no information query
    }
    kavro::calls::SubtractPrefixFull(number, g_strSimOperator.Get());
    scene.ShowInformationQueryFor(number);
    QueryInformationQuery(scene, number);
}

void SendInboundOffhook() {
    CSceneOperations* scene = kavro::ui::MainScene();
    if (scene == nullptr) {
        AddLog("SendInboundOffhook without a scene, ignored");
        return;
    }
    kavro::ui::CSessionState& session = scene->Session();
    if (!g_bInbound.load()) {
        // The end of this call is not ours to handle.
        session.m_bSkipDisconnect = true;
        return;
    }
    AddLog("SendInboundOffhook");
    session.m_tmLastCall.SetNow();
    const std::string callId = kavro::calls::MakeInboundCallId();
    scene->SetCallID(callId);
    const std::string caller =
        kavro::calls::InboundRecordNumber(session.m_strCallingNumber.Get(), g_strSimOperator.Get());
    std::string text = caller;
    if (g_strUseRecord.Get() == "1") {
        text = kavro::calls::BuildInboundRecordInfo(kavro::calls::CurrentRecordIdentity(), callId,
                                                    caller, CMyTime());
    }
    kavro::foundation::CallIfSet(kavro::ui::HostPort().Get()->SendInboundFile, text);
    SetInboundCallStatistic(*scene);
}

void SetInboundCallStatistic(CSceneOperations& scene) {
    kavro::ui::CSessionState& session = scene.Session();
    AddLog("SetInboundCallStatistic");
    session.m_strCallType.Set(kInboundCallType);
    const std::string callId = scene.GetCallID();
    const std::string number = session.m_strCallingNumber.Get();
    const int seconds = session.m_tmLastCall.SecondsUntilNow();
    StartWorker([&scene, callId, number, seconds] {
        // Fire and forget: the outcome shows only in the request's log lines.
        RunWork(scene.Session().work, CRequestProcess::REQ_CALL_START, [&](CRequestProcess& w) {
            w.m_strParam16 = callId;
            w.m_strParam6 = number;
            w.m_strParam15 = std::string(kInboundCallType);
            w.m_strParam19 = std::to_string(seconds);
        });
    });
}

}  // namespace kavro::workflow
