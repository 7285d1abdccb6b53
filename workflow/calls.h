// The call workflows: the call button and the chain to the next customer (the call controller,
// call_controller.h), the requests of a call, the host's telephony events, the results.
//
// Threads: each function says where it runs. The state of a call has one owner, the call
// controller on the UI thread; the host edges (SendIncomingNumber, SendInboundOffhook,
// DisconnectCall) and the request workers post their events and replies to it.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ui/scene_handle.h"
#include "ui/views/screens.h"

namespace kavro::workflow {

// ---- the call button and the chain (call_controller.cpp) -------------------------------
// The call button (1101): hangs up when a call is in progress, else dials the customer on the
// call screen. UI thread.
void CallAction(kavro::ui::CCallScreens screens);
// The chain's dial of the next customer, once its history has arrived. UI thread.
void DialNextCustomer(kavro::ui::CCallScreens screens);
// The agent chose another customer from a customer list: the last call's ID stays with it.
// UI thread.
void CustomerChanged();

// ---- the outbound call's request (outbound_call.cpp) ------------------------------------
// How long the make-call worker waits for the host's contact lookup of an automatic call
// before it goes on without a name (the recorder's file is then looked for by number).
inline constexpr std::chrono::milliseconds kCallContactLookupWait{3000};
// What the make-call worker sends, copied on the UI thread when the dial starts.
struct COutboundRequest {
    uint64_t nSerial = 0;      // the call it is for
    std::string strNumber;     // digits of the customer panel's number
    std::string strType{"8"};  // an outbound call
    int nSecondsSinceLastCall = 0;
    bool bAutomatic = false;      // looks up the contact name for the no-answer watcher
    std::string strLookupNumber;  // the number the host's contacts are asked about
};
// Starts the worker: "1013", then for an automatic call the contact lookup; its reply goes to
// the call controller. False when no worker could take it. UI thread.
bool StartMakeCall(const kavro::ui::CSceneHandle& target, const COutboundRequest& request);

// ---- results and dropped calls (call_results.cpp) ---------------------------------------
// What the dropped-call notice ("1015") of one call sends.
struct CDropNotice {
    uint64_t nSerial = 0;
    std::string strCallId;
    std::string strType;
    int nSeconds = 0;  // from the last call-related request to the call's end
};
// Starts the notice's worker; its reply goes to the call controller. UI thread.
bool StartDropNotice(const kavro::ui::CSceneHandle& target, const CDropNotice& notice);
// The automatic "3.무응답" of a call of an automatic run that rang out. UI thread.
void RegisterNoAnswer(kavro::ui::CChainScreens screens);
// Checks a registration and asks for confirmation where needed. UI thread.
void PreAddCallResult(kavro::ui::CChainScreens screens);
// Takes the panels' texts and registers them ("1014"), then goes on to the next customer in
// automatic work. UI thread.
void AddCallResult(kavro::ui::CChainScreens screens);

// ---- the chain to the next customer (call_chain.cpp) ------------------------------------
// The first usable row becomes the customer on the call screen (its memo empty), whose call
// history comes next. False when the reply has no usable row. UI thread.
bool TakeNextCustomer(kavro::ui::CChainScreens screens,
                      const std::vector<std::vector<std::string>>& rows, uint64_t token);

// ---- inbound call (inbound_call.cpp) ----------------------------------------------------
// The phone rings with number (host thread).
void SendIncomingNumber(const std::string& number);
// The agent answered (host thread).
void SendInboundOffhook();
// The screens prepared for the caller with number (UI thread).
void SetInboundAction(kavro::ui::CInboundScreens screens, const std::string& number);
// The inbound call registered with the server ("1013" with type "6"); fire and forget. Any
// thread.
void SetInboundCallStatistic(const std::string& callId, const std::string& number, int seconds);

// ---- call end (call_end.cpp) ------------------------------------------------------------
// The host reports the end of a call with the record information text it was given (host
// thread): the record information file is written here at once, the end goes to the call
// controller.
void DisconnectCall(const std::string& recordInfo);
// A new call starts: the next call end is handled even when its text repeats the last one.
// Any thread.
void ForgetHandledCallEnd();
// The state the host edges keep between their calls back to the start (a new controller).
void ResetPhoneEvents();

// ---- shared by the call workflows (call_status.cpp) -------------------------------------
// The status strip back to "대기중".
void ShowWaitingState();
// A one-button message whose OK only closes the box: shown now on the UI thread, or parked as
// the pending message box while the application is in the background. UI thread.
void ShowCallMessageNow(kavro::ui::CMessageView& messages, const std::string& text);
// The result-count poll runs at its next check: g_ResCountTime goes back by g_fLoopTime.
void PullResultCountPoll();

}  // namespace kavro::workflow
