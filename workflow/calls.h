// The call workflows: the outbound call, the dropped-call notice and the result registration,
// the inbound call and the call end.
//
// Threads: each function says where it runs. Server requests run on detached workers
// (worker_threads.h) over the shared work request (work_exchange.h); screen changes reach the
// UI thread through ui_steps.h, or wait in a deferred slot while the application is in the
// background. The call flags are the atomics of foundation/session_globals.h.
#pragma once

#include <chrono>
#include <string>

namespace kavro::ui {
class CSceneOperations;
}

namespace kavro::workflow {

// ---- outbound call (outbound_call.cpp) --------------------------------------------------
// Dials the customer on the call screen when g_bIsCalling is set (the call button set it, or
// the next-customer chain), else hangs up. UI thread, or the history worker of the chain.
void CallAction(kavro::ui::CSceneOperations& scene);
// How long the make-call worker waits for the host's contact lookup of an automatic call
// before it goes on without a name (the recorder's file is then looked for by number).
inline constexpr std::chrono::milliseconds kCallContactLookupWait{3000};

// ---- results and dropped calls (call_results.cpp) ---------------------------------------
// The dropped-call notice ("1015") of the call that just ended. Any thread.
void CallbackDropCall(kavro::ui::CSceneOperations& scene);
// Checks a registration and asks for confirmation where needed. UI thread.
void PreAddCallResult(kavro::ui::CSceneOperations& scene);
// Takes the panels' texts and registers them ("1014"), then goes on to the next customer in
// automatic work. UI thread.
void AddCallResult(kavro::ui::CSceneOperations& scene);

// ---- inbound call (inbound_call.cpp) ----------------------------------------------------
// The phone rings with number (host thread).
void SendIncomingNumber(const std::string& number);
// The agent answered (host thread).
void SendInboundOffhook();
// The screens prepared for the caller (UI thread).
void SetInboundAction(kavro::ui::CSceneOperations& scene);
// The inbound call registered with the server ("1013" with type "6"); fire and forget.
void SetInboundCallStatistic(kavro::ui::CSceneOperations& scene);

// ---- call end (call_end.cpp) ------------------------------------------------------------
// The host reports the end of a call with the record information text it was given (host
// thread).
void DisconnectCall(const std::string& recordInfo);
// A new call starts: the next call end is handled even when its text repeats the last one.
// Any thread.
void ForgetHandledCallEnd();

// ---- shared by the call workflows (call_status.cpp) -------------------------------------
// The status strip back to "대기중".
void ShowWaitingState();
// A one-button message whose OK only closes the box: shown now on the UI thread, or parked as
// the pending message box while the application is in the background. UI thread.
void ShowCallMessageNow(kavro::ui::CSceneOperations& scene, const std::string& text);
// The same from any thread: posted, or parked in the background.
void PostCallMessage(const std::string& text);
// The result-count poll runs at its next check: g_ResCountTime goes back by g_fLoopTime.
void PullResultCountPoll();
// Automatic calling ends: the run's flags clear and the no-answer watcher stops. Any thread.
void EndAutomaticCalling();

}  // namespace kavro::workflow
