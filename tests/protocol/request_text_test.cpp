#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/session_globals.h"
#include "protocol/login_process.h"
#include "protocol/request_process.h"
#include "protocol/server_env.h"
#include "protocol/work_requests.h"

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

// Each request value gives the text the server expects, every field in its place.
TEST_F(RequestTextTest, EveryRequestValuePutsItsNamedFieldsInTheirPlaces) {
    using namespace kavro::protocol;
    const std::string common = "0000&agent01svc01kim&TKN&";
    struct CCase {
        const char* name;
        std::function<void(CRequestProcess&)> encode;
        int type;
        std::string fields;
    };
    CListPageRequest recall;
    recall.nKind = CRequestProcess::REQ_RECALL_LIST;
    recall.strDirection = "1";
    recall.strTitle = "T";
    recall.strKey = "K";
    recall.strFrom = "20250101";
    recall.strTo = "20250131";
    recall.strNumber = "0104444";
    recall.strCustomer[0] = "c1";
    recall.strCustomer[3] = "c4";
    CListPageRequest next;
    next.strTitle = "A반";
    next.strDirection = "one";
    CCallStartRequest start{"", "8", "01011110001", 12};
    CCallResultRequest result;
    result.strKey = "A001";
    result.strNumber = "01011110001";
    result.strKind = "1";
    result.strResult = "1";
    result.strConsult = "0006";
    result.strCustomer[0] = "김하나";
    result.strCustomer[1] = "x";
    result.strCustomer[2] = "y";
    result.strCustomer[3] = "z";
    result.strMemo = "m";
    result.strCallId = "CID";
    result.strReservation = "20250131093000";
    CCallDropRequest drop{"CID", 7, "6"};
    const CCase cases[] = {
        {"consult codes", [](CRequestProcess& w) { CConsultCodesRequest{}.Encode(w); }, 1, ""},
        {"preview titles", [](CRequestProcess& w) { CPreviewTitlesRequest{}.Encode(w); }, 2, ""},
        {"next customer", [&](CRequestProcess& w) { next.Encode(w); }, RequestTypeOf(next),
         "one&A반&&"},
        {"recall page", [&](CRequestProcess& w) { recall.Encode(w); }, RequestTypeOf(recall),
         "1&T&K&20250101&20250131&0104444&c1&&&c4&"},
        {"completed titles",
         [](CRequestProcess& w) {
             CCompletedTitlesRequest{"20250101", "20250131"}.Encode(w);
         },
         7, "&&&20250101&20250131&"},
        {"history", [](CRequestProcess& w) { CCallHistoryRequest{"A001"}.Encode(w); }, 9, "A001&"},
        {"information", [](CRequestProcess& w) { CInformationRequest{"0101"}.Encode(w); }, 10,
         "0101"},
        {"call start", [&](CRequestProcess& w) { start.Encode(w); }, 11, "&8&01011110001&12&"},
        {"call result", [&](CRequestProcess& w) { result.Encode(w); }, 12,
         "A001&01011110001&1&1&0006&김하나&x&y&z&m&CID&20250131093000&"},
        {"call drop", [&](CRequestProcess& w) { drop.Encode(w); }, 13, "CID&7&7&6&"},
        {"result count", [](CRequestProcess& w) { CResultCountRequest{}.Encode(w); }, 14, ""},
        {"statistics", [](CRequestProcess& w) { CStatisticsRequest{}.Encode(w); }, 15, ""},
    };
    for (const CCase& c : cases) {
        CRequestProcess wire;  // a fresh request: nothing but the value's fields
        wire.m_eReq = c.type;
        c.encode(wire);
        EXPECT_EQ(common + c.fields, wire.PlainText()) << c.name;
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
