// Logging in through the login form against kavro-sim: the form checks, the session that opens,
// the refusals and their follow-up (re-login with "Ignore", the password refusal, an unknown
// code that ends the program), and the server's no-answer time.
#include "engine/settings_store.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "protocol/login_process.h"
#include "tests/workflow/workflow_fixture.h"

namespace kavro::workflow::test {
namespace {

using namespace kavro::engine;

// Every test built on this fixture drives the form of a live scene and then compares three sides:
// what the screen shows, which globals changed, and what the simulator's journal recorded.
// OpenSessionElsewhere prepares the case of an agent who is already logged in.
class LoginTest : public WorkflowTest {
  protected:
    // The agent's session opened from another phone, still open.
    static void OpenSessionElsewhere(const CTestAgent& agent) {
        // The query goes straight to the server without the form, so the scene under test takes no
        // part in it. It does leave an entry in the simulator's 1001 journal, which is why the
        // tests that call this helper count it as logins[0].
        CLoginProcess other;
        other.m_LoginInfo.m_strUserID = agent.user;
        other.m_LoginInfo.m_strSvcID = agent.service;
        other.m_LoginInfo.m_strAgentNm = agent.name;
        other.m_LoginInfo.m_strPhoneNumber = "01077776666";
        other.m_LoginInfo.m_strPassword = agent.password;
        // A failed ASSERT here leaves only this helper, not the test that called it; the caller
        // carries on with its own checks.
        ASSERT_TRUE(other.Query(true)) << other.m_strError;
        ASSERT_EQ(other.m_strResult, "0000");
    }
    static void CloseKeyboard() {
        // No box is being edited when no keyboard is open, so the null check lets this be called
        // at any moment.
        if (EditBox* editing = EditBox::GetEditingBox()) {
            editing->CloseKeyboard(EditBox::EndAction::kUnknown);
        }
    }
    void TearDown() override {
        // The box being edited is reached through a static call and not through the fixture, so it
        // is closed here before the base class takes its own things down.
        CloseKeyboard();
        WorkflowTest::TearDown();
    }
};

TEST_F(LoginTest, AMissingFieldIsNamedAndNothingIsSent) {
    struct CCase {
        // Index into the form's boxes: 0 user ID, 1 service ID, 2 agent name, 3 password.
        int emptyBox;
        const char* message;
    };
    const CCase cases[] = {
        {0, "ID를 입력해 주세요."},
        {1, "서비스ID를 입력해 주세요."},
        {2, "상담원명 입력해 주세요."},
        {3, "비밀번호를 입력해 주세요."},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.message);
        const char* values[] = {kAgent01.user, kAgent01.service, kAgent01.name, kAgent01.password};
        for (int i = 0; i < 4; ++i) {
            // All four boxes are written in each round, so the box emptied in the round before is
            // filled again. With emptyBox 1 the form holds user, "", name, password.
            SceneWidgets(*m_pScene).m_vtLoginEdit[static_cast<size_t>(i)]->SetText(
                i == c.emptyBox ? "" : values[i]);
        }
        // Control 100 of the login panel submits the form. It is touched directly because the
        // boxes were filled by hand, one of them left empty.
        Touch(Control(SceneWidgets(*m_pScene).m_Login.pPanel, 100));
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(MessageShown());
        EXPECT_EQ(MessageText(), c.message);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, kavro_mobile::OK_CLOSE);
        Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
        // The message has to be gone before the next round, or that round could read the old text.
        EXPECT_FALSE(MessageShown());
    }
    // Read after the loop, so one check covers all four attempts: none of them reached the
    // simulator as a 1001 request.
    EXPECT_TRUE(m_Sim.Journal("1001").empty());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible());
}

TEST_F(LoginTest, AnEmptyServerAddressStopsBeforeAnyConnection) {
    // The form itself is filled completely below, so the field checks pass and the missing address
    // is what stops the login.
    g_strDBServerIP.Set("");
    FillLogin(kAgent01);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(MessageText(), "IP주소를 입력해 주세요.");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, kavro_mobile::OK_CLOSE_RESTORE);
    EXPECT_NE(LogText().find("IP Address Empty."), std::string::npos);
    EXPECT_TRUE(m_Sim.Journal("1001").empty());
}

TEST_F(LoginTest, ASuccessfulLoginOpensTheSessionAndStartsItsWorkInOrder) {
    LoginAs(kAgent01);
    // The main screen with the agent, the consult codes and the statistics.
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Lobby.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtAgent->GetText(), kAgent01.name);
    // Each entry is the code, a dot and its text. The whole list is compared, so a changed order
    // fails as well as a missing entry.
    EXPECT_EQ(m_pScene->GetConsultResults(),
              (std::vector<std::string>{"0000.통화완료", "0001.재통화약속", "0002.가망고객",
                                        "0006.통화예약", "9001.부재중", "9002.연락안됨"}));
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[0]->GetText(), "1.통화성공");
    EXPECT_EQ(m_pScene->GetResultValue(1), "0000.통화완료");
    // Count row 0 is the poll's result count; the statistics fill the rows after it.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[1]->GetText(), "42");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[2]->GetText(), "17");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[3]->GetText(), "4");
    // GetCountValue uses the same row numbers as the labels: row 3 gives "4" both ways.
    EXPECT_EQ(m_pScene->GetCountValue(3), "4");

    // The comparison is exact: a start that is missing, doubled or out of order fails. Against a
    // server that takes no recordings the same list lacks "sweep".
    EXPECT_EQ(SeamCalls(), (std::vector<std::string>{"sweep", "poll", "phone on", "disk"}));
    EXPECT_TRUE(g_bStorageThread.load());
    EXPECT_TRUE(m_pScene->IsScheduled(kavro_mobile::kRefreshKey));
    EXPECT_EQ(g_strNowState.Get(), "대기중");
    // The label may take over the global state only on a later step, so the scene is stepped until
    // both agree before the picture is checked.
    StepUntil([this] { return SceneWidgets(*m_pScene).m_pTxtState->GetText() == "대기중"; }, 1000);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pImgState->GetTexturePath(), "Textures/Img_Waiting.png");

    // Identity and upload account of the session, remembered for the next start.
    EXPECT_EQ(g_strUserID.Get(), "agent01");
    EXPECT_FALSE(g_strToken.Get().empty());
    EXPECT_EQ(g_strServerFTPDir.Get(), "/upload/wf");
    EXPECT_EQ(g_nFTPServerPort.load(), 2222);
    // The value kept under S_AGENT_ID is the agent's name, not the user ID "agent01".
    EXPECT_EQ(SettingsStore::Instance().GetStringForKey(S_AGENT_ID, ""), "김상담");
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pChkAutoCall->IsVisible());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pTxtRecord->IsVisible());

    // The password is in no log line and no longer in the form.
    EXPECT_EQ(LogText().find(kAgent01.password), std::string::npos);
    // This line has to be found, which also shows that the password search above ran over a log
    // that really contains the login.
    EXPECT_NE(LogText().find("SetLogin send query(agent01), (svc01), (김상담), (01099998888), ()"),
              std::string::npos);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit[3]->GetText(), "");
}

TEST_F(LoginTest, NoAnswerTime55LetsTheAgentChooseAndStartsFrom54) {
    LoginAs(kAgent01);
    EXPECT_EQ(g_nNoAnswerTime.load(), 55);
    // The limit starts one second below the server's 55. A server time of 40 is taken over
    // unchanged and locks the box, as the seed test at the end shows.
    EXPECT_EQ(g_nNoAnswerTimeLimit.load(), 54);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pNoAnswerEdit->IsEnabled());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pNoAnswerEdit->GetText(), "54");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pIgnoreCountEdit->GetText(), "3");
}

TEST_F(LoginTest, TakingOverAnOpenSessionSendsIgnoreAfterOk) {
    OpenSessionElsewhere(kAgent01);

    FillLogin(kAgent01);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(MessageText(), "이미 사용중인 상담원입니다.\n연결을 끊고 다시 로그인 하시겠습니까?");
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nConfirmAction, kavro_mobile::CONFIRM_RELOGIN);
    EXPECT_EQ(EditBox::GetEditingBox(), SceneWidgets(*m_pScene).m_vtLoginEdit[2]);
    // The password box still holds the password for the second attempt.
    Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
    ASSERT_TRUE(StepUntil([this] { return m_pScene->m_bLoggedIn.load(); })) << MessageText();
    ASSERT_TRUE(Settle());

    const std::vector<std::string> logins = m_Sim.Journal("1001");
    ASSERT_EQ(logins.size(), 3u);
    EXPECT_EQ(logins[1].find("\"Ignore\""), std::string::npos) << logins[1];
    EXPECT_NE(logins[2].find("\"Ignore\""), std::string::npos) << logins[2];
    // The session is the console's now; re-login is used up.
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bRelogin);
}

TEST_F(LoginTest, CancellingTheTakeOverSendsNothingMore) {
    OpenSessionElsewhere(kAgent01);

    FillLogin(kAgent01);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());
    Touch(SceneWidgets(*m_pScene).m_pMsgCancel);
    ASSERT_TRUE(Settle());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bRelogin);
    EXPECT_FALSE(MessageShown());
    EXPECT_EQ(m_Sim.Journal("1001").size(), 2u);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible());
}

TEST_F(LoginTest, AWrongPasswordClearsTheReloginSoTheNextLoginDoesNotTakeOver) {
    OpenSessionElsewhere(kAgent01);

    FillLogin(kAgent01);
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());
    // The agent takes over, but with a mistyped password.
    Type(SceneWidgets(*m_pScene).m_vtLoginEdit[3], "wrong-pw");
    Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(MessageText(), "비밀번호가 잘못되었습니다.");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bRelogin);
    EXPECT_EQ(EditBox::GetEditingBox(), SceneWidgets(*m_pScene).m_vtLoginEdit[3]);
    Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);

    // With the right password the open session is refused again: no "Ignore" was sent.
    Type(SceneWidgets(*m_pScene).m_vtLoginEdit[3], kAgent01.password);
    Touch(Control(SceneWidgets(*m_pScene).m_Login.pPanel, 100));
    ASSERT_TRUE(Settle());
    EXPECT_EQ(MessageText(), "이미 사용중인 상담원입니다.\n연결을 끊고 다시 로그인 하시겠습니까?");
    const std::vector<std::string> logins = m_Sim.Journal("1001");
    ASSERT_EQ(logins.size(), 4u);
    EXPECT_NE(logins[2].find("\"Ignore\""), std::string::npos);
    EXPECT_EQ(logins[3].find("\"Ignore\""), std::string::npos) << logins[3];
}

TEST_F(LoginTest, RefusalsKeepTheLoginScreenWithTheirFollowUp) {
    // Box indexes start at 0, so -1 cannot be mistaken for one.
    constexpr int kNoFocus = -1;
    struct CCase {
        CTestAgent agent;
        const char* fault;  // a refusal the simulator sends instead of its own answer
        const char* message;
        int okAction;
        int focusedBox;
        // The default lets a case leave this out when its refusal sets no confirm action; only the
        // wrong-name case names one.
        int confirmAction = kavro_mobile::CONFIRM_NONE;
    };
    // The first two refusals come from the simulator's own check of the agent data. The other
    // three use a valid agent and force the result code.
    const CCase cases[] = {
        {{"nobody", "svc01", "김상담", "demo0101"},
         nullptr,
         "서버에 등록되지 않았습니다.\n관리자에게 문의하세요.",
         kavro_mobile::OK_CLOSE,
         0},
        {{"agent01", "svc01", "다른이름", "demo0101"},
         nullptr,
         "등록되지 않은 상담원입니다.",
         kavro_mobile::OK_CLOSE,
         2,
         kavro_mobile::CONFIRM_RELOGIN},
        {kAgent01, "fault 1001 result 9920", "로그인 수를 초과했습니다.\n관리자에게 문의하세요.",
         kavro_mobile::OK_CLOSE, kNoFocus},
        {kAgent01, "fault 1001 result 9921", "로그인에 실패 했습니다.\n잠시 후 다시 시도해 주세요.",
         kavro_mobile::OK_CLOSE, kNoFocus},
        // Its OK also restores the box's one-button layout.
        {kAgent01, "fault 1001 result 9929",
         "설정하신 IP 주소가 잘못되었습니다.\n설정 창에서 다시 설정해 주세요.",
         kavro_mobile::OK_CLOSE_RESTORE, kNoFocus},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.message);
        if (c.fault != nullptr) {
            ASSERT_EQ(m_Sim.Control(c.fault).back().substr(0, 2), "ok");
        }
        FillLogin(c.agent);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(MessageText(), c.message);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, c.okAction);
        // The wrong-name case leaves CONFIRM_RELOGIN set although its message has no cancel
        // button; its OK still just closes the message and no session opens.
        EXPECT_EQ(SceneWidgets(*m_pScene).m_nConfirmAction, c.confirmAction);
        EXPECT_FALSE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());
        if (c.focusedBox == kNoFocus) {
            EXPECT_EQ(EditBox::GetEditingBox(), nullptr);
        } else {
            EXPECT_EQ(EditBox::GetEditingBox(),
                      SceneWidgets(*m_pScene).m_vtLoginEdit[static_cast<size_t>(c.focusedBox)]);
        }
        Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
        EXPECT_FALSE(MessageShown());
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible());
        EXPECT_FALSE(m_pScene->m_bLoggedIn);
        // These refusals let the agent try again, unlike an unknown code, whose OK ends the
        // program.
        EXPECT_FALSE(Director::Instance().IsEndRequested());
        // The first two cases leave a box in edit. Without this, the cases with kNoFocus would
        // find that box instead of null.
        CloseKeyboard();
        if (c.fault != nullptr) {
            // Removes the forced result so that it cannot answer the login of the next case.
            ASSERT_EQ(m_Sim.Control("clear 1001").back().substr(0, 2), "ok");
        }
    }
}

TEST_F(LoginTest, AnUnknownRefusalShowsNoTextAndItsOkEndsTheProgram) {
    ASSERT_EQ(m_Sim.Control("fault 1001 result 9999").back().substr(0, 2), "ok");
    FillLogin(kAgent01);
    ASSERT_TRUE(Settle());
    // Checked on its own because the text is empty: an empty MessageText alone would not show that
    // a message is open.
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(MessageText(), "");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, kavro_mobile::OK_QUIT);
    // The code appears in the log, since the message has no text to tell it.
    EXPECT_NE(LogText().find("Login Failed (9999)"), std::string::npos);
    Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
    EXPECT_TRUE(Director::Instance().IsEndRequested());
}

TEST_F(LoginTest, NoConnectionShowsTheTimeoutAndChangesNothing) {
    ASSERT_EQ(m_Sim.Control("fault 1001 close").back().substr(0, 2), "ok");
    FillLogin(kAgent01);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(MessageText(), "연결 시간이 초과되었습니다. 다시 시도해 주세요.");
    // The agent reads about a time-out, but the log names the cause as a connect error.
    EXPECT_NE(LogText().find("Login Failed (Connect error)"), std::string::npos);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible());
    EXPECT_FALSE(m_pScene->m_bLoggedIn);
    // The identity globals are filled by a successful login, so a failed one leaves the user ID
    // empty.
    EXPECT_TRUE(g_strUserID.Get().empty());
}

TEST_F(LoginTest, WithoutTheRecordingDirectoryTheSessionDoesNotStart) {
    SetHostConfigValue("AUTO_RECORD_DIR", "");
    FillLogin(kAgent01);
    ASSERT_TRUE(Settle());
    // rfind with position 0 tests whether the message starts with this text; whatever follows it
    // is left open.
    EXPECT_EQ(MessageText().rfind("녹음 파일 경로를\n찾을 수 없습니다.", 0), 0u) << MessageText();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, kavro_mobile::OK_QUIT);
    // The start stops before any 1003 request goes out.
    EXPECT_TRUE(m_Sim.Journal("1003").empty());
    EXPECT_FALSE(m_pScene->m_bLoggedIn);
}

// A server that takes no recordings.
class NoRecordingLoginTest : public WorkflowTest {
  protected:
    // Takes the usual test data and switches one setting. If the text "use_record = 1" were
    // missing there, find would return npos and replace would throw, so the test cannot run
    // unnoticed with recording still on.
    std::string DataText() override {
        std::string data = WorkflowTestData();
        const std::string on = "use_record = 1";
        data.replace(data.find(on), on.size(), "use_record = 0");
        return data;
    }
};

TEST_F(NoRecordingLoginTest, WithoutRecordingUploadsTheSweepStaysOffTheRestStarts) {
    LoginAs(kAgent01);
    // The same starts in the same order as with recording, only without "sweep".
    EXPECT_EQ(SeamCalls(), (std::vector<std::string>{"poll", "phone on", "disk"}));
    EXPECT_FALSE(g_bStorageThread.load());
    EXPECT_TRUE(m_pScene->IsScheduled(kavro_mobile::kRefreshKey));
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pTxtRecord->IsVisible());
}

// The bundled default seed: no-answer time 40.
class SeedLoginTest : public WorkflowTest {
  protected:
    std::string DataText() override { return {}; }
};

TEST_F(SeedLoginTest, UserIdBeginningWith99HidesAutomaticCallingAndTheServerTimeIsLocked) {
    LoginAs(kAgent99);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pChkAutoCall->IsVisible());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pTxtAutoCall->IsVisible());
    // 40 is used as it stands, without the one second taken off at 55, and the agent cannot edit
    // it.
    EXPECT_EQ(g_nNoAnswerTimeLimit.load(), 40);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pNoAnswerEdit->IsEnabled());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pNoAnswerEdit->GetText(), "40");
}

}  // namespace
}  // namespace kavro::workflow::test
