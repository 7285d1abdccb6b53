#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "foundation/my_format.h"
#include "protocol/login_process.h"
#include "protocol/request_process.h"
#include "tests/protocol/peer_fixture.h"

namespace {

using kavro::test::PeerTest;
using Rows = std::vector<std::vector<std::string>>;
using Items = std::vector<std::string>;

class ExchangeTest : public PeerTest {};

TEST_F(ExchangeTest, ListReplyKeepsOnlyFieldsWithColumns) {
    std::string seenCode, seenPlain;
    Serve([&](const std::string& code, const std::string& plain) {
        seenCode = code;
        seenPlain = plain;
        return Enc("0000&ok&a^b&c&d^ e ^&");
    });
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_PREVIEW_LIST;
    req.m_strParam1 = "KEY9";
    req.m_strParam2 = "제목";
    req.m_strParam3 = "1";
    ASSERT_TRUE(req.Query());
    EXPECT_EQ("1005", seenCode);
    EXPECT_EQ("0000&agent01svc01kim&TKN&1&제목&KEY9&", CMyFormat::TrimRight(seenPlain));
    EXPECT_EQ("0000", req.m_strResult);
    EXPECT_EQ("ok", req.m_strMessage);
    EXPECT_EQ((Rows{{"a", "b"}, {"d", "e", ""}}), req.m_vtReplyRows);
    EXPECT_TRUE(Logged("CRequestProcess::Query.SendAndRecv m_strReqWorkGubun(1005)"));
    EXPECT_TRUE(Logged(
        "CRequestProcess::Query.SendAndRecv DoParse Ok m_strReqWorkGubun(1005) szRecv.len(64)"));
    EXPECT_TRUE(Logged("CRequestProcess::FinishSocketProcessing m_strReqWorkGubun(1005)"));
}

TEST_F(ExchangeTest, SingleValuesAndTrimmedResultCode) {
    struct Case {
        int type;
        std::string reply;
        Items items;
        std::string param16, param17;
    };
    const std::vector<Case> cases{
        {CRequestProcess::REQ_CONSULT_CODE, "0000 &ok&x^^y", {"x", "", "y"}, "", ""},
        {CRequestProcess::REQ_STATISTICS, "0000&ok&", {""}, "", ""},
        {CRequestProcess::REQ_CALL_RESULT, "0000&ok", {}, "", ""},  // no field 2: no row
        {CRequestProcess::REQ_CALL_START, "0000&ok&20261222101500123", {}, "20261222101500123", ""},
        {CRequestProcess::REQ_RESULT_COUNT, "0000&ok&17", {}, "", "17"},
    };
    for (const auto& c : cases) {
        Serve([&](const std::string&, const std::string&) { return Enc(c.reply); });
        CRequestProcess req;
        req.m_eReq = c.type;
        ASSERT_TRUE(req.Query()) << c.reply;
        EXPECT_EQ("0000", req.m_strResult);
        EXPECT_EQ(c.items, req.m_vtReplyItems) << c.reply;
        EXPECT_EQ(c.param16, req.m_strParam16);
        EXPECT_EQ(c.param17, req.m_strParam17);
        EXPECT_TRUE(req.m_vtReplyRows.empty());
    }
}

TEST_F(ExchangeTest, RefusalCodeIsNotAFailedQuery) {
    Serve([&](const std::string&, const std::string&) { return Enc("9907&no data&a^b"); });
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_CALL_HISTORY;
    ASSERT_TRUE(req.Query());
    EXPECT_EQ("9907", req.m_strResult);
    EXPECT_EQ("no data", req.m_strMessage);
    EXPECT_TRUE(req.m_vtReplyRows.empty());
}

TEST_F(ExchangeTest, MalformedRepliesFailWithoutTouchingTheResult) {
    CAESEncrypt otherKey;
    otherKey.Initialize("AnotherKey000002");
    const std::string good = Enc("0000&ok&a^b&c^d&e^f&g^h");  // two blocks
    std::string lower = good;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    const std::vector<std::pair<std::string, std::string>> cases{
        {"odd length", good + "A"},
        {"partial block", good.substr(0, 48)},
        {"lowercase", lower},
        {"not hex", std::string(32, 'G')},
        {"wrong key", otherKey.Encrypt("0000&정상 응답입니다&a^b&c^d&e^f")},
        {"plain text", "0000&ok&a^b"},
    };
    for (const auto& [name, reply] : cases) {
        Serve([&](const std::string&, const std::string&) { return reply; });
        CRequestProcess req;
        req.m_eReq = CRequestProcess::REQ_PREVIEW_LIST;
        req.m_strResult = "untouched";
        EXPECT_FALSE(req.Query()) << name;
        EXPECT_EQ("untouched", req.m_strResult) << name;
        EXPECT_TRUE(req.m_vtReplyRows.empty()) << name;
        EXPECT_TRUE(Logged("CRequestProcess::Query.SendAndRecv exception m_strReqWorkGubun(1005)"))
            << name;
        EXPECT_FALSE(CRequestProcess::m_bSocketProcessing) << name;
    }
}

TEST_F(ExchangeTest, ReplyLongerThanTheOldReplyAreaIsTakenWhole) {
    std::string plain = "0000&ok";
    for (int i = 0; i < 400; ++i) {
        plain += "&KEY" + std::to_string(i) + "^고객" + std::to_string(i) + "^01012345678";
    }
    const std::string wire = Enc(plain);
    ASSERT_GT(wire.size(), 8191u);
    Serve([&](const std::string&, const std::string&) { return wire; });
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_RESERVED_LIST;
    ASSERT_TRUE(req.Query());
    ASSERT_EQ(400u, req.m_vtReplyRows.size());
    EXPECT_EQ((Items{"KEY399", "고객399", "01012345678"}), req.m_vtReplyRows.back());
}

TEST_F(ExchangeTest, ReplyOverflowingTheReceiveAreaIsRefused) {
    const std::string wire = Enc(std::string(30000, 'x'));  // 60000 hexadecimal characters
    Serve([&](const std::string&, const std::string&) { return wire; });
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_RESERVED_LIST;
    EXPECT_FALSE(req.Query());
    EXPECT_EQ("NetWork Recv Error code(90)", req.m_strError);
}

TEST_F(ExchangeTest, LoginReplyFieldsAndShortReply) {
    std::string seen;
    Serve([&](const std::string& code, const std::string& plain) {
        seen = code + "|" + plain;
        return Enc("0000&welcome&TOKEN42&127.0.0.1&2222&/rec&ftpuser&ftppw&1&30");
    });
    CLoginProcess login;
    login.m_LoginInfo.m_strUserID = "agent01";
    login.m_LoginInfo.m_strSvcID = "svc01";
    login.m_LoginInfo.m_strAgentNm = "kim";
    login.m_LoginInfo.m_strPhoneNumber = "01012345678";
    login.m_LoginInfo.m_strPassword = "secret";
    ASSERT_TRUE(login.Query(true));
    EXPECT_EQ(0u, seen.rfind("1001|0000&agent01&svc01&kim&01012345678&secret&&", 0));
    EXPECT_EQ("TOKEN42", login.m_strToken);
    EXPECT_EQ("127.0.0.1", login.m_strFtpIP);
    EXPECT_EQ("2222", login.m_strFtpPort);
    EXPECT_EQ("/rec", login.m_strFtpDir);
    EXPECT_EQ("ftpuser", login.m_strFtpID);
    EXPECT_EQ("ftppw", login.m_strFtpPW);
    EXPECT_EQ("1", login.m_strUseRecord);
    EXPECT_EQ("30", login.m_strNoAnswerTime);
    for (const auto& line : LogLines()) {
        EXPECT_EQ(std::string::npos, line.find("secret")) << "password in log: " << line;
    }

    Serve([&](const std::string&, const std::string&) { return Enc("0000&ok&TOKEN43"); });
    CLoginProcess shortReply;
    shortReply.m_strFtpIP = "stale";
    ASSERT_TRUE(shortReply.Query(true));
    EXPECT_EQ("TOKEN43", shortReply.m_strToken);
    EXPECT_EQ("", shortReply.m_strFtpIP);
    EXPECT_EQ("", shortReply.m_strNoAnswerTime);

    Serve([&](const std::string& code, const std::string& plain) {
        seen = code + "|" + plain;
        return Enc("9923&token");
    });
    CLoginProcess logout;
    logout.m_LoginInfo.m_strUserID = "agent01";
    logout.m_strToken = "TOKEN42";
    logout.m_strConnectSec = "5";
    ASSERT_TRUE(logout.Query(false));
    EXPECT_EQ(0u, seen.rfind("1002|0000&agent01&&&&TOKEN42&&5&", 0));
    EXPECT_EQ("9923", logout.m_strResult);
}

TEST_F(ExchangeTest, BusyFlagSerialisesConcurrentWorkers) {
    std::atomic<int> active{0};
    std::atomic<int> peak{0};
    Serve([&](const std::string&, const std::string&) {
        const int now = ++active;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --active;
        return Enc("0000&ok&1");
    });
    TimeLimits().nBusyWaitSleepMs = 1;
    TimeLimits().nBusyWaitTries = 20000;
    constexpr int kWorkers = 6;
    std::atomic<int> ok{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i) {
        workers.emplace_back([&] {
            CRequestProcess req;  // one request object per worker
            req.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
            if (req.Query() && req.m_strParam17 == "1") {
                ++ok;
            }
        });
    }
    for (auto& w : workers) {
        w.join();
    }
    EXPECT_EQ(kWorkers, ok.load());
    EXPECT_EQ(1, peak.load());
    EXPECT_FALSE(CRequestProcess::m_bSocketProcessing);
}

TEST_F(ExchangeTest, BusyFlagGivesUpAfterItsWaitsAndGoesOn) {
    Serve([&](const std::string&, const std::string&) { return Enc("0000&ok&5"); });
    TimeLimits().nBusyWaitTries = 3;
    CRequestProcess::m_bSocketProcessing = true;  // a stuck exchange elsewhere
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
    ASSERT_TRUE(req.Query());
    EXPECT_EQ("5", req.m_strParam17);
    EXPECT_TRUE(
        Logged("CRequestProcess::WaitSocketProcessint wait timeout m_strReqWorkGubun(1016)"));
    EXPECT_FALSE(CRequestProcess::m_bSocketProcessing);
    CRequestProcess next;
    next.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
    ASSERT_TRUE(next.Query());
    EXPECT_TRUE(
        Logged("CRequestProcess::WaitSocketProcessint wait ok m_strReqWorkGubun(1016) i(0)"));
}

}  // namespace
