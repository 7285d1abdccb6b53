// The call workflows driven as the agent drives them, against a kavro-sim of their own: the call
// button, the phone's events through the host entry points (on host threads), the dropped-call
// notice and the registration, automatic calling with its no-answer watcher, inbound calls and
// the record information file. What the server received is read from the simulator's journal.
#include "engine/settings_store.h"
#include "foundation/my_time.h"
#include "foundation/record_info.h"
#include "foundation/record_info_file.h"
#include "foundation/settings_keys.h"
#include "foundation/time_limits.h"
#include "tests/workflow/calls_fixture.h"
#include "ui/deferred_actions.h"

namespace kavro::workflow::test {
namespace {

TEST_F(CallsTest, AnAnsweredCallIsRegisteredWithItsCallIdAndLeavesItsRecordFile) {
    PickPreviewCustomer("A반", "A001");
    CMyTime before;
    CallAndWaitForDial(1);
    EXPECT_EQ(g_strNowState.Get(), "Preview");
    EXPECT_EQ(g_strStateIcon.Get(), "Textures/Img_Calling.png");
    EXPECT_TRUE(g_bIsCalling.load());

    const auto start = LastParams(m_Sim, "1013");
    EXPECT_EQ(start.at(16), "");
    EXPECT_EQ(start.at(15), "8");
    EXPECT_EQ(start.at(6), "01011110001");
    const std::string callId = kavro::workflow::CallController()->Call().strCallId;
    ASSERT_EQ(callId.size(), 20u);

    const CPhone::CDial dial = m_Phone.Dials().back();
    EXPECT_EQ(dial.dial, "01011110001");
    const std::vector<std::string> items = Split(dial.text);
    ASSERT_EQ(items.size(), 13u) << dial.text;
    EXPECT_EQ(items[0], "127.0.0.1");
    EXPECT_EQ(items[1], "agent01");
    EXPECT_EQ(items[4], "OUT");
    EXPECT_EQ(items[5], callId);
    EXPECT_EQ(items[6], "01099998888");
    EXPECT_EQ(items[7], "01011110001");
    EXPECT_EQ(items[8], callId.substr(0, 8));
    EXPECT_EQ(items[9], callId.substr(8, 6));
    EXPECT_EQ(items[10], "A001");

    // The customer answered and hung up; the host reports the end with the text it was given.
    EndCall(dial.text);
    const auto drop = LastParams(m_Sim, "1015");
    EXPECT_EQ(drop.at(16), callId);
    EXPECT_EQ(drop.at(15), "8");
    EXPECT_EQ(drop.at(18), drop.at(19));
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(g_strNowState.Get(), "대기중");
    EXPECT_EQ(g_strStateIcon.Get(), "Textures/Img_Waiting.png");
    EXPECT_FALSE(MessageShown()) << MessageText();

    const std::vector<std::string> files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(kavro::calls::IsRecordInfoFileName(files[0])) << files[0];
    // Named after the server's acceptance and the end, both today.
    EXPECT_EQ(files[0].substr(0, 9), std::string(before.GetDateSeqYMD()) + "_");
    EXPECT_EQ(FileText(m_strTxtDir + "/" + files[0]), dial.text);
    EXPECT_NE(LogText().find("Make record text file(" + m_strTxtDir + "/" + files[0]),
              std::string::npos);

    // The agent registers a success.
    TouchAndSettle(Button(1104));
    const auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(1), "A001");
    EXPECT_EQ(reg.at(6), "01011110001");
    EXPECT_EQ(reg.at(14), "1");
    EXPECT_EQ(reg.at(11), "1");
    EXPECT_EQ(reg.at(12), "0000");
    EXPECT_EQ(reg.at(7), "김하나");
    EXPECT_EQ(reg.at(16), callId);
    EXPECT_EQ(reg.at(4), "");
    EXPECT_EQ(MessageText(), "등록되었습니다.");
    EXPECT_EQ(m_pScene->GetSelectKey(), "");
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "");
}

TEST_F(CallsTest, TheReservationIsJoinedWithoutPaddingAndTravelsOnlyWithItsRegistration) {
    PickPreviewCustomer("A반", "A003");
    m_pScene->SetResultField(0, "1.통화성공");
    m_pScene->SetResultField(1, "0006.통화예약");
    m_pScene->SetResultField(2, "2020-01-31");
    m_pScene->SetResultField(3, "9시");
    m_pScene->SetResultField(4, "5분");
    TouchAndSettle(Button(1104));
    EXPECT_EQ(LastParams(m_Sim, "1014").at(4), "202001319500");
    // The simulator wants 14 digits: the registration fails and says so.
    EXPECT_TRUE(MessageShown());
    EXPECT_NE(MessageText(), "등록되었습니다.");
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);

    // The next registration of the same customer is no reservation: nothing of it remains.
    m_pScene->SetResultField(0, "3.무응답");
    m_pScene->SetResultField(1, "9001.부재중");
    TouchAndSettle(Button(1104));
    const auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(11), "3");
    EXPECT_EQ(reg.at(4), "");
    EXPECT_EQ(MessageText(), "등록되었습니다.");
}

TEST_F(CallsTest, RegistrationsAreCheckedAndConfirmed) {
    // No number: nothing is sent.
    TouchAndSettle(Button(1104));
    EXPECT_EQ(MessageText(), "전화번호가 입력되지 않았습니다.");
    EXPECT_TRUE(m_Sim.Journal("1014").empty());
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);

    // A number typed in by hand: a new customer, after the agent confirms.
    Type(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0], "010-7777-0001");
    TouchAndSettle(Button(1104));
    EXPECT_EQ(MessageText(), "신규데이터 입니다.\n통화 정보를 등록 하시겠습니까?");
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());
    EXPECT_TRUE(m_Sim.Journal("1014").empty());
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
    auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(1), "");
    EXPECT_EQ(reg.at(14), "4");
    EXPECT_EQ(reg.at(6), "01077770001");
    EXPECT_EQ(MessageText(), "등록되었습니다.");
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);

    // A completed customer (first list row 1/0000, history shown).
    struct CCase {
        const char* consult;
        const char* message;
        bool confirm;  // a confirm box whose yes registers a change (kind 3)
    };
    const CCase cases[] = {
        {"0001.재통화약속", "통화 완료된 데이터는 재통화 약속을 할 수 없습니다.", false},
        {"0006.통화예약", "통화 완료된 데이터는 통화 예약을 할 수 없습니다.", false},
        {"0000.통화완료", "통화 완료된 고객입니다.\n통화 정보를 변경하시겠습니까?", true},
    };
    // The refusals leave the customer on screen; the confirmed change comes last.
    PickPreviewCustomer("E반", "E001");
    ASSERT_TRUE(StepUntil([this] { return m_pScene->HasCallHistoryRows(); }));
    auto& rows = SceneWidgets(*m_pScene).m_vtListData;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.front()->m_strField[0], "E001");
    // The results of the customer's last call, as the completed-calls list carries them.
    rows.front()->m_strField[10] = "1.통화성공";
    rows.front()->m_strField[11] = "0000.통화완료";
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.consult);
        m_pScene->SetResultField(0, "1.통화성공");
        m_pScene->SetResultField(1, c.consult);
        const size_t sent = m_Sim.Journal("1014").size();
        TouchAndSettle(Button(1104));
        EXPECT_EQ(MessageText(), c.message);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible(), c.confirm);
        EXPECT_EQ(m_Sim.Journal("1014").size(), sent);
        TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
        if (c.confirm) {
            reg = LastParams(m_Sim, "1014");
            EXPECT_EQ(m_Sim.Journal("1014").size(), sent + 1);
            EXPECT_EQ(reg.at(1), "E001");
            EXPECT_EQ(reg.at(14), "3");
            EXPECT_EQ(MessageText(), "등록되었습니다.");
            TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
        } else {
            EXPECT_EQ(m_Sim.Journal("1014").size(), sent);
        }
    }
}

TEST_F(CallsTest, AnAutomaticRunRegistersNoAnswersUntilTheAgentHangsUp) {
    kavro::engine::SettingsStore::Instance().SetIntegerForKey(S_TWO_IGNORE_COUNT, 3);
    TimeLimits().nNoAnswerGraceMs = 50;
    g_bIsAutoCall = true;
    PickPreviewCustomer("A반", "A002");
    // The agent notes something about A002; it stays with A002.
    Type(SceneWidgets(*m_pScene).m_vtCallInfoEdit[5], "두 번 부재");
    g_nNoAnswerTimeLimit = 0;
    // A002 rings out, then A001 (the chain's first customer without history).
    CallAndWaitForDial(1);
    ASSERT_TRUE(StepUntil([this] { return m_Phone.Dials().size() >= 2; }, 20000)) << LogText();
    // The third call waits for the agent (each call takes the limit when it is dialled).
    g_nNoAnswerTimeLimit = 60;
    ASSERT_TRUE(StepUntil([this] { return m_Phone.Dials().size() >= 3; }, 20000)) << LogText();
    ASSERT_TRUE(StepUntil([this] { return m_Sim.Journal("1014").size() == 2; }));

    const std::vector<std::map<int, std::string>> regs = AllParams(m_Sim, "1014");
    ASSERT_EQ(regs.size(), 2u);
    // The history of A002 already held two "3.무응답": the third gives "9002.연락안됨".
    EXPECT_EQ(regs[0].at(1), "A002");
    EXPECT_EQ(regs[0].at(11), "3");
    EXPECT_EQ(regs[0].at(12), "9002");
    EXPECT_EQ(regs[0].at(13), "두 번 부재");
    EXPECT_EQ(regs[1].at(1), "A001");
    EXPECT_EQ(regs[1].at(13), "") << "the memo was A002's";
    EXPECT_EQ(regs[1].at(11), "3");
    EXPECT_EQ(regs[1].at(12), "9001");
    EXPECT_EQ(m_Sim.Journal("1015").size(), 2u);
    EXPECT_EQ(m_Phone.Drops().size(), 2u);
    EXPECT_TRUE(g_bIsNowAutoCall.load());
    EXPECT_NE(LogText().find("DisconnectThreadTime (auto call)"), std::string::npos);
    EXPECT_NE(LogText().find("AddCallResult end & QueryData"), std::string::npos);

    // The hang-up button ends the run: the call ends, and nothing is registered or dialled.
    TouchAndSettle(Button(1101));
    ASSERT_TRUE(StepUntil([this] { return m_Sim.Journal("1015").size() == 3; }));
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EXPECT_FALSE(g_bAutoCallDisconnectThread.load());
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(m_Sim.Journal("1014").size(), 2u);
    EXPECT_EQ(m_Phone.Dials().size(), 3u);
    EXPECT_NE(LogText().find("Press disconnect"), std::string::npos);
}

TEST_F(CallsTest, TheHangUpBetweenTwoCallsOfARunDialsNobody) {
    TimeLimits().nNoAnswerGraceMs = 50;
    kavro::workflow::AutoCallPauseMs() = 1500;
    g_bIsAutoCall = true;
    PickPreviewCustomer("A반", "A002");
    g_nNoAnswerTimeLimit = 0;
    CallAndWaitForDial(1);
    // Unanswered, registered; the next customer's call waits for the pause.
    ASSERT_TRUE(StepUntil([this] {
        return m_Sim.Journal("1011").size() >= 2 && g_bIsCalling.load() && !m_Phone.InCall();
    }));
    TouchAndSettle(Button(1101));  // the pause ends within the settle
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(g_strNowState.Get(), "대기중");
    EXPECT_EQ(m_Phone.Dials().size(), 1u);
    EXPECT_EQ(m_Phone.Drops().size(), 1u) << "nothing was on the phone to hang up";
    EXPECT_EQ(m_Sim.Journal("1013").size(), 1u);
    EXPECT_NE(LogText().find("QueryCallHistory automatic calling ended during the pause"),
              std::string::npos);
}

TEST_F(CallsTest, TheNoAnswerButtonRegistersAndDialsTheNextCustomer) {
    PickPreviewCustomer("A반", "A001");
    Touch(Button(1113));
    ASSERT_TRUE(StepUntil([this] { return !m_Phone.Dials().empty(); }));
    ASSERT_TRUE(Settle());
    const auto reg = LastParams(m_Sim, "1014");
    EXPECT_EQ(reg.at(1), "A001");
    EXPECT_EQ(reg.at(11), "3");
    EXPECT_EQ(reg.at(12), "9001");
    EXPECT_EQ(reg.at(14), "1");
    EXPECT_FALSE(MessageShown()) << "no \"등록되었습니다.\" box in a chain: " << MessageText();
    // A001 and A002 have a history now: the next customer of the title is A003.
    EXPECT_EQ(m_pScene->GetSelectKey(), "A003");
    EXPECT_EQ(m_Phone.Dials().back().dial, "01011110003");
    EXPECT_FALSE(g_bIsNowAutoCall.load()) << "a quick result is no automatic run";
}

TEST_F(CallsTest, TheSmsGoesToTheDialForm) {
    kavro::ui::HostPort().Amend([this](kavro::ui::CHostPort& port) {
        port.SendSMS = [this](int kind, const std::string& number, const std::string& text) {
            m_strSms = std::to_string(kind) + " " + number + " [" + text + "]";
        };
    });
    Type(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0], "010-1234-5678");
    g_bIsTwoNumber = true;
    TouchAndSettle(Button(1102));
    EXPECT_EQ(m_strSms, "0 *28101012345678 []");
    SetHostConfigValue("SIM_OPERATOR", "45006");
    TouchAndSettle(Button(1102));
    EXPECT_EQ(m_strSms, "0 01012345678# []");
}

TEST_F(CallsTest, ABusyPhoneIsRefusedWithoutARequest) {
    PickPreviewCustomer("A반", "A001");
    m_bIdle = false;
    TouchAndSettle(Button(1101));
    EXPECT_EQ(MessageText(), "통화중에는 전화를 걸 수 없습니다.");
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_TRUE(m_Sim.Journal("1013").empty());
    EXPECT_TRUE(m_Phone.Dials().empty());
    TouchAndSettle(SceneWidgets(*m_pScene).m_pMsgConfirm);
    // The quick results refuse the same way.
    TouchAndSettle(Button(1113));
    EXPECT_EQ(MessageText(), "통화중에는 전화를 걸 수 없습니다.");
    EXPECT_TRUE(m_Sim.Journal("1014").empty());
}

TEST_F(CallsTest, CallEndsTheHostGetsWrong) {
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    const std::string text = m_Phone.Dials().back().text;
    // Reported twice: one notice, one file.
    EndCall(text);
    EndCall(text);
    EXPECT_EQ(m_Sim.Journal("1015").size(), 1u);
    EXPECT_EQ(RecordFiles().size(), 1u);

    // The next call ends without its text: the agent is told, the notice still goes.
    CallAndWaitForDial(2);
    EndCall("");
    EXPECT_EQ(MessageText(), "전화끊기 실패\n데이터가 비어있거나\nAndroid 버전이 9.0 이상입니다.");
    EXPECT_EQ(m_Sim.Journal("1015").size(), 2u);
    EXPECT_EQ(RecordFiles().size(), 1u) << "a text without items gives no file";
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(g_strNowState.Get(), "대기중");
}

TEST_F(CallsTest, AReplyWithoutACallIdStillDialsWithTodaysStamp) {
    ASSERT_EQ(m_Sim.Control("fault 1013 result 0000").back().substr(0, 2), "ok");
    PickPreviewCustomer("A반", "A001");
    CMyTime now;
    CallAndWaitForDial(1);
    const std::vector<std::string> items = Split(m_Phone.Dials().back().text);
    ASSERT_EQ(items.size(), 13u);
    EXPECT_EQ(items[5], "");
    EXPECT_EQ(items[8], now.GetDateSeqYMD());
    EXPECT_EQ(items[9].size(), 6u);
}

TEST_F(CallsTest, AnInboundTwoNumberCallShowsTheCallerAndIsRegistered) {
    g_bInbound = true;
    SetHostConfigValue("SIM_OPERATOR", "45008");
    OnHostThread([] { kavro::host::RunIncomingNumber("*7701011110002"); });
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pInfoQueryEdit->GetText(), "01011110002");
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "01011110002");
    EXPECT_EQ(g_strNowState.Get(), "Inbound");
    EXPECT_TRUE(g_bIsCalling.load());
    ASSERT_FALSE(m_Sim.Journal("1012").empty());
    EXPECT_NE(m_Sim.Journal("1012").back().find("\"01011110002\""), std::string::npos);

    OnHostThread([] { kavro::host::RunInboundOffhook(); });
    ASSERT_TRUE(Settle());
    ASSERT_EQ(m_Phone.InboundFiles().size(), 1u);
    const std::string text = m_Phone.InboundFiles().back();
    const std::vector<std::string> items = Split(text);
    ASSERT_EQ(items.size(), 13u) << text;
    EXPECT_EQ(items[4], "IN");
    EXPECT_EQ(items[5].size(), 20u);
    EXPECT_EQ(items[7], "7701011110002");
    EXPECT_EQ(items[10], "");
    const auto start = LastParams(m_Sim, "1013");
    EXPECT_EQ(start.at(16), items[5]);
    EXPECT_EQ(start.at(15), "6");
    EXPECT_EQ(start.at(6), "*7701011110002");

    EndCall(text);
    const auto drop = LastParams(m_Sim, "1015");
    EXPECT_EQ(drop.at(16), items[5]);
    EXPECT_EQ(drop.at(15), "6");
    const std::vector<std::string> files = RecordFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(FileText(m_strTxtDir + "/" + files[0]), text);
}

TEST_F(CallsTest, AnIncomingCallInTheBackgroundIsShownOnTheReturn) {
    g_bInbound = true;
    kavro::ui::SetBackground(true);
    OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_TRUE(kavro::ui::HasDeferred(g_pLastFunction));
    // The answer still registers the call at once.
    OnHostThread([] { kavro::host::RunInboundOffhook(); });
    ASSERT_TRUE(Settle());
    EXPECT_EQ(LastParams(m_Sim, "1013").at(15), "6");

    kavro::ui::SetBackground(false);
    kavro::ui::RunDeferredActions();
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "01011110002");
    EXPECT_FALSE(kavro::ui::HasDeferred(g_pLastFunction));
}

TEST_F(CallsTest, WithInboundOffAnAnsweredCallsEndIsIgnoredOnce) {
    g_bInbound = false;
    OnHostThread([] { kavro::host::RunIncomingNumber("01011110002"); });
    OnHostThread([] { kavro::host::RunInboundOffhook(); });
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_InformationQuery.pRoot->IsVisible());
    EXPECT_TRUE(m_Phone.InboundFiles().empty());
    EndCall("01011110002");
    EXPECT_TRUE(m_Sim.Journal("1015").empty());
    EXPECT_TRUE(RecordFiles().empty());

    // The next call end is handled.
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    EndCall(m_Phone.Dials().back().text);
    EXPECT_EQ(m_Sim.Journal("1015").size(), 1u);
    EXPECT_EQ(RecordFiles().size(), 1u);
}

TEST_F(CallsTest, ACallEndAfterTheLogoutKeepsItsRecordFile) {
    PickPreviewCustomer("A반", "A001");
    CallAndWaitForDial(1);
    const std::string text = m_Phone.Dials().back().text;
    m_pScene->SetLogout();
    EndCall(text);
    EXPECT_TRUE(m_Sim.Journal("1015").empty());
    EXPECT_FALSE(g_bIsCalling.load());
    EXPECT_EQ(RecordFiles().size(), 1u);
}

TEST_F(CallsTest, TheCheckBoxesAreSavedAtOnce) {
    auto* two = SceneWidgets(*m_pScene).m_pChkTwoNumber;
    auto* autoCall = SceneWidgets(*m_pScene).m_pChkAutoCall;
    const bool twoBefore = two->IsSelected();
    Touch(two);
    EXPECT_EQ(g_bIsTwoNumber.load(), !twoBefore);
    EXPECT_EQ(SettingsStore::Instance().GetBoolForKey(S_TWO_NUMBER, twoBefore), !twoBefore);
    const bool autoBefore = autoCall->IsSelected();
    Touch(autoCall);
    EXPECT_EQ(g_bIsAutoCall.load(), !autoBefore);
    EXPECT_EQ(SettingsStore::Instance().GetBoolForKey(S_AUTO_CALL, autoBefore), !autoBefore);
}

}  // namespace
}  // namespace kavro::workflow::test
