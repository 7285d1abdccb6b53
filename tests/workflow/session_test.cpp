// The steps after the login (consult codes, statistics) when the server fails them, and the
// logout and exit through the exit/logout confirmation.
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "engine/settings_store.h"
#include "foundation/my_time.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "recording/result_count_poll.h"
#include "tests/support/scene_probe.h"
#include "tests/workflow/workflow_fixture.h"
#include "ui/session_flag.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"

namespace kavro::workflow::test {
namespace {

using namespace kavro::engine;

using SessionTest = WorkflowTest;

TEST_F(SessionTest, AConsultFailureExplainsItselfAndItsOkLogsOut) {
    struct CCase {
        const char* fault;
        const char* messageStart;
    };
    const CCase cases[] = {
        {"fault 1003 result 9907", "상담 결과를 가져올 수 없습니다.\n"},
        {"fault 1003 result 9903", "데이터 베이스 조회 오류\n"},
        {"fault 1003 close", "(상담 결과 불러오기 실패)\n연결 시간이 초과되었습니다."},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.fault);
        ASSERT_EQ(m_Sim.Control(c.fault).back().substr(0, 2), "ok");
        // Each round takes over the session the round before left open on the server.
        SceneWidgets(*m_pScene).m_bRelogin = true;
        FillLogin(kAgent01);
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_Lobby.pRoot->IsVisible());
        EXPECT_EQ(MessageText().rfind(c.messageStart, 0), 0u) << MessageText();
        EXPECT_NE(MessageText().find("프로그램은 로그아웃 됩니다."), std::string::npos);
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_bLogout);
        EXPECT_TRUE(m_Sim.Journal("1017").empty());
        EXPECT_TRUE(SeamCalls().empty());

        Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible());
        EXPECT_FALSE(SceneWidgets(*m_pScene).m_Lobby.pRoot->IsVisible());
        EXPECT_FALSE(MessageShown());
        EXPECT_FALSE(SceneWidgets(*m_pScene).m_bLogout);
        EXPECT_FALSE(Director::Instance().IsEndRequested());
        // The form holds the stored identity again, without the password.
        EXPECT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit[0]->GetText(), "agent01");
        EXPECT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit[3]->GetText(), "");
    }
}

TEST_F(SessionTest, AStatisticsFailureLeavesTheMainScreenWithoutBackgroundWork) {
    for (const char* fault : {"fault 1017 result 9907", "fault 1017 close"}) {
        SCOPED_TRACE(fault);
        ASSERT_EQ(m_Sim.Control(fault).back().substr(0, 2), "ok");
        SceneWidgets(*m_pScene).m_bRelogin = true;
        FillLogin(kAgent01);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(MessageText(),
                  "통계를 불러오지 못했습니다.\n일시적일 수 있습니다.\n지속적으로 문제가 "
                  "발생하면\n관리자에게 문의 하세요.");
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_Lobby.pRoot->IsVisible());
        EXPECT_FALSE(kavro::ui::CSceneProbe::LoggedIn(*m_pScene));
        EXPECT_FALSE(m_pScene->IsScheduled(kavro_mobile::kRefreshKey));
        EXPECT_TRUE(SeamCalls().empty());
        // Closing the box keeps the main screen.
        Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_Lobby.pRoot->IsVisible());
        EXPECT_FALSE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible());
        m_pScene->SetLogout();
    }
}

TEST_F(SessionTest, LogoutReturnsToTheLoginScreenAndStopsTheSession) {
    LoginAs(kAgent01);
    Touch(Control(SceneWidgets(*m_pScene).m_pSidePanel, 1106));  // a list open at logout
    ASSERT_TRUE(Settle());
    Touch(Control(SceneWidgets(*m_pScene).m_pSidePanel, 1110));
    ASSERT_TRUE(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pExitActionText->GetText(), "로그아웃");
    Touch(SceneWidgets(*m_pScene).m_pExitAction);
    ASSERT_TRUE(StepUntil([this] { return SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible(); }));
    ASSERT_TRUE(Settle());

    EXPECT_FALSE(Director::Instance().IsEndRequested());
    EXPECT_FALSE(kavro::ui::CSceneProbe::LoggedIn(*m_pScene));
    EXPECT_FALSE(g_bStorageThread.load());
    EXPECT_FALSE(m_pScene->IsScheduled(kavro_mobile::kRefreshKey));
    const std::vector<std::string> calls = SeamCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.back(), "phone off");
    EXPECT_EQ(calls[calls.size() - 2], "end") << "the sweep goes idle at the logout";
    for (Node* root :
         {SceneWidgets(*m_pScene).m_Lobby.pRoot, SceneWidgets(*m_pScene).m_ListData.pRoot,
          SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot,
          SceneWidgets(*m_pScene).m_MessageBox.pRoot,
          SceneWidgets(*m_pScene).m_NoTouchArea.pRoot}) {
        EXPECT_FALSE(root->IsVisible());
    }
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Lobby.pPanel->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nListKind.load(), 0);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pSideItem, nullptr);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit[0]->GetText(), "agent01");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit[3]->GetText(), "");
    const std::vector<std::string> logouts = m_Sim.Journal("1002");
    ASSERT_EQ(logouts.size(), 1u);
    const nlohmann::json logout = nlohmann::json::parse(logouts[0], nullptr, false);
    EXPECT_TRUE(logout.is_object() && logout.value("result", nlohmann::json()) == "0000")
        << logouts[0];

    // The next login finds no open session.
    LoginAs(kAgent01);
    EXPECT_EQ(m_Sim.Journal("1001").size(), 2u);
}

// The result-count poll of a login sleeps until its next poll is due, three minutes on: what
// makes it poll sooner or end must wake it.
TEST_F(SessionTest, TheResultCountPollAsksAtOnceWhenPulledAndEndsWithTheSession) {
    LoginAs(kAgent01);
    const auto polls = [this] { return m_Sim.Journal("1016").size(); };
    const auto waitFor = [&](size_t count) {
        for (int i = 0; i < 500 && polls() < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return polls();
    };
    kavro::recording::StartResultCountPoll(
        {[] { return kavro::ui::SessionOpenFlag().load(); }, [] { return std::string("0"); }});
    EXPECT_EQ(waitFor(1), 1u) << "the first poll of a login comes at once";
    // A registration asks for a poll at its next check, long before the interval has passed.
    PullResultCountPoll();
    EXPECT_EQ(waitFor(2), 2u);

    Touch(Control(SceneWidgets(*m_pScene).m_pSidePanel, 1110));
    Touch(SceneWidgets(*m_pScene).m_pExitAction);
    ASSERT_TRUE(StepUntil([this] { return SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible(); }));
    EXPECT_TRUE(kavro::recording::WaitForResultCountPollsToEnd(2000))
        << "the poll ends with the session, not at its next poll";
    PullResultCountPoll();
    EXPECT_EQ(polls(), 2u);
}

TEST_F(SessionTest, ExitEndsTheProgramAfterTheLogout) {
    LoginAs(kAgent01);
    Touch(Control(SceneWidgets(*m_pScene).m_pSidePanel, 1111));
    ASSERT_TRUE(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pExitActionText->GetText(), "종료");
    Touch(SceneWidgets(*m_pScene).m_pExitAction);
    // The condition is the end request itself, not the login form as after a logout. Workers still
    // running are waited for in TearDown.
    ASSERT_TRUE(StepUntil([] { return Director::Instance().IsEndRequested(); }));
    EXPECT_EQ(m_Sim.Journal("1002").size(), 1u);
    EXPECT_EQ(SeamCalls().back(), "phone off");
}

TEST_F(SessionTest, TheLogoutSendsTheSecondsSinceTheLastCall) {
    LoginAs(kAgent01);
    CMyTime before;
    CMyTime lastCall = before;
    lastCall.AddSecond(-90);
    kavro::workflow::CallController()->RecordLastCall(lastCall);
    Touch(Control(SceneWidgets(*m_pScene).m_pSidePanel, 1110));
    Touch(SceneWidgets(*m_pScene).m_pExitAction);
    CMyTime after;
    ASSERT_TRUE(Settle());
    const std::vector<std::string> logouts = m_Sim.Journal("1002");
    ASSERT_EQ(logouts.size(), 1u);
    // Whole seconds; the logout may start in the second after "before" when the clock ticks
    // over meanwhile, never later than "after".
    const nlohmann::json entry = nlohmann::json::parse(logouts[0], nullptr, false);
    ASSERT_TRUE(entry.is_object() && entry.contains("request")) << logouts[0];
    bool found = false;
    for (int seconds = 90; seconds <= 90 + before.GetIntervalSecond(after); ++seconds) {
        for (const nlohmann::json& piece : entry["request"]) {
            found = found || piece == std::to_string(seconds);
        }
    }
    EXPECT_TRUE(found) << logouts[0];
}

TEST_F(SessionTest, ALogoutRefusedForAnUnknownSessionLogsOutOnceWithTheLogoutsMessage) {
    struct CCase {
        const char* fault;
        const char* message;
    };
    const CCase cases[] = {
        {"fault 1002 result 9923", "토큰이 다릅니다. 로그아웃을 합니다."},
        {"fault 1002 result 9922", "사용자를 찾을 수 없습니다.\n초기 상태로 돌아갑니다."},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.fault);
        SceneWidgets(*m_pScene).m_bRelogin =
            true;  // each round takes over the session the last one left
        LoginAs(kAgent01);
        ASSERT_EQ(m_Sim.Control(c.fault).back().substr(0, 2), "ok");
        Touch(Control(SceneWidgets(*m_pScene).m_pSidePanel, 1110));
        Touch(SceneWidgets(*m_pScene).m_pExitAction);
        ASSERT_TRUE(Settle());
        // The text is the logout's, resolved while the main screen still showed.
        EXPECT_EQ(MessageText(), c.message);
        EXPECT_TRUE(MessageShown());
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible());
        EXPECT_FALSE(kavro::ui::CSceneProbe::LoggedIn(*m_pScene));
        // The logout has happened: OK only closes the box. A second SetLogout would refill the
        // login form from the stored identity over what the agent typed meanwhile.
        EXPECT_FALSE(SceneWidgets(*m_pScene).m_bLogout);
        Type(SceneWidgets(*m_pScene).m_vtLoginEdit[0], "typed");
        Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
        EXPECT_FALSE(MessageShown());
        EXPECT_EQ(SceneWidgets(*m_pScene).m_vtLoginEdit[0]->GetText(), "typed");
        EXPECT_FALSE(Director::Instance().IsEndRequested());
        Type(SceneWidgets(*m_pScene).m_vtLoginEdit[0], kAgent01.user);
        ASSERT_EQ(m_Sim.Control("clear 1002").back().substr(0, 2), "ok");
    }
}

TEST_F(SessionTest, ALogoutTheServerNoLongerKnowsStillLogsOutLocally) {
    LoginAs(kAgent01);
    ASSERT_EQ(m_Sim.Control("kick agent01").back().substr(0, 2), "ok");
    Touch(Control(SceneWidgets(*m_pScene).m_pSidePanel, 1110));
    Touch(SceneWidgets(*m_pScene).m_pExitAction);
    ASSERT_TRUE(Settle());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible());
    EXPECT_TRUE(MessageShown());
    EXPECT_EQ(MessageText(), "토큰이 다릅니다. 로그아웃을 합니다.");
    EXPECT_NE(LogText().find("Logout error(9923)"), std::string::npos);
    EXPECT_FALSE(kavro::ui::CSceneProbe::LoggedIn(*m_pScene));
    EXPECT_FALSE(Director::Instance().IsEndRequested());
}

TEST_F(SessionTest, ALogoutWithoutConnectionKeepsTheSession) {
    LoginAs(kAgent01);
    ASSERT_EQ(m_Sim.Control("fault 1002 close").back().substr(0, 2), "ok");
    kavro::ui::CSceneProbe::SetPopupExitAndLogout(*m_pScene, 1);  // exit
    Touch(SceneWidgets(*m_pScene).m_pExitAction);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(MessageText(), "로그아웃 연결 시간이 초과되었습니다.\n다시 시도해 주세요.");
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_Lobby.pRoot->IsVisible());
    EXPECT_TRUE(kavro::ui::CSceneProbe::LoggedIn(*m_pScene));
    EXPECT_FALSE(Director::Instance().IsEndRequested());
    EXPECT_NE(SeamCalls().back(), "phone off");
}

}  // namespace
}  // namespace kavro::workflow::test
