// Workers that run at the same time and the next-customer chain of automatic calling and quick
// results, which the call controller drives from the list reply to the call.
#include "foundation/session_globals.h"
#include "tests/workflow/workflow_fixture.h"
#include "workflow/call_controller.h"
#include "workflow/list_queries.h"

namespace kavro::workflow::test {
namespace {

using namespace kavro::engine;

class ChainTest : public WorkflowTest {
  protected:
    void SetUp() override {
        WorkflowTest::SetUp();
        if (!HasFatalFailure()) {
            LoginAs(kAgent01);
        }
    }
    // What an accepted registration does: the chain asks for the next customer of the preview
    // title (bAutomatic: of an automatic run, else of a quick result).
    void AskForNextCustomer(bool bAutomatic) {
        m_pScene->SetPreviewTitle("A반");
        SceneWidgets(*m_pScene).m_nListKind = 3;
        kavro::workflow::CallController()->BeginChain(*m_pScene, bAutomatic);
        ASSERT_TRUE(Settle());
    }
};

TEST_F(ChainTest, TheNextCustomerGoesFromTheListToTheHistoryToTheCall) {
    SceneWidgets(*m_pScene).m_bNextAfterResult = true;
    m_pScene->SetResultValue(0, "3.무응답");
    AskForNextCustomer(false);
    // The first customer of the title not called yet, with an empty history ("9907").
    EXPECT_EQ(m_pScene->GetSelectKey(), "A001");
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "01011110001");
    EXPECT_EQ(m_pScene->GetCallInfoText(3), kElevenCharacters);
    EXPECT_EQ(m_pScene->GetResultValue(0), "1.통화성공");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nListKind.load(), 9);
    EXPECT_EQ(SeamCalls().back(), "call A001");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bNextAfterResult);
    EXPECT_FALSE(MessageShown());
    // The refresh shows the new customer.
    StepUntil(
        [this] { return SceneWidgets(*m_pScene).m_vtCallInfoEdit[0]->GetText() == "01011110001"; },
        1000);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[0]->GetText(), "01011110001");
}

TEST_F(ChainTest, AutomaticCallingDialsAfterItsPause) {
    AskForNextCustomer(true);
    EXPECT_EQ(SeamCalls().back(), "call A001");
    EXPECT_TRUE(g_bIsNowAutoCall.load());
}

TEST_F(ChainTest, AnEmptySuccessfulReplyEndsTheChain) {
    ASSERT_EQ(m_Sim.Control("fault 1005 result 0000").back().substr(0, 2), "ok");
    AskForNextCustomer(true);
    EXPECT_FALSE(g_bIsNowAutoCall.load());
    EXPECT_FALSE(g_bAutoCallDisconnectThread.load());
    EXPECT_TRUE(m_Sim.Journal("1011").empty());
    EXPECT_NE(SeamCalls().back().rfind("call", 0), 0u);
    EXPECT_NE(LogText().find("QueryData no next customer in the reply"), std::string::npos);
}

TEST_F(ChainTest, AListFailureOrRefusalStopsAutomaticCallingAndTheQuickResultChain) {
    struct CCase {
        const char* fault;
        bool bAutoCall;  // automatic calling, else the next customer after a quick result
        const char* message;
    };
    constexpr const char* kTimeout =
        "(프리뷰 데이터 불러오기 실패)\n연결 시간이 초과되었습니다. 다시 시도해 주세요.";
    constexpr const char* kRefused = "데이터베이스 연결에 실패했습니다.";
    const CCase cases[] = {
        {"fault 1005 close", true, kTimeout},
        {"fault 1005 result 9903", true, kRefused},
        {"fault 1005 close", false, kTimeout},
        {"fault 1005 result 9903", false, kRefused},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.bAutoCall ? " (automatic)" : " (quick result)"));
        ASSERT_EQ(m_Sim.Control(c.fault).back().substr(0, 2), "ok");
        SceneWidgets(*m_pScene).m_bNextAfterResult = !c.bAutoCall;
        AskForNextCustomer(c.bAutoCall);
        EXPECT_FALSE(g_bIsNowAutoCall.load());
        EXPECT_FALSE(g_bAutoCallDisconnectThread.load());
        EXPECT_FALSE(SceneWidgets(*m_pScene).m_bNextAfterResult);
        EXPECT_EQ(MessageText(), c.message);
        EXPECT_TRUE(m_Sim.Journal("1011").empty());
        EXPECT_TRUE(SeamCalls().empty() || SeamCalls().back().rfind("call", 0) != 0);
        Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
        ASSERT_EQ(m_Sim.Control("clear 1005").back().substr(0, 2), "ok");
    }
}

TEST_F(ChainTest, AHistoryRefusalStopsTheChainAndIsShown) {
    ASSERT_EQ(m_Sim.Control("fault 1011 result 9903").back().substr(0, 2), "ok");
    SceneWidgets(*m_pScene).m_bNextAfterResult = true;
    AskForNextCustomer(false);
    EXPECT_EQ(MessageText(), "데이터베이스 연결에 실패했습니다.");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bNextAfterResult);
    EXPECT_NE(SeamCalls().back().rfind("call", 0), 0u);
}

TEST_F(ChainTest, QueriesRunningAtOnceEachGetTheirOwnReply) {
    // The reservation list is slow; the information query starts while it still runs.
    ASSERT_EQ(m_Sim.Control("fault 1006 delay 200").back().substr(0, 2), "ok");
    // Several rounds give the workers more than one chance to mix up their replies.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Nothing settles between this touch and the two queries below, so the three requests
        // overlap. A Settle here would run them one after another and test nothing.
        Touch(Control(SceneWidgets(*m_pScene).m_pSidePanel, 1106));
        kavro::workflow::QueryInformationQuery(*m_pScene, "01011110002");
        kavro::workflow::QueryCallHistory(*m_pScene, "D001");
        ASSERT_TRUE(Settle());
        // The reservation list has 19 rows and the other two have 2, so a reservation reply drawn
        // in a wrong view shows up in the counts.
        EXPECT_EQ(SceneWidgets(*m_pScene).m_pListDataScroll->GetChildrenCount(), 19u);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_pInfoQueryScroll->GetChildrenCount(), 2u);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 2u);
        EXPECT_EQ(m_pScene->GetLastCallResult(), "1.통화성공");
        // Closing the list for the next round.
        Touch(Control(SceneWidgets(*m_pScene).m_pSidePanel, 1106));
    }
    EXPECT_FALSE(MessageShown());
}

}  // namespace
}  // namespace kavro::workflow::test
