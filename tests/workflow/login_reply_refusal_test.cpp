// A login reply the console cannot use shows its own text, not the connection time-out: a
// server under another key (or no KAVRO server at all), and the session stays closed.
#include "foundation/session_globals.h"
#include "protocol/reply_refusal.h"
#include "tests/support/scene_probe.h"
#include "tests/workflow/workflow_fixture.h"

namespace kavro::workflow::test {
namespace {

class LoginReplyRefusalTest : public WorkflowTest {};

TEST_F(LoginReplyRefusalTest, WrongKeyAndBadTextHaveTheirOwnMessage) {
    for (const char* fault : {"fault 1001 wrongkey", "fault 1001 badhex"}) {
        ASSERT_EQ(m_Sim.Control(fault).back().substr(0, 2), "ok") << fault;
        FillLogin(kAgent01);
        ASSERT_TRUE(Settle()) << fault;
        EXPECT_EQ(MessageText(), kUnreadableReplyText) << fault;
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_Login.pRoot->IsVisible()) << fault;
        EXPECT_FALSE(kavro::ui::CSceneProbe::LoggedIn(*m_pScene)) << fault;
        EXPECT_TRUE(g_strToken.Get().empty()) << fault;
        Touch(SceneWidgets(*m_pScene).m_pMsgConfirm);
        ASSERT_TRUE(Settle()) << fault;
    }
}

}  // namespace
}  // namespace kavro::workflow::test
