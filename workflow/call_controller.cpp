#include "workflow/call_controller.h"

#include <optional>
#include <string>

#include "engine/debug_log.h"
#include "engine/thread_check.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/call_numbers.h"
#include "foundation/host_config.h"
#include "foundation/my_format.h"
#include "foundation/record_info.h"
#include "foundation/session_globals.h"
#include "host/entry_names.h"
#include "ui/host_port.h"
#include "ui/session_flag.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"
#include "workflow/no_answer_watcher.h"
#include "workflow/reply_tail.h"
#include "workflow/workflow_seams.h"

using kavro::protocol::CWorkReply;

using kavro::ui::CChainScreens;
using kavro::ui::CMessageView;

namespace kavro::workflow {

namespace {

constexpr const char* kEntry = kavro::host::kDisconnectCallExportName;
constexpr const char* kCallIdFailed = "CALLID 조회 실패";
constexpr const char* kBusy = "통화중에는 전화를 걸 수 없습니다.";
constexpr const char* kNoNumber = "전화번호가 입력되지 않았습니다.";
constexpr const char* kEmptyEnd =
    "전화끊기 실패\n데이터가 비어있거나\nAndroid 버전이 9.0 이상입니다.";
constexpr const char* kDropFailed = "전화끊기 실패\n데이터가 정상적으로 등록되지 않았습니다.";

constexpr uint32_t Bit(CallStage stage) {
    return 1u << static_cast<uint32_t>(stage);
}
constexpr uint32_t kAnyStage = 0xffu;
constexpr uint32_t kOnPhone = Bit(CallStage::kRinging) | Bit(CallStage::kTalking);
constexpr uint32_t kNoCall =
    Bit(CallStage::kIdle) | Bit(CallStage::kEnded) | Bit(CallStage::kRegistering);

bool OnPhone(CallStage stage) {
    return (Bit(stage) & kOnPhone) != 0;
}

bool PhoneIdle() {
    const auto port = kavro::ui::HostPort().Get();
    return port->IsIdle && port->IsIdle();
}

std::unique_ptr<CCallController>& Installed() {
    static std::unique_ptr<CCallController> controller;  // UI thread
    return controller;
}

}  // namespace

namespace {

// The transitions of a call's stage: in which stages an event may happen, and which stages it
// may lead to. Anything else is refused (logged and ignored) before a handler runs. One row per
// event, in the order of CallEvent.
struct CTransition {
    CallEvent event;
    const char* name;
    uint32_t from;
    uint32_t to;
};

constexpr CTransition kTransitions[] = {
    // The agent's dial (or the chain's): a refused one stays where it was.
    {CallEvent::kDial, "dial", kNoCall, kNoCall | Bit(CallStage::kRequestingId)},
    // The hang-up: cancels a call ID request; asks the phone to end a call on it (the end comes
    // later); between two calls of a run it only ends the run.
    {CallEvent::kHangUp, "hang-up", kAnyStage, kNoCall | kOnPhone},
    {CallEvent::kCallIdReply, "call ID reply", Bit(CallStage::kRequestingId),
     Bit(CallStage::kIdle) | Bit(CallStage::kRinging)},
    {CallEvent::kAnswered, "answered", Bit(CallStage::kRinging), Bit(CallStage::kTalking)},
    {CallEvent::kNoAnswerLimit, "no-answer limit", Bit(CallStage::kRinging),
     Bit(CallStage::kRinging)},
    // An incoming call abandons a call ID request still under way.
    {CallEvent::kIncoming, "incoming call", kNoCall | Bit(CallStage::kRequestingId),
     Bit(CallStage::kRinging)},
    {CallEvent::kInboundAnswered, "inbound answer",
     kNoCall | Bit(CallStage::kRequestingId) | Bit(CallStage::kRinging), Bit(CallStage::kTalking)},
    // In kIdle only the late end of the last call (the agent found the phone idle first).
    {CallEvent::kCallEnded, "call end", kOnPhone | Bit(CallStage::kIdle),
     Bit(CallStage::kEnded) | Bit(CallStage::kIdle)},
    {CallEvent::kDropReply, "dropped-call reply", Bit(CallStage::kEnded),
     Bit(CallStage::kIdle) | Bit(CallStage::kRegistering)},
    // A registration may be made at any time; it ends the automatic one's stage.
    {CallEvent::kRegistrationReply, "registration reply", kAnyStage, Bit(CallStage::kIdle)},
    {CallEvent::kRunEnd, "run end", Bit(CallStage::kRegistering), Bit(CallStage::kIdle)},
    {CallEvent::kSessionEnd, "session end", kAnyStage, Bit(CallStage::kIdle)},
};

constexpr bool RowsInEventOrder() {
    for (size_t i = 0; i < sizeof(kTransitions) / sizeof(kTransitions[0]); ++i) {
        if (static_cast<size_t>(kTransitions[i].event) != i) {
            return false;
        }
    }
    return sizeof(kTransitions) / sizeof(kTransitions[0]) ==
           static_cast<size_t>(CallEvent::kSessionEnd) + 1;
}
static_assert(RowsInEventOrder(), "one transition row per event, in the order of CallEvent");

const CTransition& TransitionOf(CallEvent event) {
    return kTransitions[static_cast<size_t>(event)];
}

}  // namespace

bool CallEventAllowed(CallEvent event, CallStage stage) {
    return (TransitionOf(event).from & Bit(stage)) != 0;
}

bool CallEventLeadsTo(CallEvent event, CallStage next) {
    return (TransitionOf(event).to & Bit(next)) != 0;
}

const char* CallEventName(CallEvent event) {
    return TransitionOf(event).name;
}

const char* CallStageName(CallStage stage) {
    switch (stage) {
        case CallStage::kIdle:
            return "idle";
        case CallStage::kRequestingId:
            return "requesting a call ID";
        case CallStage::kRinging:
            return "ringing";
        case CallStage::kTalking:
            return "talking";
        case CallStage::kEnded:
            return "ended";
        case CallStage::kRegistering:
            return "registering";
    }
    return "?";
}

const char* RunStepName(RunStep step) {
    switch (step) {
        case RunStep::kOff:
            return "off";
        case RunStep::kInCall:
            return "in a call";
        case RunStep::kRegistering:
            return "registering";
        case RunStep::kNextCustomer:
            return "fetching the next customer";
        case RunStep::kHistory:
            return "fetching the history";
        case RunStep::kPausing:
            return "pausing";
    }
    return "?";
}

CCallController::CCallController() {
    ResetPhoneEvents();
    PublishFlags();
}

CCallController::~CCallController() {
    m_pause.Cancel();
    StopWatcher();
}

bool CCallController::Allowed(CallEvent event) const {
    if (CallEventAllowed(event, m_call.eStage)) {
        return true;
    }
    AddLog("Call %llu: %s ignored in stage %s", static_cast<unsigned long long>(m_call.nSerial),
           CallEventName(event), CallStageName(m_call.eStage));
    return false;
}

void CCallController::Enter(CallEvent event, CallStage next) {
    if (!CallEventLeadsTo(event, next)) {
        // A handler that leads where its row does not allow: a programming error, which the
        // checked builds stop at.
        AddLog("Call %llu: %s may not lead from %s to %s",
               static_cast<unsigned long long>(m_call.nSerial), CallEventName(event),
               CallStageName(m_call.eStage), CallStageName(next));
#if defined(KAVRO_THREAD_CHECKS) && KAVRO_THREAD_CHECKS
        kavro::engine::ThreadCheckFailed("call stage transition", CallEventName(event));
#endif
    }
    m_call.eStage = next;
}

void CCallController::PublishFlags() const {
    const bool run = m_run.eStep != RunStep::kOff && m_run.bAutomatic;
    const bool inCall = m_run.eStep == RunStep::kInCall;
    const bool onPhone = OnPhone(m_call.eStage);
    g_bIsCalling =
        onPhone || m_call.eStage == CallStage::kRequestingId || m_run.eStep == RunStep::kPausing;
    // The run's current call is not answered (or the run is between two calls).
    g_bIsNowAutoCall = run && !(inCall && m_call.bAnswered);
    // The watcher of the run's call watches, or the run ends with the call's end.
    g_bAutoCallDisconnectThread =
        run && inCall && m_call.bAutomatic && !m_call.bLimitHungUp && onPhone;
}

const CCall& CCallController::Call() const {
    KAVRO_CHECK_UI_THREAD();
    return m_call;
}

const CRun& CCallController::Run() const {
    KAVRO_CHECK_UI_THREAD();
    return m_run;
}

uint64_t CCallController::RunToken() const {
    KAVRO_CHECK_UI_THREAD();
    return m_run.nToken;
}

bool CCallController::ChainWanted(const kavro::ui::CResultView& results) const {
    KAVRO_CHECK_UI_THREAD();
    if (m_run.eStep == RunStep::kOff) {
        return false;
    }
    // A quick result's chain lives as long as the touch flag that started it: any touch of the
    // agent meanwhile ends it.
    return m_run.bAutomatic || results.NextAfterResult();
}

// ---- the agent ---------------------------------------------------------------------------

void CCallController::PressCallButton(kavro::ui::CCallScreens screens) {
    KAVRO_CHECK_UI_THREAD();
    if (g_bIsCalling.load()) {
        AddLog("PreCallAction is calling false");
        HangUp();
    } else {
        AddLog("PreCallAction is calling true");
        Dial(screens, false);
    }
    PublishFlags();
}

void CCallController::DialNextCustomer(kavro::ui::CCallScreens screens) {
    KAVRO_CHECK_UI_THREAD();
    Dial(screens, true);
    PublishFlags();
}

void CCallController::Dial(kavro::ui::CCallScreens screens, bool bFromChain) {
    const kavro::ui::CCustomerView& customer = screens;
    CMessageView& messages = screens;
    AddLog("Press send call");
    if (!Allowed(CallEvent::kDial)) {
        if (bFromChain) {
            EndRun("the next call cannot be dialled now");
        }
        return;
    }
    if (!PhoneIdle()) {
        AddLog("Not Idle");
        EndRun("the phone is busy");
        ShowCallMessageNow(messages, kBusy);
        return;
    }
    const std::string number = GetOnlyNumber(customer.GetCallInfoText(0));
    if (number.empty()) {
        AddLog("Empty call number");
        EndRun("no number to dial");
        ShowCallMessageNow(messages, kNoNumber);
        return;
    }
    const bool automatic = g_bIsAutoCall.load() && !customer.GetPreviewKey().empty() &&
                           !customer.GetPreviewTitle().empty();
    if (m_run.eStep != RunStep::kOff) {
        if (!bFromChain) {
            EndRun("the agent dialled");
        } else if (!automatic) {
            // Automatic calling was turned off meanwhile, or the customer is no preview one:
            // this call is an ordinary one, and nothing follows it.
            EndRun("the next call is not an automatic one");
        }
    }
    if (automatic) {
        if (m_run.eStep == RunStep::kOff) {
            StartRun(true, RunStep::kInCall);
        } else {
            m_run.eStep = RunStep::kInCall;
        }
    }

    CCall call;
    call.nSerial = ++m_nLastSerial;
    call.eDirection = CallDirection::kOutbound;
    call.strNumber = number;
    call.strType = "8";
    call.strCustomerKey = customer.GetSelectKey();
    call.bAutomatic = automatic;
    m_strWaitingCaller.clear();  // the phone is idle: no call waits
    m_beforeDial.reset();
    if (m_call.bRegistrable) {
        m_beforeDial = m_call;
    }
    m_call = std::move(call);
    Enter(CallEvent::kDial, CallStage::kRequestingId);
    g_strStateIcon.Set("Textures/Img_Calling.png");
    g_strNowState.Set("Preview");

    COutboundRequest request;
    request.nSerial = m_call.nSerial;
    request.strNumber = number;
    request.strType = m_call.strType;
    request.nSecondsSinceLastCall = SecondsSinceLastCall();
    request.bAutomatic = automatic;
    request.strLookupNumber = kavro::calls::LookupForm(
        kavro::calls::RecordForm(number, g_bIsTwoNumber.load(), g_strSimOperator.Get()),
        g_bIsTwoNumber.load(), g_strSimOperator.Get());
    m_bTwoNumber = g_bIsTwoNumber.load();
    m_strSimOperator = g_strSimOperator.Get();
    if (!StartMakeCall(kavro::ui::CSceneHandle::Current(), request)) {
        AddLog("Outbound MakeCall not started: no worker");
        EndRun("the call could not be started");
        Enter(CallEvent::kDial, CallStage::kIdle);
        ShowWaitingState();
    }
}

void CCallController::TakeWaitingCaller() {
    if (m_strWaitingCaller.empty() || !CallEventAllowed(CallEvent::kIncoming, m_call.eStage)) {
        return;
    }
    const std::string number = std::move(m_strWaitingCaller);
    m_strWaitingCaller.clear();
    AddLog("Call %llu is done with: the incoming call (%s) that waited rings now",
           static_cast<unsigned long long>(m_call.nSerial), number.c_str());
    OnIncomingNumber(number);
}

void CCallController::GiveBackCallBeforeDial() {
    if (!m_beforeDial) {
        return;
    }
    AddLog("Call %llu is current again: the dial of call %llu placed no call",
           static_cast<unsigned long long>(m_beforeDial->nSerial),
           static_cast<unsigned long long>(m_call.nSerial));
    m_call = std::move(*m_beforeDial);
    m_beforeDial.reset();
}

void CCallController::HangUp() {
    AddLog("Press disconnect");
    if (!Allowed(CallEvent::kHangUp)) {
        return;
    }
    if (m_run.eStep == RunStep::kPausing) {
        AddLog("QueryCallHistory automatic calling ended during the pause");
    }
    // The hang-up ends an automatic run, whatever step it is at.
    EndRun("the agent hung up");
    const CallStage stage = m_call.eStage;
    if (stage == CallStage::kRequestingId) {
        // Nothing is dialled yet: the dial is cancelled, the call ID's reply will be ignored.
        AddLog("Outbound MakeCall cancelled: hang-up while the call ID was requested");
        Enter(CallEvent::kHangUp, CallStage::kIdle);
        GiveBackCallBeforeDial();
        ShowWaitingState();
        return;
    }
    if (PhoneIdle()) {
        // No call on the phone (the run was between two calls, or the call has just ended and
        // its end is still on its way): no end will come that needs the button.
        AddLog("Press disconnect, no call on the phone");
        if (OnPhone(stage)) {
            Enter(CallEvent::kHangUp, CallStage::kIdle);
        }
        ShowWaitingState();
        return;
    }
    g_strNowState.Set("전화 끊는 중");
    m_call.bHangUpAsked = true;
    kavro::foundation::CallIfSet(kavro::ui::HostPort().Get()->DropCall, m_call.strNumber);
}

void CCallController::CustomerChanged() {
    KAVRO_CHECK_UI_THREAD();
    m_call.bRegistrable = false;
    if (m_beforeDial) {
        m_beforeDial->bRegistrable = false;
    }
}

std::string CCallController::RegistrationCallId() const {
    KAVRO_CHECK_UI_THREAD();
    if (m_call.eStage == CallStage::kRequestingId && m_beforeDial) {
        // The new call has no ID yet: a result registered now is still the last call's.
        return m_beforeDial->bRegistrable ? m_beforeDial->strCallId : std::string();
    }
    return m_call.bRegistrable ? m_call.strCallId : std::string();
}

uint64_t CCallController::RegistrationStarted() {
    KAVRO_CHECK_UI_THREAD();
    m_nRegistration = ++m_nLastToken;
    return m_nRegistration;
}

bool CCallController::RegistrationUnderWay() const {
    KAVRO_CHECK_UI_THREAD();
    return m_nRegistration != 0;
}

void CCallController::RegistrationEnded(kavro::ui::CResultView& results, uint64_t token, bool bOk,
                                        const std::string& callId) {
    KAVRO_CHECK_UI_THREAD();
    if (token == m_nRegistration) {
        m_nRegistration = 0;
    }
    if (m_call.eStage == CallStage::kRegistering) {
        Enter(CallEvent::kRegistrationReply, CallStage::kIdle);
    }
    if (!bOk) {
        results.SetNextAfterResult(false);
        EndRun("the registration failed");
        PublishFlags();
        return;
    }
    // The registered call is done with: its ID goes with no further registration.
    if (!callId.empty() && m_call.strCallId == callId) {
        m_call.bRegistrable = false;
    }
    if (!callId.empty() && m_beforeDial && m_beforeDial->strCallId == callId) {
        m_beforeDial->bRegistrable = false;
    }
    PublishFlags();
}

bool CCallController::ContinueAfterRegistration(const kavro::ui::CResultView& results) {
    KAVRO_CHECK_UI_THREAD();
    const bool quick = results.NextAfterResult();
    const bool automatic = m_run.eStep != RunStep::kOff && m_run.bAutomatic;
    if ((quick || automatic) &&
        (OnPhone(m_call.eStage) || m_call.eStage == CallStage::kRequestingId)) {
        // The agent registered while a call is still on the phone: nobody is dialled over it,
        // and the run does not register that call again when it ends.
        EndRun("the result was registered during a call");
        return false;
    }
    if (!quick && !automatic) {
        if (m_run.eStep != RunStep::kOff) {
            EndRun("nothing follows the registration");
        }
        return false;
    }
    if (!automatic) {
        StartRun(false, RunStep::kNextCustomer);
    }
    m_run.eStep = RunStep::kNextCustomer;
    PublishFlags();
    return true;
}

void CCallController::FetchNextCustomer(const kavro::ui::CCustomerView& customer) {
    KAVRO_CHECK_UI_THREAD();
    if (m_run.eStep != RunStep::kNextCustomer) {
        return;
    }
    QueryNextCustomer(customer.GetPreviewTitle(), m_run.nToken);
}

void CCallController::BeginChain(const kavro::ui::CCustomerView& customer, bool bAutomatic) {
    KAVRO_CHECK_UI_THREAD();
    StartRun(bAutomatic, RunStep::kNextCustomer);
    PublishFlags();
    FetchNextCustomer(customer);
}

void CCallController::SessionStarted() {
    KAVRO_CHECK_UI_THREAD();
    m_tmLastCall = CMyTime();
}

void CCallController::RecordLastCall(const CMyTime& when) {
    KAVRO_CHECK_UI_THREAD();
    m_tmLastCall = when;
}

int CCallController::SecondsSinceLastCall() const {
    KAVRO_CHECK_UI_THREAD();
    CMyTime since = m_tmLastCall;
    CMyTime now;
    return since.GetIntervalSecond(now);
}

void CCallController::StartRun(bool bAutomatic, RunStep step) {
    m_run = CRun{};
    m_run.eStep = step;
    m_run.bAutomatic = bAutomatic;
    m_run.nToken = ++m_nLastToken;
}

void CCallController::EndRun(const char* why) {
    KAVRO_CHECK_UI_THREAD();
    if (m_run.eStep != RunStep::kOff) {
        AddLog("%s ends (%s) at step: %s",
               m_run.bAutomatic ? "Automatic calling" : "The next-customer chain", why,
               RunStepName(m_run.eStep));
    }
    m_pause.Cancel();
    m_pause = kavro::foundation::CTaskHandle();
    StopWatcher();
    m_run = CRun{};
    if (m_call.eStage == CallStage::kRegistering) {
        Enter(CallEvent::kRunEnd, CallStage::kIdle);
    }
    PublishFlags();
}

void CCallController::EndSession(const char* why) {
    KAVRO_CHECK_UI_THREAD();
    EndRun(why);
    if (m_call.eStage != CallStage::kIdle) {
        AddLog("Call %llu forgotten in stage %s (%s)",
               static_cast<unsigned long long>(m_call.nSerial), CallStageName(m_call.eStage), why);
    }
    Enter(CallEvent::kSessionEnd, CallStage::kIdle);
    m_call = CCall{};
    m_beforeDial.reset();
    m_strWaitingCaller.clear();
    m_nRegistration = 0;
    PublishFlags();
}

// ---- the watcher ---------------------------------------------------------------------------

void CCallController::StartWatcher(const std::string& recordNumber,
                                   const std::string& contactName) {
    StopWatcher();
    NoAnswerWatch watch;
    watch.recordDir = g_strAutoRecordDir.Get();
    watch.deviceCompany = g_strDeviceCompany.Get();
    watch.twoNumber = m_bTwoNumber;
    watch.recordNumber = recordNumber;
    watch.contactName = contactName;
    watch.limitSeconds = g_nNoAnswerTimeLimit.load();
    NoAnswerWatcher::Callbacks callbacks;
    const uint64_t serial = m_call.nSerial;
    callbacks.answered = [serial] {
        Post("answered", [serial](CCallController& c) { c.OnAnswered(serial); });
    };
    // The hang-up happens on the watcher's thread at once, whether or not the UI thread runs
    // (the phone's own call screen may hold the foreground); the controller hears of it first.
    callbacks.hangUp = [serial, number = m_call.strNumber] {
        Post("no-answer limit", [serial](CCallController& c) { c.OnNoAnswerLimit(serial); });
        kavro::foundation::CallIfSet(kavro::ui::HostPort().Get()->DropCall, number);
    };
    m_pWatcher = std::make_unique<NoAnswerWatcher>(std::move(watch), std::move(callbacks));
    m_pWatcher->Start();
}

void CCallController::StopWatcher() {
    if (m_pWatcher) {
        m_pWatcher->Cancel();
        m_pWatcher.reset();  // joins the watch thread (its callbacks only post)
    }
}

// ---- events --------------------------------------------------------------------------------

void CCallController::OnCallIdReply(CMessageView& messages, uint64_t serial,
                                    const CCallIdReply& r) {
    KAVRO_CHECK_UI_THREAD();
    if (serial != m_call.nSerial) {
        AddLog("Outbound MakeCall reply of call %llu ignored: call %llu is current",
               static_cast<unsigned long long>(serial),
               static_cast<unsigned long long>(m_call.nSerial));
        return;
    }
    if (!Allowed(CallEvent::kCallIdReply)) {
        return;
    }
    m_tmLastCall = CMyTime();
    CReplyTail tail;
    tail.connectLog = "Outbound MakeCall (Connect error)";
    tail.failedText = FailedText(kCallIdFailed);
    tail.refusedLog = "Outbound MakeCall error(%s)";
    if (JudgeReply(messages, r.reply, tail) != ReplyVerdict::kAccepted) {
        // No call is placed: the button offers the call again, and an automatic run ends.
        ShowWaitingState();
        EndRun("the call ID request failed or was refused");
        Enter(CallEvent::kCallIdReply, CallStage::kIdle);
        GiveBackCallBeforeDial();
        PublishFlags();
        return;
    }
    const std::string& callId = r.reply.strValue;
    if (callId.size() < 8) {
        // The record information text then takes its date and time from now.
        AddLog("Outbound MakeCall short call ID(%s)", callId.c_str());
    }
    m_call.strCallId = callId;
    m_call.bRegistrable = true;
    g_CallTime.Set(r.tmAccepted);
    const std::string record =
        kavro::calls::RecordForm(m_call.strNumber, m_bTwoNumber, m_strSimOperator);
    const std::string dial =
        kavro::calls::DialForm(m_call.strNumber, m_bTwoNumber, m_strSimOperator);
    if (m_call.bAutomatic) {
        g_strOriginalSendNum.Set(record);
        StartWatcher(record, r.strContactName);
    }
    ForgetHandledCallEnd();
    const auto port = kavro::ui::HostPort().Get();
    if (!port->SendCall) {
        AddLog("Outbound MakeCall no phone in this build");
        EndRun("no phone");
        Enter(CallEvent::kCallIdReply, CallStage::kIdle);
        GiveBackCallBeforeDial();
        PublishFlags();
        return;
    }
    if (g_strUseRecord.Get() == "1") {
        m_call.strHostText =
            kavro::calls::BuildOutboundRecordInfo(kavro::calls::CurrentRecordIdentity(), callId,
                                                  record, m_call.strCustomerKey, CMyTime());
        kavro::engine::DebugLog("PDS_CRM_TYPE_MAKE_CALL (%s)", dial.c_str());
    } else {
        m_call.strHostText = record;
    }
    Enter(CallEvent::kCallIdReply, CallStage::kRinging);
    m_beforeDial.reset();
    PublishFlags();
    port->SendCall(m_call.strHostText, dial);
}

void CCallController::OnAnswered(uint64_t serial) {
    KAVRO_CHECK_UI_THREAD();
    if (serial != m_call.nSerial || !Allowed(CallEvent::kAnswered)) {
        return;
    }
    m_call.bAnswered = true;
    Enter(CallEvent::kAnswered, CallStage::kTalking);
    PublishFlags();
}

void CCallController::OnNoAnswerLimit(uint64_t serial) {
    KAVRO_CHECK_UI_THREAD();
    if (serial != m_call.nSerial || !Allowed(CallEvent::kNoAnswerLimit)) {
        return;
    }
    m_call.bLimitHungUp = true;
    g_strNowState.Set("전화 끊는 중");
    Enter(CallEvent::kNoAnswerLimit, CallStage::kRinging);
    PublishFlags();
}

void CCallController::OnIncomingNumber(const std::string& number) {
    KAVRO_CHECK_UI_THREAD();
    if (!Allowed(CallEvent::kIncoming)) {
        // A call is still on the phone as far as the console knows (its end may be on its way
        // behind this ringing): the incoming call waits for that end.
        if (OnPhone(m_call.eStage)) {
            AddLog("Call %llu: the incoming call (%s) waits for the end of this call",
                   static_cast<unsigned long long>(m_call.nSerial), number.c_str());
            m_strWaitingCaller = number;
        }
        return;
    }
    m_strWaitingCaller.clear();
    if (m_call.eStage == CallStage::kRequestingId) {
        AddLog("Outbound MakeCall abandoned: an incoming call rings");
    }
    // A run between two calls does not dial into an incoming call.
    EndRun("an incoming call");
    CCall call;
    call.nSerial = ++m_nLastSerial;
    call.eDirection = CallDirection::kInbound;
    call.strNumber = number;
    call.strType = "6";
    m_beforeDial.reset();
    m_call = std::move(call);
    Enter(CallEvent::kIncoming, CallStage::kRinging);
    // The status goes with the call, not with the caller's screen: that screen may wait for the
    // foreground, and on the return it may run before this event does.
    g_strStateIcon.Set("Textures/Img_Calling.png");
    g_strNowState.Set("Inbound");
    PublishFlags();
}

void CCallController::OnInboundAnswered(const CInboundAnswer& answer) {
    KAVRO_CHECK_UI_THREAD();
    if (!Allowed(CallEvent::kInboundAnswered)) {
        return;
    }
    if (m_call.eStage == CallStage::kRinging && m_call.eDirection != CallDirection::kInbound) {
        AddLog("SendInboundOffhook ignored: an outbound call is on the phone");
        return;
    }
    if (m_call.eDirection != CallDirection::kInbound || m_call.eStage != CallStage::kRinging) {
        // The ringing was not seen (the call began before this session's events): the answer
        // makes the call.
        EndRun("an incoming call");
        CCall call;
        call.nSerial = ++m_nLastSerial;
        call.eDirection = CallDirection::kInbound;
        m_beforeDial.reset();
        m_call = std::move(call);
        // The status goes with the call, as when the ringing is heard.
        g_strStateIcon.Set("Textures/Img_Calling.png");
        g_strNowState.Set("Inbound");
    }
    m_strWaitingCaller.clear();  // the answered call is the one on the phone now
    m_call.strNumber = answer.strNumber;
    m_call.strType = "6";
    m_call.strCallId = answer.strCallId;
    m_call.strHostText = answer.strHostText;
    m_call.bAnswered = true;
    m_call.bRegistrable = true;
    m_tmLastCall = answer.tmAnswered;
    Enter(CallEvent::kInboundAnswered, CallStage::kTalking);
    PublishFlags();
    SetInboundCallStatistic(m_call.strCallId, m_call.strNumber, SecondsSinceLastCall());
}

void CCallController::OnCallEnded(CMessageView& messages, const CCallEnd& end) {
    KAVRO_CHECK_UI_THREAD();
    const std::string& text = end.strText;
    if (text.empty()) {
        kavro::engine::DebugLog("%s file error(%s)", kEntry, text.c_str());
        ShowWaitingState();
        messages.CallbackMsg(kEmptyEnd);
    }
    // Whose end it is: the call on the phone, or the last call when the agent found the phone
    // idle before its end arrived. A text names its call; an empty one is taken for the call
    // on the phone.
    const bool matches = text.empty() || text == m_call.strHostText;
    const bool onPhone = OnPhone(m_call.eStage);
    const bool lateEnd = m_call.eStage == CallStage::kIdle && m_call.nSerial != 0 &&
                         !m_call.bEndHandled && !m_call.strHostText.empty();
    if (!(onPhone || lateEnd) || !matches || !Allowed(CallEvent::kCallEnded)) {
        AddLog("%s end of no call of this console ignored(%s)", kEntry, text.c_str());
        if (!m_strWaitingCaller.empty() &&
            kavro::calls::CallEndNumber(text, false, g_strSimOperator.Get()) ==
                m_strWaitingCaller) {
            // The call that waited has ended before it was taken.
            m_strWaitingCaller.clear();
        }
        PublishFlags();
        return;
    }
    m_call.bEndHandled = true;
    const bool watched = m_run.eStep == RunStep::kInCall && m_run.bAutomatic && m_call.bAutomatic &&
                         !m_call.bLimitHungUp;
    if (watched) {
        // Answered, or ended before the no-answer limit: the automatic run ends with it.
        AddLog("%s user disconnect auto call", kEntry);
        EndRun("the call ended before the no-answer limit or was answered");
    }
    const bool recordOn = g_strUseRecord.Get() == "1";
    const std::string number = kavro::calls::CallEndNumber(text, recordOn, g_strSimOperator.Get());
    AddLog("%s(%s), (%s)", kEntry, number.c_str(), text.c_str());
    if (!kavro::ui::SessionOpenFlag().load()) {
        // No session (logged out, or the logout completed meanwhile): nothing to notify.
        AddLog("%s no session, no dropped-call notice", kEntry);
        EndRun("no session");
        Enter(CallEvent::kCallEnded, CallStage::kIdle);
        PublishFlags();
        ShowWaitingState();
        TakeWaitingCaller();
        return;
    }
    Enter(CallEvent::kCallEnded, CallStage::kEnded);
    PublishFlags();
    AddLog("CallbackDropCall start");
    CDropNotice notice;
    notice.nSerial = m_call.nSerial;
    notice.strCallId = m_call.strCallId;
    notice.strType = m_call.strType;
    CMyTime since = m_tmLastCall;
    CMyTime until = end.tmEnd;
    notice.nSeconds = since.GetIntervalSecond(until);
    if (!StartDropNotice(kavro::ui::CSceneHandle::Current(), notice)) {
        EndRun("the dropped-call notice could not be started");
        Enter(CallEvent::kCallEnded, CallStage::kIdle);
        PublishFlags();
        ShowWaitingState();
        TakeWaitingCaller();
    }
}

void CCallController::OnDropReply(CChainScreens screens, uint64_t serial, const CWorkReply& reply) {
    KAVRO_CHECK_UI_THREAD();
    if (serial != m_call.nSerial || !Allowed(CallEvent::kDropReply)) {
        AddLog("CallbackDropCall reply of call %llu ignored",
               static_cast<unsigned long long>(serial));
        return;
    }
    m_tmLastCall = CMyTime();
    ShowWaitingState();
    if (!m_strWaitingCaller.empty()) {
        // The incoming call is taken next: nothing of the run follows this call.
        EndRun("an incoming call waits");
    }
    HandleDropReply(screens, reply);
    TakeWaitingCaller();
}

void CCallController::HandleDropReply(CChainScreens screens, const CWorkReply& reply) {
    CReplyTail tail;
    tail.connectLog = "CallbackDropCall (Connect error)";
    tail.failedText = kDropFailed;
    tail.refusedLog = "CallbackDropCall error (%s)";
    if (JudgeReply(screens, reply, tail) != ReplyVerdict::kAccepted) {
        EndRun("the dropped-call notice failed or was refused");
        Enter(CallEvent::kDropReply, CallStage::kIdle);
        PublishFlags();
        AddLog("CallbackDropCall end");
        return;
    }
    screens.Get<kavro::ui::CResultView>().ShowResultCounts(reply.vtItems);
    PullResultCountPoll();
    // Still on only when the no-answer limit ended the call: it rang out unanswered.
    const bool unanswered = m_run.eStep == RunStep::kInCall && m_run.bAutomatic;
    if (unanswered && !screens.Get<kavro::ui::CCustomerView>().GetPreviewTitle().empty()) {
        ++m_run.nUnanswered;
        m_run.eStep = RunStep::kRegistering;
        Enter(CallEvent::kDropReply, CallStage::kRegistering);
        PublishFlags();
        RegisterNoAnswer(screens);
        AddLog("CallbackDropCall end");
        return;
    }
    if (unanswered) {
        EndRun("no preview title");
    }
    Enter(CallEvent::kDropReply, CallStage::kIdle);
    PublishFlags();
    AddLog("CallbackDropCall end");
}

void CCallController::OnNextCustomer(CChainScreens screens, uint64_t token,
                                     const CWorkReply& reply) {
    KAVRO_CHECK_UI_THREAD();
    kavro::ui::CResultView& results = screens;
    if (token != m_run.nToken || m_run.eStep != RunStep::kNextCustomer || !ChainWanted(results)) {
        AddLog("QueryData next customer no longer wanted");
        if (token == m_run.nToken && m_run.eStep == RunStep::kNextCustomer) {
            EndRun("the next customer is no longer wanted");
        }
        return;
    }
    if (!TakeNextCustomer(screens, reply.vtRows, m_run.nToken)) {
        results.SetNextAfterResult(false);
        EndRun("no next customer");
        return;
    }
    m_run.eStep = RunStep::kHistory;
    PublishFlags();
}

void CCallController::OnChainHistory(CChainScreens screens, uint64_t token, bool bOk) {
    kavro::ui::CResultView& results = screens;
    KAVRO_CHECK_UI_THREAD();
    if (token != m_run.nToken || m_run.eStep != RunStep::kHistory) {
        return;
    }
    if (!bOk) {
        results.SetNextAfterResult(false);
        EndRun("the history could not be fetched");
        return;
    }
    if (!ChainWanted(results)) {
        EndRun("the chain is no longer wanted");
        return;
    }
    results.SetNextAfterResult(false);
    if (!WorkflowSeams().Get()->CallAction) {
        AddLog("QueryCallHistory no outbound call in this build, nothing is dialled");
        EndRun("no outbound call in this build");
        return;
    }
    if (!m_run.bAutomatic) {
        // A quick result's chain ends with the next customer's dial.
        m_run = CRun{};
        PublishFlags();
        WorkflowSeams().Get()->CallAction(screens);
        return;
    }
    m_run.eStep = RunStep::kPausing;
    PublishFlags();
    const uint64_t runToken = m_run.nToken;
    m_pause = kavro::foundation::PostDelayedAppTask(
        "automatic call pause", std::chrono::milliseconds(AutoCallPauseMs().load()), [runToken] {
            Post<CChainScreens>(
                "automatic call pause",
                [runToken](CCallController& c, CChainScreens s) { c.OnPauseElapsed(s, runToken); });
        });
    if (m_pause.Empty()) {
        EndRun("the pause could not be started");
    }
}

void CCallController::OnPauseElapsed(CChainScreens screens, uint64_t token) {
    KAVRO_CHECK_UI_THREAD();
    if (token != m_run.nToken || m_run.eStep != RunStep::kPausing) {
        return;
    }
    m_pause = kavro::foundation::CTaskHandle();
    const auto seams = WorkflowSeams().Get();
    if (!seams->CallAction) {
        EndRun("no outbound call in this build");
        return;
    }
    seams->CallAction(screens);
}

void CCallController::Post(const char* what, std::function<void(CCallController&)> work) {
    kavro::engine::PerformInUiThread([what, work = std::move(work)] {
        if (CCallController* controller = CallController()) {
            work(*controller);
        } else {
            AddLog("Call event %s dropped: no call controller", what);
        }
    });
}

void CCallController::PostToController(
    const char* what, const kavro::ui::CSceneHandle* target,
    std::function<void(CCallController&, kavro::ui::CSceneViews&)> work) {
    // A worker's reply goes to the scene it was started for; a host event to the scene there is.
    std::optional<kavro::ui::CSceneHandle> scene;
    if (target != nullptr) {
        scene = *target;
    }
    kavro::engine::PerformInUiThread([what, scene, work = std::move(work)] {
        CCallController* controller = CallController();
        kavro::ui::CSceneViews* views = scene ? scene->Get() : kavro::ui::MainScene();
        if (controller == nullptr || views == nullptr) {
            AddLog("Call event %s dropped: no %s", what,
                   controller == nullptr ? "call controller" : "scene");
            return;
        }
        work(*controller, *views);
    });
}

void InstallCallController(std::unique_ptr<CCallController> controller) {
    KAVRO_CHECK_UI_THREAD();
    Installed() = std::move(controller);
}

std::unique_ptr<CCallController> RemoveCallController() {
    KAVRO_CHECK_UI_THREAD();
    return std::move(Installed());
}

CCallController* CallController() {
    KAVRO_CHECK_UI_THREAD();
    return Installed().get();
}

}  // namespace kavro::workflow

namespace kavro::workflow {

void CallAction(kavro::ui::CCallScreens screens) {
    if (CCallController* calls = CallController()) {
        calls->PressCallButton(screens);
    } else {
        AddLog("PreCallAction no call controller");
    }
}

void DialNextCustomer(kavro::ui::CCallScreens screens) {
    if (CCallController* calls = CallController()) {
        calls->DialNextCustomer(screens);
    }
}

void CustomerChanged() {
    if (CCallController* calls = CallController()) {
        calls->CustomerChanged();
    }
}

}  // namespace kavro::workflow
