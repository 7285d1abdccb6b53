// Login, logout and the session checks of work requests, through the console's own classes.
#include <gtest/gtest.h>

#include "foundation/session_globals.h"
#include "tests/sim/sim_fixture.h"

namespace kavro::simtest {
namespace {

// Checks the life of a session from login through work requests to logout, a kick or replacement
// by a newer login. Login and MustLogin open a session and leave its identity and token in place
// for the following Request calls; UseIdentity swaps in another pair to provoke a refusal. Logout,
// and logins with special values, go through CLoginProcess directly, where Query(true) logs in and
// Query(false) logs out. A second fixture starts the simulator with an upload password.
class SessionTest : public SimTest {};

TEST_F(SessionTest, LoginReplyCarriesTokenAndUploadAccountFromTheData) {
    CLoginProcess login = Login(kAgent01);
    ASSERT_TRUE(login.m_strError.empty()) << login.m_strError;
    EXPECT_EQ(login.m_strResult, "0000");
    EXPECT_EQ(login.m_strToken.size(), 32u);
    EXPECT_EQ(login.m_strFtpIP, "127.0.0.1");
    EXPECT_EQ(login.m_strFtpPort, "2222");
    EXPECT_EQ(login.m_strFtpDir, "/upload/test");
    EXPECT_EQ(login.m_strFtpID, "rec-test");
    EXPECT_EQ(login.m_strFtpPW, "");  // no secrets file given
    EXPECT_EQ(login.m_strUseRecord, "1");
    EXPECT_EQ(login.m_strNoAnswerTime, "55");
}

TEST_F(SessionTest, EachLoginGetsItsOwnToken) {
    const std::string first = MustLogin(kAgent01);
    const std::string second = MustLogin(kAgent02);
    EXPECT_NE(first, second);
}

// Each case is wrong in one part only, so the code can be tied to that part. The password is
// passed separately and overrides the one in the agent's record.
TEST_F(SessionTest, LoginRefusalsNameTheWrongPart) {
    struct Case {
        TestAgent agent;
        const char* password;
        const char* code;
    };
    const Case cases[] = {
        {{"nobody", "svc01", "김상담", ""}, "pw-agent01", "9916"},     // unknown user ID
        {{"agent01", "svc02", "김상담", ""}, "pw-agent01", "9919"},    // wrong service
        {{"agent01", "svc01", "박테스트", ""}, "pw-agent01", "9919"},  // wrong agent name
        {kAgent01, "pw-agent02", "9917"},                              // another's password
        {kAgent01, "pw-agent01x", "9917"},
    };
    for (const Case& c : cases) {
        CLoginProcess login = Login(c.agent, false, c.password);
        EXPECT_EQ(login.m_strResult, c.code)
            << c.agent.user << "/" << c.agent.service << "/" << c.agent.name << " " << c.password;
        EXPECT_TRUE(login.m_strToken.empty());
    }
}

TEST_F(SessionTest, SecondLoginNeedsIgnoreAndThenEndsTheOldSession) {
    const std::string old = MustLogin(kAgent01);
    EXPECT_EQ(Login(kAgent01).m_strResult, "9915");

    CLoginProcess again = Login(kAgent01, true);
    ASSERT_EQ(again.m_strResult, "0000");
    EXPECT_NE(again.m_strToken, old);
    // Uses the identity left by the second login, so it proves the new token works before the old
    // one is tried.
    EXPECT_EQ(Request(CRequestProcess::REQ_STATISTICS).result, "0000");

    UseIdentity(kAgent01, old);
    EXPECT_EQ(Request(CRequestProcess::REQ_STATISTICS).result, "9923");
}

// A token that belongs to another agent gives 9914, even for an agent who has no session.
// Otherwise the answer depends on the sender: 9923 when the agent has a session but the token does
// not match, 9922 when the agent is unknown.
TEST_F(SessionTest, WorkRequestsCheckIdentityAndToken) {
    const std::string token01 = MustLogin(kAgent01);
    // Agent02 needs a session of its own, so that 9914 below comes from the foreign token and not
    // from a missing login.
    MustLogin(kAgent02);

    UseIdentity(kAgent01, "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(Request(CRequestProcess::REQ_CONSULT_CODE).result, "9923");
    UseIdentity(kAgent01, "");
    EXPECT_EQ(Request(CRequestProcess::REQ_CONSULT_CODE).result, "9923");
    UseIdentity(kAgent02, token01);  // agent01's token sent as agent02
    EXPECT_EQ(Request(CRequestProcess::REQ_CONSULT_CODE).result, "9914");
    UseIdentity({"ghost", "svc01", "유령", ""}, token01);
    EXPECT_EQ(Request(CRequestProcess::REQ_CONSULT_CODE).result, "9914");
    UseIdentity({"ghost", "svc01", "유령", ""}, "");
    EXPECT_EQ(Request(CRequestProcess::REQ_CONSULT_CODE).result, "9922");
    // The refused attempts above must not have ended agent01's session.
    UseIdentity(kAgent01, token01);
    EXPECT_EQ(Request(CRequestProcess::REQ_CONSULT_CODE).result, "0000");
}

TEST_F(SessionTest, LogoutEndsTheSessionOnlyWithItsToken) {
    const std::string token = MustLogin(kAgent01);
    CLoginProcess wrong;
    wrong.m_LoginInfo.m_strUserID = kAgent01.user;
    wrong.m_LoginInfo.m_strSvcID = kAgent01.service;
    wrong.m_LoginInfo.m_strAgentNm = kAgent01.name;
    wrong.m_strToken = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF";
    wrong.m_strConnectSec = "12";
    // Query returns true although the logout is refused: the exchange itself worked, and the
    // refusal is in m_strResult.
    ASSERT_TRUE(wrong.Query(false));
    EXPECT_EQ(wrong.m_strResult, "9923");
    EXPECT_EQ(Request(CRequestProcess::REQ_STATISTICS).result, "0000");  // still open

    CLoginProcess logout;
    logout.m_LoginInfo = wrong.m_LoginInfo;
    logout.m_strToken = token;
    logout.m_strConnectSec = "12";
    ASSERT_TRUE(logout.Query(false));
    EXPECT_EQ(logout.m_strResult, "0000");
    // The request still carries the ended session's token. An agent who has logged out gets 9923,
    // unlike the unknown agent of the next test, who gets 9922.
    EXPECT_EQ(Request(CRequestProcess::REQ_STATISTICS).result, "9923");
    // Logged out, the agent logs in again without "Ignore".
    EXPECT_EQ(Login(kAgent01).m_strResult, "0000");
}

TEST_F(SessionTest, LogoutOfAnUnknownAgentIs9922) {
    CLoginProcess logout;
    logout.m_LoginInfo.m_strUserID = "ghost";
    logout.m_LoginInfo.m_strSvcID = "svc01";
    logout.m_LoginInfo.m_strAgentNm = "유령";
    logout.m_strToken = "X";
    ASSERT_TRUE(logout.Query(false));
    EXPECT_EQ(logout.m_strResult, "9922");
}

TEST_F(SessionTest, ControlPortListsAndKicksSessions) {
    MustLogin(kAgent99);
    const std::vector<std::string> lines = sim.Control("sessions");
    // One line per session plus the closing "ok" line; the assertion also guards the two indexed
    // reads below.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("session 99abc svc99 박테스트 phone 01099998888"), std::string::npos);
    EXPECT_EQ(lines[1], "ok 1 sessions");

    EXPECT_EQ(sim.Control("kick 99abc").back(), "ok 1 sessions ended");
    // The kicked agent's identity is still the current one, so this request shows that the token
    // died with the session.
    EXPECT_EQ(Request(CRequestProcess::REQ_STATISTICS).result, "9923");
}

class SftpSecretTest : public SimTest {
  protected:
    SimStart Options() override {
        SimStart s;
        s.sftpPassword = "upload-secret-1";
        return s;
    }
};

TEST_F(SftpSecretTest, LoginReplyCarriesThePasswordOfTheSecretsFile) {
    CLoginProcess login = Login(kAgent01);
    ASSERT_EQ(login.m_strResult, "0000");
    EXPECT_EQ(login.m_strFtpPW, "upload-secret-1");
    // The password may go out in the encrypted reply but must not appear in the simulator's log
    // output.
    EXPECT_EQ(sim.Stderr().find("upload-secret-1"), std::string::npos);
}

}  // namespace
}  // namespace kavro::simtest
