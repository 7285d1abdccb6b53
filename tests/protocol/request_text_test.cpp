/*
 * Checks the request text without any connection, from the plain fields to the wire form.
 * PlainText joins the session values and the parameters for the chosen type, and SerializeResult
 * encrypts that text and puts the work code in front. Login and logout have a layout of their own,
 * built from the login data instead of the session values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/session_globals.h"
#include "protocol/login_process.h"
#include "protocol/request_process.h"
#include "protocol/server_env.h"

namespace {

class RequestTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_strUserID.Set("agent01");
        g_strSVCID.Set("svc01");
        g_strAgentNm.Set("kim");
        g_strToken.Set("TKN");
        // Each parameter gets a value that names its number, so a swapped or missing field shows
        // in the comparison.
        for (int n = 1; n <= 19; ++n) {
            m_req.Param(n) = "p" + std::to_string(n);
        }
    }
    CRequestProcess m_req;
};

// The order belongs to the type and is not ascending: type 3 sends p3, p2, p1. Type 10 ends
// without the closing & that the other types with fields have. The work code is 1002 plus the
// type, so type 3 gives 1005.
TEST_F(RequestTextTest, EveryTypeSendsItsFieldsInOrder) {
    const std::string common = "0000&agent01svc01kim&TKN&";
    const std::vector<std::pair<int, std::string>> cases{
        {1, ""},
        {2, ""},
        {3, "p3&p2&p1&"},
        {4, "p3&p2&p1&"},
        {5, "p3&p2&p1&"},
        {6, "p3&p2&p1&p4&p5&p6&p7&p8&p9&p10&"},
        {7, "p3&p2&p1&p4&p5&"},
        {8, "p3&p2&p1&p4&p5&"},
        {9, "p1&"},
        {10, "p6"},
        {11, "p16&p15&p6&p19&"},
        {12, "p1&p6&p14&p11&p12&p7&p8&p9&p10&p13&p16&p4&"},
        {13, "p16&p18&p19&p15&"},
        {14, ""},
        {15, ""},
    };
    for (const auto& [type, fields] : cases) {
        m_req.m_eReq = type;
        EXPECT_EQ(common + fields, m_req.PlainText()) << "type " << type;
        EXPECT_EQ(std::to_string(1002 + type), CRequestProcess::WorkCodeOf(type));
    }
}

TEST_F(RequestTextTest, UnknownTypeKeepsWorkCodeAndSendsCommonPart) {
    // SerializeResult encrypts, so a key must be set first; the tests that use PlainText alone
    // need none.
    g_SrvEnv.SetProtocolKey("KavroTestKey0001", nullptr);
    m_req.m_strReqWorkGubun = "1005";
    // Types run from 1 to 15, so 0 and 16 are the nearest values outside, and the work code set
    // beforehand stays in use.
    for (int type : {0, 16, -1}) {
        m_req.m_eReq = type;
        const std::string wire = m_req.SerializeResult();
        EXPECT_EQ("1005", m_req.m_strReqWorkGubun);
        EXPECT_EQ(0u, wire.rfind("1005&", 0));
        EXPECT_EQ("0000&agent01svc01kim&TKN&", m_req.PlainText());
    }
}

TEST_F(RequestTextTest, WireTextIsWorkCodeAndUppercaseHex) {
    g_SrvEnv.SetProtocolKey("KavroTestKey0001", nullptr);
    m_req.m_eReq = 1;
    const std::string wire = m_req.SerializeResult();
    EXPECT_EQ(wire, m_req.m_strSendText);
    ASSERT_EQ(0u, wire.rfind("1003&", 0));
    const std::string hex = wire.substr(5);
    EXPECT_EQ(64u, hex.size());  // 25 plain characters pad to two blocks
    // The 25 characters are filled up to 32 with 7 spaces, which stay in the decrypted text; the
    // receiver has to trim them.
    EXPECT_EQ("0000&agent01svc01kim&TKN&" + std::string(7, ' '), g_SrvEnv.Cipher().Decrypt(hex));
}

TEST(LoginTextTest, LoginAndLogoutFields) {
    CLoginProcess login;
    login.m_LoginInfo.m_strUserID = "agent01";
    login.m_LoginInfo.m_strSvcID = "svc01";
    login.m_LoginInfo.m_strAgentNm = "kim";
    login.m_LoginInfo.m_strPhoneNumber = "01012345678";
    login.m_LoginInfo.m_strPassword = "pw";
    login.m_bLogin = true;
    EXPECT_EQ("0000&agent01&svc01&kim&01012345678&pw&&", login.PlainText());
    // The ignore field is sent even when empty, so setting it changes its content but not the
    // number of fields.
    login.m_LoginInfo.m_strIgnore = "Ignore";
    EXPECT_EQ("0000&agent01&svc01&kim&01012345678&pw&Ignore&", login.PlainText());

    CLoginProcess logout;
    // The copied data still holds the phone number, password and ignore text, yet a logout sends
    // the first and last as empty fields and the token in place of the password.
    logout.m_LoginInfo = login.m_LoginInfo;
    logout.m_bLogin = false;
    logout.m_strToken = "TKN";
    logout.m_strConnectSec = "42";
    EXPECT_EQ("0000&agent01&svc01&kim&&TKN&&42&", logout.PlainText());
}

}  // namespace
