// The calls in the orders an agent, the phone and the server produce beside the main paths: a
// run that ends in any of its ways leaves nothing behind, a hang-up while the call ID is asked
// for dials nobody, the call ID stays with its call through the information query, the memo
// stays with its customer, the buttons keep their numbers apart, a failed call ID request gives
// the button back; and the choices the main paths do not show (record form, side tab, start
// times).
#include <ctime>

#include "engine/settings_store.h"
#include "foundation/my_time.h"
#include "foundation/record_info_file.h"
#include "foundation/time_limits.h"
#include "tests/support/scene_probe.h"
#include "tests/workflow/calls_fixture.h"
#include "ui/deferred_actions.h"
#include "ui/tags.h"

namespace kavro::workflow::test {
namespace {

constexpr const char* kBusy = "통화중에는 전화를 걸 수 없습니다.";

class CallOrderTest : public CallsTest {
  protected:
    // An automatic run from A002: its call rings out at once, "3.무응답" is registered and the
    // chain is in the pause before A001's call when this returns.
    void RunIntoThePause() {
        TimeLimits().nNoAnswerGraceMs = 50;
        AutoCallPauseMs() = 1500;
        g_bIsAutoCall = true;
        PickPreviewCustomer("A반", "A002");
        g_nNoAnswerTimeLimit = 0;
        CallAndWaitForDial(1);
        ASSERT_TRUE(StepUntil([this] {
            return m_Sim.Journal("1014").size() == 1 && m_Sim.Journal("1011").size() >= 2 &&
                   CallController()->Run().eStep == RunStep::kPausing;
        })) << LogText();
        g_nNoAnswerTimeLimit = 60;
    }
    // An incoming call from 01011110002 (inbound handling on) that the agent answered; *text is
    // the record information text the host was given.
    void AnswerIncomingCall(std::string* text) {
        g_bInbound = true;
        OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
        ASSERT_TRUE(Settle());
        OnHostThread([] { kavro::host::RunInboundOffhook(); });
        ASSERT_TRUE(Settle());
        ASSERT_FALSE(m_Phone.InboundFiles().empty());
        *text = m_Phone.InboundFiles().back();
    }
    void UntickAutomaticCalling() {
        CheckBox* box = SceneWidgets(*m_pScene).m_pChkAutoCall;
        if (g_bIsAutoCall.load()) {
            box->SetSelected(true);
            Touch(box);
        }
        ASSERT_FALSE(g_bIsAutoCall.load());
    }
    // Seconds since the epoch of a record file's start (its name's first 15 characters).
    static long StartOf(const std::string& name) {
        std::tm tm{};
        if (name.size() < 15 || !strptime(name.substr(0, 15).c_str(), "%Y%m%d_%H%M%S", &tm)) {
            return -1;
        }
        tm.tm_isdst = -1;
        return static_cast<long>(std::mktime(&tm));
    }
    static long Now() { return static_cast<long>(std::time(nullptr)); }
    // Milliseconds from a to b.
    static long long MsBetween(CMyTime a, CMyTime b) {
        return static_cast<long long>(a.GetIntervalSecond(b)) * 1000 + b.MilliSecond() -
               a.MilliSecond();
    }
    void CloseMessage() {
        if (MessageShown()) {
            TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
        }
    }
};

// Every way an automatic run can end ends its state: the next call that the customer answers and
// ends is not registered as unanswered, and nobody else is dialled.
enum class RunEnd { kBusyPhone, kUntickedDuringTheRun, kIncomingCallInThePause };

class RunEndTest : public CallOrderTest, public ::testing::WithParamInterface<RunEnd> {};

TEST_P(RunEndTest, LeavesNoAutomaticStateBehind) {
    RunIntoThePause();
    std::string lastText;
    switch (GetParam()) {
        case RunEnd::kBusyPhone:
            m_bIdle = false;
            ASSERT_TRUE(StepUntil([this] { return MessageText() == kBusy; })) << LogText();
            ASSERT_TRUE(Settle());
            m_bIdle = true;
            CloseMessage();
            UntickAutomaticCalling();
            // The agent calls the customer on the screen; it answers and hangs up.
            CallAndWaitForDial(2);
            lastText = m_Phone.Dials().back().text;
            break;
        case RunEnd::kUntickedDuringTheRun:
            UntickAutomaticCalling();
            // The chain still dials A001, now as an ordinary call.
            ASSERT_TRUE(StepUntil([&] { return m_Phone.Dials().size() == 2; }));
            ASSERT_TRUE(Settle());
            lastText = m_Phone.Dials().back().text;
            break;
        case RunEnd::kIncomingCallInThePause:
            g_bInbound = true;
            OnHostThread([] { kavro::host::RunIncomingNumber("01099990000"); });
            OnHostThread([] { kavro::host::RunInboundOffhook(); });
            ASSERT_TRUE(Settle());
            ASSERT_EQ(m_Phone.InboundFiles().size(), 1u);
            lastText = m_Phone.InboundFiles().back();
            // The pause would have ended meanwhile.
            StepUntil([] { return false; }, 1700);
            break;
    }
    EndCall(lastText);
    StepUntil([] { return false; }, 300);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_Sim.Journal("1014").size(), 1u) << "only the unanswered call's \"3.무응답\"";
    EXPECT_EQ(m_Phone.Dials().size(), GetParam() == RunEnd::kIncomingCallInThePause ? 1u : 2u);
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EXPECT_FALSE(g_bAutoCallDisconnectThread.load());
    EXPECT_FALSE(g_bIsCalling.load());
}

INSTANTIATE_TEST_SUITE_P(Ways, RunEndTest,
                         ::testing::Values(RunEnd::kBusyPhone, RunEnd::kUntickedDuringTheRun,
                                           RunEnd::kIncomingCallInThePause),
                         [](const ::testing::TestParamInfo<RunEnd>& param) {
                             switch (param.param) {
                                 case RunEnd::kBusyPhone:
                                     return std::string("BusyPhoneAtTheNextCall");
                                 case RunEnd::kUntickedDuringTheRun:
                                     return std::string("AutomaticCallingUnticked");
                                 case RunEnd::kIncomingCallInThePause:
                                     return std::string("IncomingCallInThePause");
                             }
                             return std::string("?");
                         });

// An early end (the customer hangs up before the limit, no recording) ends the run.
TEST_F(CallOrderTest, ACallEndedBeforeTheLimitEndsTheRun) {
    TimeLimits().nNoAnswerGraceMs = 50;
    g_bIsAutoCall = true;
    PickPreviewCustomer("A반", "A002");
    g_nNoAnswerTimeLimit = 60;
    CallAndWaitForDial(1);
    EXPECT_TRUE(g_bAutoCallDisconnectThread.load());
    EndCall(m_Phone.Dials().back().text);
    StepUntil([] { return false; }, 300);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_Sim.Journal("1014").empty());
    EXPECT_EQ(m_Phone.Dials().size(), 1u);
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EXPECT_NE(LogText().find("user disconnect auto call"), std::string::npos);
}

// A hang-up while the server is asked for the call ID cancels the dial and the run.
TEST_F(CallOrderTest, AHangUpDuringTheCallIdRequestDialsNobody) {
    ASSERT_EQ(m_Sim.Control("fault 1013 delay 400").back().substr(0, 2), "ok");
    g_bIsAutoCall = true;
    g_nNoAnswerTimeLimit = 60;
    PickPreviewCustomer("A반", "A001");
    Touch(Button(1101));
    EXPECT_TRUE(g_bIsCalling.load());
    Touch(Button(1101));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_Sim.Journal("1013").size(), 1u);
    EXPECT_TRUE(m_Phone.Dials().empty());
    EXPECT_EQ(LogText().find("DisconnectThreadTime start"), std::string::npos);
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EXPECT_EQ(g_strNowState.Get(), "대기중");
    // The next press dials.
    CallAndWaitForDial(1);
    EXPECT_EQ(m_Phone.Dials().size(), 1u);
    EXPECT_NE(MessageText(), kBusy);
}

// The caller's row of the information query only names the customer: the inbound call keeps
// its ID for its dropped-call notice and its result.
TEST_F(CallOrderTest, AnInboundCallKeepsItsIdWhenTheAgentPicksTheCallersRow) {
    std::string text;
    ASSERT_NO_FATAL_FAILURE(AnswerIncomingCall(&text));
    const std::string callId = Split(text).at(5);
    ASSERT_EQ(callId.size(), 20u);
    const std::vector<Node*>& rows = SceneWidgets(*m_pScene).m_pInfoQueryScroll->GetChildren();
    ASSERT_FALSE(rows.empty());
    const std::string key = Label(rows[0], 0);
    TouchAndSettle(rows[0]);
    EXPECT_EQ(m_pScene->GetSelectKey(), key);
    EndCall(text);
    EXPECT_EQ(LastParams(m_Sim, "1015").at(16), callId);
    TouchAndSettle(Button(1104));
    const auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(16), callId);
    EXPECT_EQ(reg.at(1), key);
}

// The return to the foreground runs the parked caller screen before the UI thread takes the
// events queued in the background: the status follows the call all the same.
TEST_F(CallOrderTest, ACallerScreenParkedInTheBackgroundShowsTheRingingCall) {
    g_bInbound = true;
    kavro::ui::SetBackground(true);
    OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
    // As applicationWillEnterForeground does it, with the controller's event still queued.
    kavro::ui::SetBackground(false);
    kavro::ui::RunDeferredActions();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(g_bIsCalling.load());
    EXPECT_EQ(g_strNowState.Get(), "Inbound");
    ASSERT_TRUE(StepUntil(
        [this] { return SceneWidgets(*m_pScene).m_pTxtState->GetText() == "Inbound"; }, 2000));
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pCallButtonText->GetText(), "끊기");
}

// An emptied customer panel names no customer: a result registered after a reset goes out as
// a new customer (after the agent confirms), never under the key of the customer shown before.
enum class PanelReset { kInboundCaller, kClearButton };

class PanelResetTest : public CallOrderTest, public ::testing::WithParamInterface<PanelReset> {};

TEST_P(PanelResetTest, RegistersNoCustomerShownBefore) {
    g_bInbound = true;
    PickPreviewCustomer("A반", "A005");
    ASSERT_EQ(m_pScene->GetSelectKey(), "A005");
    std::string number;
    if (GetParam() == PanelReset::kInboundCaller) {
        OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
        number = "01011110002";
    } else {
        TouchAndSettle(Button(1100));
        Type(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0], "010-7777-0001");
        number = "01077770001";
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_pScene->GetSelectKey(), "");
    TouchAndSettle(Button(1104));
    EXPECT_EQ(MessageText(), "신규데이터 입니다.\n통화 정보를 등록 하시겠습니까?");
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
    const auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(1), "");
    EXPECT_EQ(reg.at(14), "4");
    EXPECT_EQ(reg.at(6), number);
}

INSTANTIATE_TEST_SUITE_P(Resets, PanelResetTest,
                         ::testing::Values(PanelReset::kInboundCaller, PanelReset::kClearButton),
                         [](const ::testing::TestParamInfo<PanelReset>& param) {
                             return std::string(param.param == PanelReset::kInboundCaller
                                                    ? "AnInboundCallersScreen"
                                                    : "TheClearButtonAndATypedNumber");
                         });

// A second tap of the register button before the first registration's reply registers nothing
// more: the server sees the call's result once.
TEST_F(CallOrderTest, ADoubleTapOfRegisterRegistersOnce) {
    ASSERT_EQ(m_Sim.Control("fault 1014 delay 300").back().substr(0, 2), "ok");
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    EndCall(m_Phone.Dials().back().text);
    const size_t sent = m_Sim.Journal("1014").size();
    Touch(Button(1104));
    Touch(Button(1104));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(m_Sim.Journal("1014").size(), sent + 1);
    EXPECT_EQ(MessageText(), "등록되었습니다.");
    CloseMessage();
    // Once the reply is in, the button is heard again (the reset panel has no number now).
    TouchAndSettle(Button(1104));
    EXPECT_EQ(MessageText(), "전화번호가 입력되지 않았습니다.");
}

// A dial that places no call leaves the call before it the one a result names: the inbound
// call just ended is registered under its ID after a redial whose ID was refused or that the
// agent hung up while the ID was asked for.
enum class NoCallPlaced { kIdRefused, kHungUpDuringTheRequest };

class NoCallPlacedTest : public CallOrderTest,
                         public ::testing::WithParamInterface<NoCallPlaced> {};

TEST_P(NoCallPlacedTest, TheCallBeforeItKeepsItsRegistration) {
    std::string text;
    ASSERT_NO_FATAL_FAILURE(AnswerIncomingCall(&text));
    const std::string callId = Split(text).at(5);
    EndCall(text);
    TouchAndSettle(FindTag(SceneWidgets(*m_pScene).m_InformationQuery.pRoot, 7102));
    if (GetParam() == NoCallPlaced::kIdRefused) {
        ASSERT_EQ(m_Sim.Control("fault 1013 result 9925").back().substr(0, 2), "ok");
        TouchAndSettle(Button(1101));
        CloseMessage();
    } else {
        ASSERT_EQ(m_Sim.Control("fault 1013 delay 500").back().substr(0, 2), "ok");
        Touch(Button(1101));
        TouchAndSettle(Button(1101));
    }
    ASSERT_TRUE(m_Phone.Dials().empty());
    TouchAndSettle(Button(1104));
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);  // a new customer: the caller
    const auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(6), "01011110002");
    EXPECT_EQ(reg.at(16), callId);
}

INSTANTIATE_TEST_SUITE_P(Dials, NoCallPlacedTest,
                         ::testing::Values(NoCallPlaced::kIdRefused,
                                           NoCallPlaced::kHungUpDuringTheRequest),
                         [](const ::testing::TestParamInfo<NoCallPlaced>& param) {
                             return std::string(param.param == NoCallPlaced::kIdRefused
                                                    ? "ItsIdRefused"
                                                    : "HungUpDuringTheIdRequest");
                         });

// An incoming call that rings while the console's outbound call is on the phone (call waiting,
// or a ring that crossed the dial) becomes the current call when the outbound call ends: its
// status and button follow it, and its answer and end are the console's.
// The ringing of the next call may reach the console before the end of the call on the phone
// (the host reports them on threads of their own), whichever way that call went.
class WaitingCallerTest : public CallOrderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaitingCallerTest, AnIncomingCallThatWaitedIsTakenAtTheEndOfTheCallOnThePhone) {
    g_bInbound = true;
    const bool outboundFirst = GetParam();
    std::string first;
    if (outboundFirst) {
        PickPreviewCustomer("A반", "A001");
        CallAndWaitForDial(1);
        first = m_Phone.Dials().back().text;
    } else {
        ASSERT_NO_FATAL_FAILURE(AnswerIncomingCall(&first));
    }
    OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(CallController()->Call().eDirection,
              outboundFirst ? CallDirection::kOutbound : CallDirection::kInbound);
    EndCall(first);
    EXPECT_EQ(LastParams(m_Sim, "1015").at(15), outboundFirst ? "8" : "6");
    EXPECT_EQ(CallController()->Call().eDirection, CallDirection::kInbound);
    EXPECT_EQ(g_strNowState.Get(), "Inbound");
    EXPECT_TRUE(g_bIsCalling.load());
    OnHostThread([] { kavro::host::RunInboundOffhook(); });
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Phone.InboundFiles().size(), outboundFirst ? 1u : 2u);
    const std::string inbound = m_Phone.InboundFiles().back();
    EXPECT_NE(inbound, first);
    EndCall(inbound);
    const auto drop = LastParams(m_Sim, "1015");
    EXPECT_EQ(drop.at(15), "6");
    EXPECT_EQ(drop.at(16), Split(inbound).at(5));
    EXPECT_FALSE(g_bIsCalling.load());
}

// A host that reports every call end with an empty text: the end of the call that waited is not
// taken for a repeat of the end before it, which came after its ringing.
TEST_F(CallOrderTest, EmptyCallEndsOfTwoCallsEndBoth) {
    g_bInbound = true;
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
    ASSERT_TRUE(Settle());
    EndCall("");
    CloseMessage();
    ASSERT_EQ(m_Sim.Journal("1015").size(), 1u);
    OnHostThread([] { kavro::host::RunInboundOffhook(); });
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Phone.InboundFiles().size(), 1u);
    const std::string inbound = m_Phone.InboundFiles().back();
    EXPECT_TRUE(g_bIsCalling.load());
    EndCall("");
    CloseMessage();
    ASSERT_EQ(m_Sim.Journal("1015").size(), 2u);
    EXPECT_EQ(LastParams(m_Sim, "1015").at(16), Split(inbound).at(5));
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(g_strNowState.Get(), "대기중");
}

INSTANTIATE_TEST_SUITE_P(Calls, WaitingCallerTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "AfterAnOutboundCall" : "AfterAnInboundCall";
                         });

// A result the agent registers while the automatic run's call is still on the phone ends the
// run: nobody is dialled over the call, and its end registers nothing more.
TEST_F(CallOrderTest, ARegistrationDuringTheRunsCallEndsTheRun) {
    TimeLimits().nNoAnswerGraceMs = 50;
    AutoCallPauseMs() = 50;
    g_bIsAutoCall = true;
    PickPreviewCustomer("A반", "A002");
    CallAndWaitForDial(1);
    TouchAndSettle(Button(1104));
    EXPECT_EQ(MessageText(), "등록되었습니다.");
    CloseMessage();
    ASSERT_EQ(m_Sim.Journal("1014").size(), 1u);
    EXPECT_EQ(CallController()->Run().eStep, RunStep::kOff);
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EndCall(m_Phone.Dials().back().text);
    EXPECT_FALSE(StepUntil([this] { return m_Phone.Dials().size() > 1; }, 300));
    EXPECT_EQ(m_Sim.Journal("1014").size(), 1u);
    EXPECT_FALSE(g_bIsCalling.load());
}

// A result registered while a redial still asks for its call ID is the last call's.
TEST_F(CallOrderTest, ARegistrationDuringARedialsIdRequestNamesTheLastCall) {
    std::string text;
    ASSERT_NO_FATAL_FAILURE(AnswerIncomingCall(&text));
    EndCall(text);
    TouchAndSettle(FindTag(SceneWidgets(*m_pScene).m_InformationQuery.pRoot, 7102));
    ASSERT_EQ(m_Sim.Control("fault 1013 delay 300").back().substr(0, 2), "ok");
    Touch(Button(1101));
    ASSERT_EQ(CallController()->Call().eStage, CallStage::kRequestingId);
    Touch(Button(1104));
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);  // a new customer: the caller
    ASSERT_TRUE(StepUntil([this] { return !m_Sim.Journal("1014").empty(); }, 2000));
    EXPECT_EQ(LastParams(m_Sim, "1014").at(16), Split(text).at(5));
}

// The logout question asks again at its confirm: a call that began while it was open keeps the
// session (with it the phone's events and the call's end, notice and record file).
TEST_F(CallOrderTest, ALogoutConfirmedDuringACallKeepsTheSession) {
    kavro::ui::CSceneProbe::SetPopupExitAndLogout(*m_pScene, 0);
    ASSERT_TRUE(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->IsVisible());
    std::string text;
    ASSERT_NO_FATAL_FAILURE(AnswerIncomingCall(&text));
    m_bIdle = false;  // the phone talks
    TouchAndSettle(SceneWidgets(*m_pScene).m_pExitAction);
    EXPECT_EQ(MessageText(),
              "통화중에는 프로그램을 종료할 수 없습니다.\n통화를 종료하고 다시 시도해 주세요.");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->IsVisible());
    EXPECT_TRUE(m_Sim.Journal("1002").empty());
    EXPECT_TRUE(kavro::ui::CSceneProbe::LoggedIn(*m_pScene));
    m_bIdle = true;
    EndCall(text);
    EXPECT_EQ(LastParams(m_Sim, "1015").at(16), Split(text).at(5));
}

// The phone is idle while the console asks for a dial's call ID: a logout confirmed then would
// dial the customer after the agent logged out.
TEST_F(CallOrderTest, ALogoutConfirmedDuringADialsIdRequestKeepsTheSession) {
    ASSERT_EQ(m_Sim.Control("fault 1013 delay 400").back().substr(0, 2), "ok");
    PickPreviewCustomer("A반", "A001");
    kavro::ui::CSceneProbe::SetPopupExitAndLogout(*m_pScene, 0);
    ASSERT_TRUE(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->IsVisible());
    Touch(Button(1101));
    Touch(SceneWidgets(*m_pScene).m_pExitAction);
    EXPECT_EQ(MessageText(),
              "통화중에는 프로그램을 종료할 수 없습니다.\n통화를 종료하고 다시 시도해 주세요.");
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(m_Sim.Journal("1002").empty());
    EXPECT_TRUE(kavro::ui::CSceneProbe::LoggedIn(*m_pScene));
    ASSERT_EQ(m_Phone.Dials().size(), 1u);
    EndCall(m_Phone.Dials().back().text);
}

// A customer row of a customer list is another customer: the last call's ID does not go with
// its registration.
TEST_F(CallOrderTest, ACustomerFromTheListRegistersWithoutTheLastCallsId) {
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    EndCall(m_Phone.Dials().back().text);
    // The agent takes A003 from the preview list.
    TouchAndSettle(Side(1105));
    Node* row = nullptr;
    for (Node* r : SceneWidgets(*m_pScene).m_pListDataScroll->GetChildren()) {
        if (Label(r, 0) == "A003") {
            row = r;
        }
    }
    ASSERT_NE(row, nullptr);
    TouchAndSettle(row);
    ASSERT_EQ(m_pScene->GetSelectKey(), "A003");
    TouchAndSettle(Button(1104));
    EXPECT_EQ(LastParams(m_Sim, "1014").at(1), "A003");
    EXPECT_EQ(LastParams(m_Sim, "1014").at(16), "");
}

// The SMS and lookup buttons take the customer's number without touching the recall search's.
TEST_F(CallOrderTest, SmsAndLookupLeaveTheRecallSearchItsNumber) {
    TouchAndSettle(Side(1108));
    std::vector<EditBox*>& boxes = SceneWidgets(*m_pScene).m_vtCallAgainEdit;
    Type(boxes[0], "20251201");
    Type(boxes[1], "20251231");
    Type(boxes[2], "0104444");
    TouchAndSettle(Control(SceneWidgets(*m_pScene).m_CallAgain.pPanel, 5101));
    ASSERT_EQ(LastParams(m_Sim, "1008").at(6), "0104444");
    Type(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0], "010-1234-5678");
    TouchAndSettle(Button(1102));
    TouchAndSettle(Button(1103));
    CloseMessage();
    // Back from the information query to the recall list, which turns a page.
    TouchAndSettle(FindTag(SceneWidgets(*m_pScene).m_InformationQuery.pRoot, 7102));
    const size_t sent = m_Sim.Journal("1008").size();
    TouchAndSettle(Button(1121));
    ASSERT_EQ(m_Sim.Journal("1008").size(), sent + 1) << MessageText();
    EXPECT_EQ(LastParams(m_Sim, "1008").at(6), "0104444");
}

// A call ID request that fails gives the call button back.
TEST_F(CallOrderTest, AFailedCallIdRequestReturnsToWaiting) {
    ASSERT_EQ(m_Sim.Control("fault 1013 close").back().substr(0, 2), "ok");
    PickPreviewCustomer("A반", "A001");
    TouchAndSettle(Button(1101));
    EXPECT_EQ(MessageText(), "CALLID 조회 실패\n연결 시간이 초과되었습니다. 다시 시도해 주세요.");
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(g_strNowState.Get(), "대기중");
    ASSERT_TRUE(StepUntil(
        [this] { return SceneWidgets(*m_pScene).m_pCallButtonText->GetText() == "전화\n걸기"; },
        2000));
    EXPECT_TRUE(m_Phone.Dials().empty());
}

// With recording off the host gets the record form first and the dial form second.
TEST_F(CallOrderTest, WithRecordingOffTheHostGetsTheRecordForm) {
    g_strUseRecord.Set("0");
    g_bIsTwoNumber = true;
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    EXPECT_EQ(m_Phone.Dials().back().text, "28101011110001");
    EXPECT_EQ(m_Phone.Dials().back().dial, "*28101011110001");
}

// An automatic call needs a preview title as well as its key: without it nobody watches.
TEST_F(CallOrderTest, WithoutAPreviewTitleNoCallIsAutomatic) {
    g_bIsAutoCall = true;
    g_nNoAnswerTimeLimit = 60;
    PickPreviewCustomer("A반", "A001");
    m_pScene->SetPreviewTitle("");
    CallAndWaitForDial(1);
    EXPECT_EQ(LogText().find("DisconnectThreadTime start"), std::string::npos);
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EXPECT_FALSE(g_bAutoCallDisconnectThread.load());
}

// The side tab a registration comes from gives its kind.
TEST_F(CallOrderTest, TheSideTabGivesTheRegistrationKind) {
    const char* kinds[] = {"1", "2", "2", "2", "3"};
    PickPreviewCustomer("A반", "A001");
    for (int side = 0; side < 5; ++side) {
        SCOPED_TRACE(side);
        m_pScene->SetSelectKey("A001");
        m_pScene->SetCallInfoText(0, "01011110001");
        m_pScene->SetSideIndex(side);
        TouchAndSettle(Button(1104));
        EXPECT_EQ(LastParams(m_Sim, "1014").at(14), kinds[side]);
        CloseMessage();
    }
}

// The record file of an outbound call starts when the server accepted it; that of an inbound
// call one second before its number arrived. Neither takes the other's time.
TEST_F(CallOrderTest, RecordFilesStartAtTheirOwnCallsTimes) {
    CMyTime longAgo;
    longAgo.AddHour(-3);
    g_InCallTime.Set(longAgo);
    PickPreviewCustomer("A반", "A001");
    const long beforeDial = Now();
    CallAndWaitForDial(1);
    const long afterDial = Now();
    EndCall(m_Phone.Dials().back().text);
    std::vector<std::string> files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_GE(StartOf(files[0]), beforeDial) << files[0];
    EXPECT_LE(StartOf(files[0]), afterDial) << files[0];
    fs::remove(m_strTxtDir + "/" + files[0]);

    g_CallTime.Set(longAgo);
    g_bInbound = true;
    CMyTime before;
    OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
    CMyTime after;
    // One second before the number arrived, to the millisecond.
    CMyTime start = g_InCallTime.Get();
    EXPECT_LE(MsBetween(start, before), 1000);
    EXPECT_GE(MsBetween(start, after), 1000);
    OnHostThread([] { kavro::host::RunInboundOffhook(); });
    ASSERT_TRUE(Settle());
    EndCall(m_Phone.InboundFiles().back());
    files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].substr(0, 15),
              std::string(start.GetDateSeqYMD()) + "_" + start.GetTimeSeqHMS())
        << files[0];
}

}  // namespace
}  // namespace kavro::workflow::test
