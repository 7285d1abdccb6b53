// The two requests that follow every call: the dropped-call notice ("1015") as soon as the call
// has ended, with the automatic "3.무응답" of an unanswered automatic call, and the result
// registration ("1014") with its checks, confirm boxes and the way on to the next customer.
#include <string>

#include "engine/settings_store.h"
#include "engine/thread_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/my_format.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "protocol/work_exchange.h"
#include "ui/host_port.h"
#include "ui/list_kind.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"
#include "workflow/reply_tail.h"
#include "workflow/ui_steps.h"

using kavro::protocol::CWorkReply;

using kavro::ui::CChainScreens;

namespace kavro::workflow {

namespace {

// RegisterNoAnswer compares this whole text with field 2 of the history rows, so the label must
// match what those rows hold, not only the digit. AddCallResult later reduces it to its digits,
// and "3" is what goes to the server.
constexpr const char* kNoAnswer = "3.무응답";
constexpr const char* kUnreachable = "9002.연락안됨";

// What one registration sends, copied from the panels on the UI thread.
struct CRegistration {
    uint64_t nToken = 0;  // names the registration's reply for the call controller
    std::string selectKey;
    std::string number;
    std::string regKind;
    // Both codes are digits only, cut from the panel texts by GetOnlyNumber: "3.무응답" becomes "3"
    // and "9002.연락안됨" becomes "9002".
    std::string resultCode;
    std::string consultCode;
    std::string customer[4];
    std::string memo;
    std::string callId;
    // The reservation date-time of this registration (result 1 with consult 0006), else empty.
    std::string resvDateTime;
    // The customer held a call reservation before (history present, last results 1/0006).
    bool heldReservation = false;
};

// A host port without an IsIdle function counts as busy, so the automatic registration stops there
// instead of going on blindly.
bool PhoneIdle() {
    const auto port = kavro::ui::HostPort().Get();
    return port->IsIdle && port->IsIdle();
}

// The automatic run ends (a registration that cannot be made).
void EndRun(const char* why) {
    if (CCallController* calls = CallController()) {
        calls->EndRun(why);
    }
}

// A message box now, or the pending one while the application is in the background.
void ShowConfirm(kavro::ui::CMessageView& messages, const std::string& text,
                 kavro::ui::CMessageActions actions) {
    using CMessageOnly = kavro::ui::CViews<kavro::ui::CMessageView>;
    if (!ParkIfBackground<CMessageOnly>(g_pMessageBoxFunction, [text, actions](CMessageOnly s) {
            s.Get<kavro::ui::CMessageView>().ShowMessage(text, actions, true);
        })) {
        messages.ShowMessage(text, actions, true);
    }
}

// The reply of a registration, on the UI thread.
void CompleteRegistration(CChainScreens screens, const CRegistration& reg,
                          const CWorkReply& reply) {
    kavro::ui::CResultView& results = screens;
    kavro::ui::CCustomerView& customer = screens;
    kavro::ui::CMessageView& messages = screens;
    CCallController* calls = CallController();
    CReplyTail tail;
    tail.connectLog = "AddCallResult (Connect error)";
    tail.failedText = FailedText("CALLID 조회 실패");
    tail.refusedLog = "AddCallResult error (%s)";
    if (JudgeReply(messages, reply, tail) != ReplyVerdict::kAccepted) {
        results.SetNextAfterResult(false);
        if (calls != nullptr) {
            calls->RegistrationEnded(results, reg.nToken, false, reg.callId);
        }
        AddLog("AddCallResult thread end");
        return;
    }
    if (reg.heldReservation && reg.resultCode == "1" && reg.consultCode == "0000") {
        // The customer's reservation is done: the counts change now, not at the next poll.
        PullResultCountPoll();
    }
    // The registered customer is done with: its key and call ID go now, so that a call end or
    // registration that follows cannot carry them again.
    if (customer.GetSelectKey() == reg.selectKey) {
        customer.SetSelectKey("");
    }
    if (calls != nullptr) {
        calls->RegistrationEnded(results, reg.nToken, true, reg.callId);
    }
    const bool goOn = calls != nullptr && calls->ContinueAfterRegistration(results);
    if (!goOn) {
        results.SetNextAfterResult(false);
        ShowCallMessageNow(messages, "등록되었습니다.");
    }
    results.ShowResultCounts(reply.vtItems);
    if (goOn) {
        // The result fields go back for the next customer before its rows are asked for.
        using CResultOnly = kavro::ui::CViews<kavro::ui::CResultView>;
        if (!kavro::ui::ParkOrClear(g_pClearScreenFunction,
                                    ForMainScene<CResultOnly>([](CResultOnly s) {
                                        s.Get<kavro::ui::CResultView>().ClearScreenAuto();
                                    }))) {
            results.ClearScreenAuto();
        }
        AddLog("AddCallResult end & QueryData");
        screens.Get<kavro::ui::CListsView>().SetOpenList(kavro::ui::kPreviewList);
        calls->FetchNextCustomer(customer);
        return;
    }
    results.SetRegistrationKind("");
    customer.ClearScreen(false);
    AddLog("AddCallResult thread end");
}

void RunRegistration(const kavro::ui::CSceneHandle& target, const CRegistration& reg) {
    kavro::protocol::CCallResultRequest request;
    request.strKey = reg.selectKey;
    request.strNumber = reg.number;
    request.strKind = reg.regKind;
    request.strResult = reg.resultCode;
    request.strConsult = reg.consultCode;
    for (size_t i = 0; i < 4; ++i) {
        request.strCustomer[i] = reg.customer[i];
    }
    request.strMemo = reg.memo;
    request.strCallId = reg.callId;
    // Only this registration's reservation: nothing of an earlier request travels on.
    request.strReservation = reg.resvDateTime;
    CWorkReply reply = ExchangeWork(request);
    OnUiThread<CChainScreens>(target, [reg, reply = std::move(reply)](CChainScreens screens) {
        CompleteRegistration(screens, reg, reply);
    });
}

}  // namespace

bool StartDropNotice(const kavro::ui::CSceneHandle& target, const CDropNotice& notice) {
    return kavro::foundation::PostAppTask("dropped-call notice", [target, notice] {
        kavro::protocol::CCallDropRequest request;
        request.strCallId = notice.strCallId;
        request.nSeconds = notice.nSeconds;
        request.strType = notice.strType;
        CWorkReply reply = ExchangeWork(request);
        CCallController::PostFor<CChainScreens>(target, "dropped-call reply",
                                                [serial = notice.nSerial, reply = std::move(reply)](
                                                    CCallController& calls, CChainScreens screens) {
                                                    calls.OnDropReply(screens, serial, reply);
                                                });
    });
}

void RegisterNoAnswer(CChainScreens screens) {
    KAVRO_CHECK_UI_THREAD();
    kavro::ui::CResultView& results = screens;
    if (!PhoneIdle()) {
        AddLog("Not Idle auto call");
        EndRun("the phone is busy");
        ShowCallMessageNow(screens, "통화중에는 전화를 걸 수 없습니다.");
        return;
    }
    const int ignoreCount = kavro::engine::SettingsStore::Instance().GetIntegerForKey(
        S_TWO_IGNORE_COUNT, kDefaultTwoIgnoreCount);
    int unanswered = 1;
    for (const auto& row : screens.Get<kavro::ui::CHistoryView>().GetLobbyResult()) {
        if (row && row->m_strField[2] == kNoAnswer) {
            ++unanswered;
        }
    }
    results.SetResultValue(0, kNoAnswer);
    if (unanswered < ignoreCount) {
        results.SetConsultResultList(true);
    } else {
        results.SetResultValue(1, kUnreachable);
    }
    AddLog("CallbackDropCall no answer %d of %d", unanswered, ignoreCount);
    results.SetSideIndex(0);
    PreAddCallResult(screens);
}

namespace {

// One registration at a time: a second tap of the register button (or a confirm box's yes)
// before the first registration's reply came back would register the same call twice.
bool RegistrationUnderWay() {
    const CCallController* calls = CallController();
    if (calls == nullptr || !calls->RegistrationUnderWay()) {
        return false;
    }
    AddLog("AddCallResult ignored: a registration is under way");
    return true;
}

}  // namespace

void PreAddCallResult(CChainScreens screens) {
    KAVRO_CHECK_UI_THREAD();
    kavro::ui::CCustomerView& customer = screens;
    kavro::ui::CResultView& results = screens;
    kavro::ui::CHistoryView& history = screens;
    kavro::ui::CMessageView& messages = screens;
    AddLog("Add Result");
    if (RegistrationUnderWay()) {
        return;
    }
    if (GetOnlyNumber(customer.GetCallInfoText(0)).empty()) {
        // Nothing can be registered: automatic work stops here.
        results.SetNextAfterResult(false);
        EndRun("no number to register");
        ShowCallMessageNow(messages, "전화번호가 입력되지 않았습니다.");
        return;
    }
    if (customer.GetSelectKey().empty()) {
        ShowConfirm(messages, "신규데이터 입니다.\n통화 정보를 등록 하시겠습니까?",
                    {kavro::ui::OK_CLOSE, kavro::ui::CONFIRM_NEW_CUSTOMER});
        return;
    }
    const int side = results.GetSideIndex();
    results.SetRegistrationKind(side == 0 ? "1" : (side == 4 ? "3" : "2"));
    if (!history.HasCallHistoryRows()) {
        AddLog("kavro_mobile::PreAddCallResult m_pLobbyScroll->getChildrenCount() == 0");
        AddCallResult(screens);
        return;
    }
    std::string callText, consultText;
    // Without a customer row the customer counts as not completed.
    history.FirstCustomerResults(&callText, &consultText);
    const std::string lastCall = GetOnlyNumber(callText);
    const std::string lastConsult = GetOnlyNumber(consultText);
    AddLog("kavro_mobile::PreAddCallResult strCallResult(%s) strConsultResult(%s)",
           lastCall.c_str(), lastConsult.c_str());
    if (!(lastCall == "1" && lastConsult == "0000")) {
        AddCallResult(screens);
        return;
    }
    const std::string r = GetOnlyNumber(results.GetResultValue(0));
    const std::string c = GetOnlyNumber(results.GetResultValue(1));
    if (r == "1" && (c == "0001" || c == "0006")) {
        results.SetNextAfterResult(false);
        EndRun("a completed customer cannot take this result");
        ShowCallMessageNow(messages, c == "0001"
                                         ? "통화 완료된 데이터는 재통화 약속을 할 수 없습니다."
                                         : "통화 완료된 데이터는 통화 예약을 할 수 없습니다.");
        return;
    }
    ShowConfirm(messages, "통화 완료된 고객입니다.\n통화 정보를 변경하시겠습니까?",
                {kavro::ui::OK_CLOSE, kavro::ui::CONFIRM_CHANGE_COMPLETED});
}

void AddCallResult(CChainScreens screens) {
    KAVRO_CHECK_UI_THREAD();
    if (RegistrationUnderWay()) {
        return;
    }
    const kavro::ui::CCustomerView& customer = screens;
    const kavro::ui::CResultView& results = screens;
    const kavro::ui::CHistoryView& history = screens;
    CRegistration reg;
    reg.selectKey = customer.GetSelectKey();
    reg.number = GetOnlyNumber(customer.GetCallInfoText(0));
    for (size_t i = 0; i < 4; ++i) {
        reg.customer[i] = customer.GetCallInfoText(i + 1);
    }
    reg.memo = customer.GetCallInfoText(5);
    reg.resultCode = GetOnlyNumber(results.GetResultValue(0));
    reg.consultCode = GetOnlyNumber(results.GetResultValue(1));
    if (reg.resultCode == "1" && reg.consultCode == "0006") {
        // The digits as they stand, without padding: 2020-01-31, "9시", "5분" give 202001319500.
        reg.resvDateTime = GetOnlyNumber(results.GetResultValue(2)) +
                           GetOnlyNumber(results.GetResultValue(3)) +
                           GetOnlyNumber(results.GetResultValue(4)) + "00";
    }
    reg.regKind = results.RegistrationKind();
    reg.heldReservation = !history.GetLobbyResult().empty() &&
                          GetOnlyNumber(history.GetLastCallResult()) == "1" &&
                          GetOnlyNumber(history.GetLastConsultResult()) == "0006";
    if (CCallController* calls = CallController()) {
        reg.callId = calls->RegistrationCallId();
        reg.nToken = calls->RegistrationStarted();
    }
    AddLog("AddCallResult thread start");
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    if (!kavro::foundation::PostAppTask("registration",
                                        [target, reg] { RunRegistration(target, reg); })) {
        CompleteRegistration(screens, reg, CWorkReply{});
    }
}

}  // namespace kavro::workflow
