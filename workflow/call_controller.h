// The one owner of the state of a call: the call controller.
//
// A call is one value (CCall): its direction, the number, the call ID, the customer it was made
// for, the text the host was given, and its stage. Beside it the controller holds the automatic
// run (CRun): whether the calls go on from customer to customer, and which step of the chain
// between two calls is under way. Everything that happens to a call reaches the controller as an
// event on the UI thread: the agent's buttons directly, the host's telephony events, the
// no-answer watcher and the replies of the request workers posted to it. The transitions of the
// stage are a table (kTransitions in call_controller.cpp): an event the table does not allow in
// the current stage, or a reply for a call that is no longer the current one, is logged and
// ignored, so a late reply can never dial, register or notify for a call that is over.
//
// The process-wide flags that the rest of the console reads (g_bIsCalling, g_bIsNowAutoCall,
// g_bAutoCallDisconnectThread) are not set by any branch: they are published from the stage and
// the run after every event (PublishFlags), so no branch can forget one.
//
//   stage          entered by                                   on the phone
//   kIdle          start; a refused or failed dial; the end      no
//                  handled; a session end
//   kRequestingId  the dial: "1013" asks the server for a call   no (nothing dialled yet)
//                  ID
//   kRinging       SendCall made; an incoming call rings          yes
//   kTalking       the recording appeared (automatic call); the   yes
//                  agent answered an incoming call
//   kEnded         the host reported the end: "1015" runs         no
//   kRegistering   the automatic "3.무응답" registration runs     no
//
// The run's steps between two calls of a chain (automatic calling, or the next customer after a
// quick result): kRegistering (the result "1014"), kNextCustomer (the list "1005" with "one"),
// kHistory ("1011"), kPausing (the cancellable pause before an automatic call's dial). A hang-up,
// a failed step, an incoming call and the session's end stop the run at whatever step it is.
//
// Threads: UI thread (checked in debug and test builds), except Post, which any thread may call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/my_time.h"
#include "foundation/task_runner.h"
#include "protocol/work_exchange.h"
#include "ui/scene_handle.h"
#include "ui/scene_views.h"
#include "ui/views/screens.h"

namespace kavro::workflow {

class NoAnswerWatcher;

enum class CallStage { kIdle, kRequestingId, kRinging, kTalking, kEnded, kRegistering };
// What happens to a call; each has its row in the transition table.
enum class CallEvent {
    kDial,
    kHangUp,
    kCallIdReply,
    kAnswered,
    kNoAnswerLimit,
    kIncoming,
    kInboundAnswered,
    kCallEnded,
    kDropReply,
    kRegistrationReply,
    kRunEnd,
    kSessionEnd,
};
enum class CallDirection { kNone, kOutbound, kInbound };
enum class RunStep { kOff, kInCall, kRegistering, kNextCustomer, kHistory, kPausing };

const char* CallStageName(CallStage stage);
const char* RunStepName(RunStep step);

struct CCall {
    uint64_t nSerial = 0;  // 0: no call yet; a new call takes the next number
    CallDirection eDirection = CallDirection::kNone;
    CallStage eStage = CallStage::kIdle;
    std::string strNumber;       // the digits dialled, or the caller's number as the host gave it
    std::string strType;         // for the server: "8" outbound, "6" inbound
    std::string strCallId;       // the server's, or the console's own for an inbound call
    std::string strCustomerKey;  // the customer on the call screen when the call started
    std::string strHostText;     // what the host was given (SendCall's first argument, or the
                                 // inbound file text): it comes back with the call's end
    bool bAutomatic = false;     // a call of an automatic run, watched for its answer
    bool bAnswered = false;      // the recording appeared, or the agent answered
    bool bLimitHungUp = false;   // the no-answer limit hung it up
    bool bHangUpAsked = false;   // the agent pressed hang-up
    bool bEndHandled = false;    // its end was taken (one dropped-call notice per call)
    // The call ID goes with the next registration; false once the agent chose another customer
    // from a list or the registration with it succeeded.
    bool bRegistrable = false;
};

struct CRun {
    RunStep eStep = RunStep::kOff;
    bool bAutomatic = false;  // an automatic run; else the next customer after a quick result
    uint64_t nToken = 0;      // names this run's replies and its pause
    int nUnanswered = 0;      // calls of this run that rang out
};

// What the make-call worker brings back.
struct CCallIdReply {
    kavro::protocol::CWorkReply reply;
    CMyTime tmAccepted;          // when the reply arrived (g_CallTime)
    std::string strContactName;  // automatic calls: the host's contact name, or empty
};

// A call end as the host reported it, with the moment of the report.
struct CCallEnd {
    std::string strText;
    CMyTime tmEnd;
};

// The answer to an incoming call, as the host edge made it (call ID and the text it gave the
// host).
struct CInboundAnswer {
    std::string strNumber;    // the caller's number as the host gave it
    std::string strCallId;    // the console's 20-digit call ID
    std::string strHostText;  // what SendInboundFile gave the host
    CMyTime tmAnswered;
};

// Whether the table lets event happen in stage, and whether it may lead to next.
bool CallEventAllowed(CallEvent event, CallStage stage);
bool CallEventLeadsTo(CallEvent event, CallStage next);
const char* CallEventName(CallEvent event);

class CCallController {
  public:
    CCallController();
    ~CCallController();  // stops the watcher and the pause
    CCallController(const CCallController&) = delete;
    CCallController& operator=(const CCallController&) = delete;

    // ---- the agent ------------------------------------------------------------------------
    // The call button: hangs up when a call is in progress (g_bIsCalling), else dials.
    void PressCallButton(kavro::ui::CCallScreens screens);
    // Dials the customer on the call screen (the next customer of a chain, after its history).
    void DialNextCustomer(kavro::ui::CCallScreens screens);
    // The agent took another customer from a customer list: the call's ID no longer goes with a
    // registration.
    void CustomerChanged();
    // The call ID a registration sends now.
    std::string RegistrationCallId() const;
    // A registration of the call screen starts; its token names its reply.
    uint64_t RegistrationStarted();
    // A registration was started and its reply has not come back.
    bool RegistrationUnderWay() const;
    // Its reply: bOk when the server accepted it with callId.
    void RegistrationEnded(kavro::ui::CResultView& results, uint64_t token, bool bOk,
                           const std::string& callId);
    // After an accepted registration: true when the chain goes on to the next customer (an
    // automatic run, or the quick result's mark), which the caller then fetches.
    bool ContinueAfterRegistration(const kavro::ui::CResultView& results);
    // The chain asks for its next customer (the preview title's next row).
    void FetchNextCustomer(const kavro::ui::CCustomerView& customer);
    // A chain starts at its next customer, as after an accepted registration of a quick result
    // (bAutomatic false) or of an automatic run.
    void BeginChain(const kavro::ui::CCustomerView& customer, bool bAutomatic);
    // The session's work has started: the time of the last call-related request is now.
    void SessionStarted();
    // Whole seconds since the last call-related request (the logout sends them), and that
    // request's time.
    int SecondsSinceLastCall() const;
    void RecordLastCall(const CMyTime& when);
    // The run ends (a failed step, a refused registration); the reason is logged.
    void EndRun(const char* why);
    // The session ends (logout, the scene goes): no call, no run, no pending reply counts.
    void EndSession(const char* why);

    // ---- events (posted to the UI thread by the edges, the watcher and the workers) ------
    void OnCallIdReply(kavro::ui::CMessageView& messages, uint64_t serial,
                       const CCallIdReply& reply);
    void OnAnswered(uint64_t serial);
    void OnNoAnswerLimit(uint64_t serial);
    void OnIncomingNumber(const std::string& number);
    void OnInboundAnswered(const CInboundAnswer& answer);
    void OnCallEnded(kavro::ui::CMessageView& messages, const CCallEnd& end);
    void OnDropReply(kavro::ui::CChainScreens screens, uint64_t serial,
                     const kavro::protocol::CWorkReply& reply);
    void OnNextCustomer(kavro::ui::CChainScreens screens, uint64_t token,
                        const kavro::protocol::CWorkReply& reply);
    void OnChainHistory(kavro::ui::CChainScreens screens, uint64_t token, bool bOk);
    void OnPauseElapsed(kavro::ui::CChainScreens screens, uint64_t token);

    // ---- what the others read -------------------------------------------------------------
    const CCall& Call() const;
    const CRun& Run() const;
    // The chain wants its next step: a run is on (or the quick result's mark still stands).
    bool ChainWanted(const kavro::ui::CResultView& results) const;
    uint64_t RunToken() const;

    // Posts work to the UI thread, where it runs with the controller and the Screens of the main
    // scene (and is dropped, with a log line, when either is gone). Any thread.
    template <typename Screens, typename Work>
    static void Post(const char* what, Work work) {
        PostToController(what, nullptr,
                         [work = std::move(work)](CCallController& calls,
                                                  kavro::ui::CSceneViews& scene) mutable {
                             work(calls, Screens(scene));
                         });
    }
    // An event that needs no view of the scene.
    static void Post(const char* what, std::function<void(CCallController&)> work);
    // A worker's reply: it runs only with the scene the work was started for.
    template <typename Screens, typename Work>
    static void PostFor(const kavro::ui::CSceneHandle& target, const char* what, Work work) {
        PostToController(what, &target,
                         [work = std::move(work)](CCallController& calls,
                                                  kavro::ui::CSceneViews& scene) mutable {
                             work(calls, Screens(scene));
                         });
    }
    // The plumbing of the posts: without a target, the main scene at the time it runs.
    static void PostToController(
        const char* what, const kavro::ui::CSceneHandle* target,
        std::function<void(CCallController&, kavro::ui::CSceneViews&)> work);

  private:
    // Whether the table lets event happen now (logged when not).
    bool Allowed(CallEvent event) const;
    // The stage after event; checked against the table.
    void Enter(CallEvent event, CallStage next);
    void PublishFlags() const;
    void Dial(kavro::ui::CCallScreens screens, bool bFromChain);
    void HangUp();
    void StartWatcher(const std::string& recordNumber, const std::string& contactName);
    void StopWatcher();
    void StartRun(bool bAutomatic, RunStep step);
    void GiveBackCallBeforeDial();
    void TakeWaitingCaller();
    // OnDropReply's reading of the reply of the current call's notice.
    void HandleDropReply(kavro::ui::CChainScreens screens,
                         const kavro::protocol::CWorkReply& reply);

    CCall m_call;
    // The call a dial replaced while that dial has placed nothing on the phone: a dial that
    // places no call (its ID refused or failed, a hang-up during the request) gives it back, so
    // that its result still names it.
    std::optional<CCall> m_beforeDial;
    // The number of an incoming call that rang while an outbound call was on the phone (the
    // phone's call waiting, or a ring that crossed the dial): it becomes the current call once
    // the outbound call is done with, unless its own end came first.
    std::string m_strWaitingCaller;
    CRun m_run;
    uint64_t m_nLastSerial = 0;
    uint64_t m_nLastToken = 0;
    uint64_t m_nRegistration = 0;  // the registration under way, 0 when none
    // The two-number setting and SIM operator the current call was dialled with.
    bool m_bTwoNumber = false;
    std::string m_strSimOperator;
    std::unique_ptr<NoAnswerWatcher> m_pWatcher;  // the ringing automatic call's
    kavro::foundation::CTaskHandle m_pause;       // the run's pause before its next dial
    // The last call-related request (m_tmLastCall): the session's start, the call ID's and the
    // dropped-call notice's replies, an inbound answer.
    CMyTime m_tmLastCall;
};

// The application's call controller (app/features.cpp makes it). UI thread.
void InstallCallController(std::unique_ptr<CCallController> controller);
std::unique_ptr<CCallController> RemoveCallController();
// nullptr when none is installed.
CCallController* CallController();

}  // namespace kavro::workflow
