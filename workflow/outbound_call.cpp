// The outbound call: the call button's dial or hang-up (CallAction), the make-call worker that
// asks the server for a call ID ("1013") and hands the phone the number to dial, and in
// automatic calling the contact lookup and the no-answer watcher of the ringing call.
#include <string>

#include "engine/debug_log.h"
#include "foundation/app_log.h"
#include "foundation/call_numbers.h"
#include "foundation/host_config.h"
#include "foundation/my_format.h"
#include "foundation/record_info.h"
#include "foundation/session_globals.h"
#include "host/contact_lookup.h"
#include "ui/host_port.h"
#include "ui/scene_operations.h"
#include "workflow/calls.h"
#include "workflow/no_answer_watcher.h"
#include "workflow/work_exchange.h"
#include "workflow/worker_threads.h"

using kavro::ui::CSceneOperations;

namespace {

constexpr const char* kCallIdFailed =
    "CALLID 조회 실패\n연결 시간이 초과되었습니다. 다시 시도해 주세요.";

// Everything the worker needs, copied where the call starts.
struct COutboundCall {
    std::string number;     // digits of the customer panel's number
    std::string type{"8"};  // an outbound call
    int secondsSinceLastCall = 0;
    bool autoCall = false;  // g_bIsAutoCall with a preview customer and title
    bool twoNumber = false;
    std::string simOperator;
};

void DropCurrentCall(CSceneOperations& scene) {
    kavro::foundation::CallIfSet(kavro::ui::HostPort().Get()->DropCall,
                                 scene.Session().m_strCallingNumber.Get());
}

// Automatic calling: the name the recorder will use, then the watcher of the ringing call.
void WatchForAnswer(const std::string& recordNumber, const COutboundCall& call) {
    const std::string lookup =
        kavro::calls::LookupForm(recordNumber, call.twoNumber, call.simOperator);
    g_strOriginalSendNum.Set(recordNumber);
    bool answered = false;
    const auto port = kavro::ui::HostPort().Get();
    std::function<void(const std::string&)> ask;
    if (port->FindTelNum) {
        ask = port->FindTelNum;
    }
    const std::string name = kavro::host::FindContactName(
        lookup, kavro::workflow::kCallContactLookupWait, &answered, ask);
    if (!answered) {
        AddLog("Outbound MakeCall contact lookup unanswered after %lld ms, watching by number",
               static_cast<long long>(kavro::workflow::kCallContactLookupWait.count()));
    }
    kavro::workflow::NoAnswerWatch watch;
    watch.recordDir = g_strAutoRecordDir.Get();
    watch.deviceCompany = g_strDeviceCompany.Get();
    watch.twoNumber = call.twoNumber;
    watch.recordNumber = recordNumber;
    watch.contactName = name;
    watch.limitSeconds = g_nNoAnswerTimeLimit.load();
    g_bIsNowAutoCall = true;
    g_bAutoCallDisconnectThread = true;
    kavro::workflow::NoAnswerWatcher::Callbacks callbacks;
    callbacks.answered = [] { g_bIsNowAutoCall = false; };
    // The watcher's thread may outlive this worker: it captures the number, not the scene.
    callbacks.hangUp = [number = call.number] {
        g_bAutoCallDisconnectThread = false;
        g_strNowState.Set("전화 끊는 중");
        kavro::foundation::CallIfSet(kavro::ui::HostPort().Get()->DropCall, number);
    };
    kavro::workflow::StartNoAnswerWatch(std::move(watch), std::move(callbacks));
}

void RunMakeCall(CSceneOperations& scene, const COutboundCall& call) {
    kavro::ui::CSessionState& session = scene.Session();
    AddLog("Outbound MakeCall ID");
    const kavro::workflow::CWorkReply reply = kavro::workflow::RunWork(
        session.work, CRequestProcess::REQ_CALL_START, [&call](CRequestProcess& w) {
            w.m_strParam16.clear();
            w.m_strParam6 = call.number;
            w.m_strParam15 = call.type;
            w.m_strParam19 = std::to_string(call.secondsSinceLastCall);
        });
    if (!reply.bExchanged) {
        AddLog("Outbound MakeCall (Connect error)");
        session.m_tmLastCall.SetNow();
        kavro::workflow::ShowWaitingState();
        // No call is placed: an automatic run ends here.
        session.m_bNextAfterResult = false;
        kavro::workflow::EndAutomaticCalling();
        scene.CallbackMsg(kCallIdFailed);
        return;
    }
    session.m_tmLastCall.SetNow();
    if (reply.strResult != "0000") {
        AddLog("Outbound MakeCall error(%s)", reply.strResult.c_str());
        session.m_bNextAfterResult = false;
        kavro::workflow::EndAutomaticCalling();
        scene.CallbackMsg(reply.strResult);
        kavro::workflow::ShowWaitingState();
        return;
    }
    const std::string callId = reply.strCallId;
    if (callId.size() < 8) {
        // The record information text then takes its date and time from now.
        AddLog("Outbound MakeCall short call ID(%s)", callId.c_str());
    }
    scene.SetCallID(callId);
    g_CallTime.SetNow();
    const std::string record =
        kavro::calls::RecordForm(call.number, call.twoNumber, call.simOperator);
    const std::string dial = kavro::calls::DialForm(call.number, call.twoNumber, call.simOperator);

    if (call.autoCall) {
        WatchForAnswer(record, call);
    }

    kavro::workflow::ForgetHandledCallEnd();
    const auto port = kavro::ui::HostPort().Get();
    if (!port->SendCall) {
        AddLog("Outbound MakeCall no phone in this build");
        return;
    }
    if (g_strUseRecord.Get() == "1") {
        const std::string text = kavro::calls::BuildOutboundRecordInfo(
            kavro::calls::CurrentRecordIdentity(), callId, record, scene.GetSelectKey(), CMyTime());
        kavro::engine::DebugLog("PDS_CRM_TYPE_MAKE_CALL (%s)", dial.c_str());
        port->SendCall(text, dial);
    } else {
        port->SendCall(record, dial);
    }
}

}  // namespace

namespace kavro::workflow {

void CallAction(CSceneOperations& scene) {
    kavro::ui::CSessionState& session = scene.Session();
    if (!g_bIsCalling.load()) {
        AddLog("Press disconnect");
        // The hang-up ends an automatic run (the button cleared its flags).
        StopNoAnswerWatch();
        const auto port = kavro::ui::HostPort().Get();
        if (port->IsIdle && port->IsIdle()) {
            // No call on the phone (the run was between two calls): no end will come.
            AddLog("Press disconnect, no call on the phone");
            ShowWaitingState();
            return;
        }
        g_strNowState.Set("전화 끊는 중");
        DropCurrentCall(scene);
        return;
    }
    AddLog("Press send call");
    const auto port = kavro::ui::HostPort().Get();
    if (!port->IsIdle || !port->IsIdle()) {
        g_bIsCalling = false;
        AddLog("Not Idle");
        PostCallMessage("통화중에는 전화를 걸 수 없습니다.");
        return;
    }
    const std::string number = GetOnlyNumber(scene.GetCallInfoText(0));
    if (number.empty()) {
        // Nothing is dialled, so no call is in progress either.
        g_bIsCalling = false;
        AddLog("Empty call number");
        PostCallMessage("전화번호가 입력되지 않았습니다.");
        return;
    }
    session.m_strCallingNumber.Set(number);
    g_strStateIcon.Set("Textures/Img_Calling.png");
    g_strNowState.Set("Preview");

    COutboundCall call;
    session.m_strCallType.Set(call.type);
    call.number = number;
    call.secondsSinceLastCall = session.m_tmLastCall.SecondsUntilNow();
    call.autoCall =
        g_bIsAutoCall.load() && !scene.GetPreviewKey().empty() && !scene.GetPreviewTitle().empty();
    call.twoNumber = g_bIsTwoNumber.load();
    call.simOperator = g_strSimOperator.Get();
    StartWorker([&scene, call = std::move(call)] { RunMakeCall(scene, call); });
}

}  // namespace kavro::workflow
