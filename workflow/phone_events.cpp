// The host's telephony events as they arrive on the host's threads: the ringing phone's number
// (SendIncomingNumber), the agent's answer (SendInboundOffhook) and the end of a call
// (DisconnectCall). These edges do only what cannot wait for the UI thread, because the phone's
// own call screen may hold the foreground meanwhile: the start time of an incoming call, the
// record information text the host needs at the answer, and the record information file at the
// end (written at once, so a call's recording is not lost when the program is ended before the
// UI thread runs again). Everything else goes to the call controller as an event.
//
// Their own state (the caller's number between ringing and answer, the skip-once rule of a call
// answered while inbound handling was off, the text of the end handled last) is guarded by one
// mutex of this file.
#include <mutex>
#include <string>

#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/call_numbers.h"
#include "foundation/host_config.h"
#include "foundation/inbound_call_id.h"
#include "foundation/record_info.h"
#include "foundation/record_info_file.h"
#include "foundation/session_globals.h"
#include "host/entry_names.h"
#include "ui/deferred_actions.h"
#include "ui/host_port.h"
#include "ui/scene_views.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"
#include "workflow/ui_steps.h"

namespace kavro::workflow {

namespace {

constexpr const char* kEntry = kavro::host::kDisconnectCallExportName;

struct CPhoneEdges {
    std::mutex mutex;
    std::string strRingingNumber;  // the caller's number as the host gave it; guarded by mutex
    // An incoming call was answered while inbound handling was off: the next call end is its
    // end and is not the console's. Guarded by mutex.
    bool bSkipNextEnd = false;
    // The text of the call end handled last, until a new call starts. A host that reports one
    // end twice sends the same text again; the second report is then ignored instead of writing
    // a second file and sending a second notice. Guarded by mutex.
    bool bEndHandled = false;
    std::string strHandledEnd;
};

CPhoneEdges& Edges() {
    static CPhoneEdges edges;
    return edges;
}

bool IsRepeatedEnd(const std::string& text) {
    CPhoneEdges& edges = Edges();
    std::lock_guard<std::mutex> lock(edges.mutex);
    if (edges.bEndHandled && edges.strHandledEnd == text) {
        return true;
    }
    edges.bEndHandled = true;
    edges.strHandledEnd = text;
    return false;
}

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

void WriteRecordFile(const std::string& text, const CMyTime& end) {
    const kavro::calls::RecordLine line(text);
    const CMyTime start = line.IsOutbound() ? g_CallTime.Get() : g_InCallTime.Get();
    const kavro::calls::RecordFileOutcome outcome =
        kavro::calls::WriteRecordInfoFile(g_strAutoRecordTxtDir.Get(), start, end, text);
    using kavro::calls::RecordFileResult;
    if (outcome.result == RecordFileResult::kWritten) {
        AddLog("Make record text file(%s) callid(%s)", outcome.path.c_str(),
               outcome.content.c_str());
        return;
    }
    if (outcome.result == RecordFileResult::kTooFewItems) {
        AddLog("Make record text file skipped: %zu items, %zu needed", line.Size(),
               kavro::calls::kRecordMinItems);
    } else if (outcome.result == RecordFileResult::kNoDirectory) {
        AddLog("Make record text file skipped: the host gave no AUTO_RECORD_TXT_DIR");
    }
    const std::string number = kavro::calls::CallEndNumber(text, true, g_strSimOperator.Get());
    AddLog("Make record text file error(%s) telnum(%s) callid(%s) result(%d)", outcome.path.c_str(),
           number.c_str(), text.c_str(), outcome.error);
}

}  // namespace

void ForgetHandledCallEnd() {
    CPhoneEdges& edges = Edges();
    std::lock_guard<std::mutex> lock(edges.mutex);
    edges.bEndHandled = false;
    edges.strHandledEnd.clear();
}

void ResetPhoneEvents() {
    CPhoneEdges& edges = Edges();
    std::lock_guard<std::mutex> lock(edges.mutex);
    edges.strRingingNumber.clear();
    edges.bSkipNextEnd = false;
    edges.bEndHandled = false;
    edges.strHandledEnd.clear();
}

void SendIncomingNumber(const std::string& number) {
    if (!g_bInbound.load()) {
        return;
    }
    CMyTime start;
    start.AddSecond(-1);
    g_InCallTime.Set(start);
    {
        CPhoneEdges& edges = Edges();
        std::lock_guard<std::mutex> lock(edges.mutex);
        edges.strRingingNumber = number;
    }
    ForgetHandledCallEnd();
    AddLog("SendIncomingNumber (%s)", number.c_str());
    // The controller hears of the call first: the caller's screen below asks it about the call.
    CCallController::Post("incoming call",
                          [number](CCallController& calls) { calls.OnIncomingNumber(number); });
    // A newer call replaces a caller screen still waiting for the foreground.
    kavro::ui::ParkDeferred(g_pLastFunction, ForMainScene<kavro::ui::CInboundScreens>(
                                                 [number](kavro::ui::CInboundScreens screens) {
                                                     SetInboundAction(screens, number);
                                                 }));
    if (!g_bBackground.load()) {
        kavro::engine::PerformInUiThread(&RunPendingLastAction);
    }
}

void SendInboundOffhook() {
    CPhoneEdges& edges = Edges();
    if (!g_bInbound.load()) {
        // The end of this call is not ours to handle.
        std::lock_guard<std::mutex> lock(edges.mutex);
        edges.bSkipNextEnd = true;
        return;
    }
    AddLog("SendInboundOffhook");
    CInboundAnswer answer;
    answer.tmAnswered = CMyTime();
    answer.strCallId = kavro::calls::MakeInboundCallId();
    {
        std::lock_guard<std::mutex> lock(edges.mutex);
        answer.strNumber = edges.strRingingNumber;
    }
    const std::string caller =
        kavro::calls::InboundRecordNumber(answer.strNumber, g_strSimOperator.Get());
    answer.strHostText = caller;
    if (g_strUseRecord.Get() == "1") {
        answer.strHostText = kavro::calls::BuildInboundRecordInfo(
            kavro::calls::CurrentRecordIdentity(), answer.strCallId, caller, CMyTime());
    }
    // A new call is on the phone: an end reported from now on is its own, even when its text
    // is the same as the last one's (a host that reports every end with an empty text).
    ForgetHandledCallEnd();
    // The host needs the text before the call can end: given here, not on the UI thread.
    kavro::foundation::CallIfSet(kavro::ui::HostPort().Get()->SendInboundFile, answer.strHostText);
    CCallController::Post("inbound answer",
                          [answer](CCallController& calls) { calls.OnInboundAnswered(answer); });
}

void DisconnectCall(const std::string& text) {
    {
        CPhoneEdges& edges = Edges();
        std::lock_guard<std::mutex> lock(edges.mutex);
        if (edges.bSkipNextEnd && !g_bInbound.load()) {
            edges.bSkipNextEnd = false;
            return;  // the end of the incoming call answered while inbound handling was off
        }
    }
    if (IsRepeatedEnd(text)) {
        AddLog("%s repeated call end ignored(%s)", kEntry, text.c_str());
        return;
    }
    const CMyTime end;
    if (g_strUseRecord.Get() == "1") {
        WriteRecordFile(text, end);
    }
    using CMessageOnly = kavro::ui::CViews<kavro::ui::CMessageView>;
    CCallController::Post<CMessageOnly>("call end",
                                        [text, end](CCallController& calls, CMessageOnly screens) {
                                            calls.OnCallEnded(screens, CCallEnd{text, end});
                                        });
}

}  // namespace kavro::workflow
