/*
 * Sends logins and work requests to a local peer and checks the request text, the parsed reply,
 * the log and the error texts. The tests install a handler with Serve or ServeRaw, which also
 * points the shared server environment at that peer, then fill a CRequestProcess or CLoginProcess
 * and call Query. The handler's encrypted answer is decrypted, split at & into fields and at ^
 * into columns. Work requests share the static m_bSocketProcessing flag to take turns, while
 * logins run beside them. Time limits are process-wide, so changes to them rely on the fixture's
 * reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/my_format.h"
#include "protocol/login_process.h"
#include "protocol/request_process.h"
#include "protocol/socket_process.h"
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
        // Fields 2 to 5 are a^b, c, d^ e ^ and an empty one. Only the first and third hold a ^ and
        // become rows, with their columns trimmed: the third gives d, e and an empty column.
        return Enc("0000&ok&a^b&c&d^ e ^&");
    });
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_PREVIEW_LIST;
    req.m_strParam1 = "KEY9";
    req.m_strParam2 = "제목";
    req.m_strParam3 = "1";
    ASSERT_TRUE(req.Query());
    EXPECT_EQ("1005", seenCode);
    // Param 3 goes out before 2 and 1. The cipher fills the last block with spaces, hence the trim
    // before the comparison.
    EXPECT_EQ("0000&agent01svc01kim&TKN&1&제목&KEY9&", CMyFormat::TrimRight(seenPlain));
    EXPECT_EQ("0000", req.m_strResult);
    EXPECT_EQ("ok", req.m_strMessage);
    EXPECT_EQ((Rows{{"a", "b"}, {"d", "e", ""}}), req.m_vtReplyRows);
    EXPECT_TRUE(Logged("CRequestProcess::Query.SendAndRecv m_strReqWorkGubun(1005)"));
    // The reply is 21 characters, padded to 32, which makes 64 hex digits on the wire.
    EXPECT_TRUE(Logged(
        "CRequestProcess::Query.SendAndRecv DoParse Ok m_strReqWorkGubun(1005) szRecv.len(64)"));
    EXPECT_TRUE(Logged("CRequestProcess::FinishSocketProcessing m_strReqWorkGubun(1005)"));
}

// An empty field 2 and an absent one differ: 0000&ok& gives one empty item, 0000&ok gives none.
// The first case has a space after its code, which must be gone from m_strResult.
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

// True from Query means that a reply was read, not that the server agreed, so callers must look at
// m_strResult. Field 2 is a^b, which would make a row under 0000, but a refusal leaves the rows
// empty.
TEST_F(ExchangeTest, RefusalCodeIsNotAFailedQuery) {
    Serve([&](const std::string&, const std::string&) { return Enc("9907&no data&a^b"); });
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_CALL_HISTORY;
    ASSERT_TRUE(req.Query());
    EXPECT_EQ("9907", req.m_strResult);
    EXPECT_EQ("no data", req.m_strMessage);
    EXPECT_TRUE(req.m_vtReplyRows.empty());
}

// Blocks of text encrypted under the test key (zero bytes and all), as a server that pads
// with zero bytes sends them.
std::string EncRaw(const std::string& bytes) {
    return g_SrvEnv.Cipher().Encrypt(bytes);
}

// Adding 16 before the division puts at least one zero byte after the text: 15 characters give 31
// / 16 * 16 = 16, and 16 characters give 32, a whole extra block.
std::string ZeroPadded(const std::string& text) {
    std::string padded = text;
    padded.resize((text.size() + 16) / 16 * 16, '\0');
    return padded;
}

// The text ends at the first zero byte, one stray character after the hex is dropped, and bytes
// that are not UTF-8 pass through unchanged. A reply of nothing but zero bytes counts as read,
// with an empty result code, and not as a wrong key.
TEST_F(ExchangeTest, RepliesTheServerCanSendAreRead) {
    struct Case {
        std::string name;
        std::string wire;
        std::string result;
        Rows rows;
    };
    const std::string good = Enc("0000&ok&a^b");
    // The explicit length 16 in the garbage case keeps the bytes behind the zero; built from the
    // literal alone, the string would end there.
    const std::vector<Case> cases{
        {"zero-byte padded",
         EncRaw(ZeroPadded("0000&ok&a^b&c^d")),
         "0000",
         {{"a", "b"}, {"c", "d"}}},
        {"garbage after the zero byte",
         EncRaw(std::string("0000&ok&a^b\0\x01\xff\x7f ", 16)),
         "0000",
         {{"a", "b"}}},
        {"stray final digit", good + "7", "0000", {{"a", "b"}}},
        {"stray final line feed", good + "\n", "0000", {{"a", "b"}}},
        {"bytes that are not UTF-8",
         Enc("0000&ok&\xff\xfe^\xea\xb0"),
         "0000",
         {{"\xff\xfe", "\xea\xb0"}}},
        {"no result code", EncRaw(std::string(32, '\0')), "", {}},
        {"refusal code", Enc("9907&none&a^b"), "9907", {}},
    };
    for (const auto& c : cases) {
        Serve([&](const std::string&, const std::string&) { return c.wire; });
        CRequestProcess req;
        req.m_eReq = CRequestProcess::REQ_PREVIEW_LIST;
        ASSERT_TRUE(req.Query()) << c.name;
        EXPECT_EQ(c.result, req.m_strResult) << c.name;
        EXPECT_EQ(c.rows, req.m_vtReplyRows) << c.name;
        EXPECT_EQ(EReplyRefusal::kNone, req.m_eRefusal) << c.name;
    }
}

// A refused reply makes Query return false and keeps the previous m_strResult; the reason is in
// m_eRefusal and m_strReplyError. Not being hex takes precedence over a bad length: the
// 11-character plain text is not whole blocks either, yet is reported as not hex.
TEST_F(ExchangeTest, MalformedRepliesFailWithoutTouchingTheResult) {
    CAESEncrypt otherKey;
    otherKey.Initialize("AnotherKey000002");
    const std::string good = Enc("0000&ok&a^b&c^d&e^f&g^h");  // two blocks
    std::string lower = good;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    std::string oneNotHex = good;
    // Position 40 lies in the second block, digits 32 to 63, so a check of the first block alone
    // would miss it.
    oneNotHex[40] = 'x';
    struct Case {
        std::string name;
        std::string wire;
        EReplyRefusal refusal;
    };
    // 48 digits are 24 bytes, one and a half blocks, and dropping the stray 49th character leaves
    // the same 48. The wrong-key replies are valid hex in whole blocks, so only their decrypted
    // field 0, which is not a four-digit code, gives them away.
    const std::vector<Case> cases{
        {"partial block", good.substr(0, 48), EReplyRefusal::kNotWholeBlocks},
        {"partial block and a stray character", good.substr(0, 49), EReplyRefusal::kNotWholeBlocks},
        {"lowercase", lower, EReplyRefusal::kNotHex},
        {"not hex", std::string(32, 'G'), EReplyRefusal::kNotHex},
        {"one character not hex", oneNotHex, EReplyRefusal::kNotHex},
        {"plain text", "0000&ok&a^b", EReplyRefusal::kNotHex},
        {"wrong key", otherKey.Encrypt("0000&정상 응답입니다&a^b&c^d&e^f"),
         EReplyRefusal::kWrongKey},
        {"wrong key, zero byte first", EncRaw(std::string("\0\x91\x13garbage bytes", 16)),
         EReplyRefusal::kWrongKey},
        {"field 0 of three digits", Enc("000&ok&a^b"), EReplyRefusal::kWrongKey},
    };
    for (const auto& c : cases) {
        Serve([&](const std::string&, const std::string&) { return c.wire; });
        CRequestProcess req;
        req.m_eReq = CRequestProcess::REQ_PREVIEW_LIST;
        req.m_strResult = "untouched";
        EXPECT_FALSE(req.Query()) << c.name;
        EXPECT_EQ("untouched", req.m_strResult) << c.name;
        EXPECT_TRUE(req.m_vtReplyRows.empty()) << c.name;
        EXPECT_EQ(c.refusal, req.m_eRefusal) << c.name;
        EXPECT_EQ(CBaseProcess::RefusalError(c.refusal), req.m_strReplyError) << c.name;
        EXPECT_TRUE(Logged("CRequestProcess::Query.SendAndRecv exception m_strReqWorkGubun(1005)"))
            << c.name;
        // The flag must be released on the failure path too, or the next work request would wait
        // out all its tries.
        EXPECT_FALSE(CRequestProcess::m_bSocketProcessing) << c.name;
    }
}

// A wrong key must show as an unreadable reply and not as a connection problem. The reply is 59
// characters, padded to 64, hence szRecv.len(128) in the log.
TEST_F(ExchangeTest, WrongKeyHasItsOwnTextsNotTheTimeout) {
    CAESEncrypt otherKey;
    otherKey.Initialize("AnotherKey000002");
    Serve([&](const std::string&, const std::string&) {
        return otherKey.Encrypt("0000&welcome&TOKEN42&127.0.0.1&2222&/rec&ftpuser&ftppw&1&30");
    });
    CLoginProcess login;
    login.m_strToken = "before";
    EXPECT_FALSE(login.Query(true));
    EXPECT_EQ(kWrongKeyError, login.m_strError);
    EXPECT_STREQ(kUnreadableReplyText, login.FailureMessage());
    EXPECT_EQ("before", login.m_strToken);
    EXPECT_TRUE(
        Logged("CBaseProcess::ExchangeAndDecrypt reply refused m_strReqWorkGubun(1001) "
               "szRecv.len(128) (Reply Error wrong key or not a KAVRO server)"));

    // A failed connection keeps the connection text.
    g_SrvEnv.SetPort(kavro::test::ClosedPort());
    CLoginProcess unreachable;
    EXPECT_FALSE(unreachable.Query(true));
    EXPECT_STREQ(kConnectFailedText, unreachable.FailureMessage());
}

// Plain text whose wire form is exactly hexLength characters: fixed-width rows and a filler
// field without columns (skipped by the reader).
std::string ListOfWireLength(size_t hexLength, size_t* rows) {
    std::string plain = "0000&ok";
    // Two hex digits carry one byte. The length comes out exact only if hexLength is a multiple of
    // 32, as the cipher works in 16-byte blocks.
    const size_t target = hexLength / 2;
    *rows = 0;
    // A row takes 9 characters, and 8 more are held back for the filler. With hexLength 64 the
    // target is 32: 7 + 17 fits and the text grows to 16, then 16 + 17 does not, leaving one row
    // and a filler of & and 15 letters.
    while (plain.size() + 9 + 8 <= target) {
        char row[16];
        std::snprintf(row, sizeof row, "&K%05zu^v", *rows);
        plain += row;
        ++*rows;
    }
    // The subtraction is unsigned and would wrap if the text had reached the target. The loop
    // leaves at least 8 characters free after a row; without rows, hexLength must be at least 16.
    plain += "&" + std::string(target - plain.size() - 1, 'f');
    return plain;
}

// A reply may fill the receive area to its last character. A longer one fails as a receive error
// instead of being cut off and parsed.
TEST_F(ExchangeTest, ReplySizesUpToTheReceiveArea) {
    size_t fullRows = 0;
    const std::string fills = ListOfWireLength(CSocketProcess::kRecvArea, &fullRows);
    // Checks the helper's arithmetic first: one character too many would spill into another block
    // and turn the exact fit into the oversize case.
    ASSERT_EQ(CSocketProcess::kRecvArea, Enc(fills).size());
    std::string longer = "0000&ok";
    for (int i = 0; i < 400; ++i) {
        longer += "&KEY" + std::to_string(i) + "^고객" + std::to_string(i) + "^01012345678";
    }
    ASSERT_GT(Enc(longer).size(), 8191u);
    struct Case {
        const char* name;
        std::string plain;
        size_t rows;  // 0: refused
        Items lastRow;
    };
    char lastKey[16];
    std::snprintf(lastKey, sizeof lastKey, "K%05zu", fullRows - 1);
    const std::vector<Case> cases{
        {"longer than the old reply area", longer, 400, {"KEY399", "고객399", "01012345678"}},
        {"exactly the receive area", fills, fullRows, {lastKey, "v"}},
        {"more than the receive area", std::string(30000, 'x'), 0, {}},  // 60000 characters
    };
    for (const auto& c : cases) {
        const std::string wire = Enc(c.plain);
        Serve([&](const std::string&, const std::string&) { return wire; });
        CRequestProcess req;
        req.m_eReq = CRequestProcess::REQ_RESERVED_LIST;
        if (c.rows == 0) {
            EXPECT_FALSE(req.Query()) << c.name;
            EXPECT_EQ("NetWork Recv Error code(90)", req.m_strError) << c.name;
            continue;
        }
        ASSERT_TRUE(req.Query()) << c.name << ": " << req.m_strError;
        ASSERT_EQ(c.rows, req.m_vtReplyRows.size()) << c.name;
        EXPECT_EQ(c.lastRow, req.m_vtReplyRows.back()) << c.name;
    }
}

// Login replies are read by position, counted from 0: the token is field 2, the upload server's
// address, port, directory, user and password are 3 to 7, the use-record flag is 8 and the
// no-answer time 9.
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
    // Searching with rfind at position 0 tests for a prefix, so the padding at the end of the
    // decrypted request does not matter.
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

    // A "0000" login reply without a field the session needs is refused, naming the field;
    // the login fields keep what they held.
    struct ShortCase {
        std::string reply;
        std::string error;  // empty: read
    };
    // The first gap in field order is named: 0000&ok&TOKEN43 ends at field 2, so 3 is reported
    // although 4 to 9 are absent too. Token, flag and no-answer time must not be empty; the upload
    // fields may be when the flag is 0.
    const std::vector<ShortCase> shortCases{
        {"0000&ok&TOKEN43", "Login Reply Error missing field 3 (upload server address)"},
        {"0000&ok", "Login Reply Error missing field 2 (token)"},
        {"0000&ok&&h&22&/d&id&pw&1&30", "Login Reply Error missing field 2 (token)"},
        {"0000&ok&T&h&22&/d&id&pw&1", "Login Reply Error missing field 9 (no-answer time)"},
        {"0000&ok&T&h&22&/d&id&pw&&30", "Login Reply Error missing field 8 (use-record flag)"},
        {"0000&ok&T&h&22&/d&id&pw&1&", "Login Reply Error missing field 9 (no-answer time)"},
        {"0000&ok&T&&&&&&0&30", ""},  // uploads off: empty upload fields are the server's word
        {"9917&wrong password", ""},  // a refusal carries nothing more
    };
    for (const auto& c : shortCases) {
        Serve([&](const std::string&, const std::string&) { return Enc(c.reply); });
        CLoginProcess shortReply;
        // This marker and the empty token show that the required fields are checked before any is
        // stored. Storing them one by one would leave TOKEN43 behind in the first case.
        shortReply.m_strFtpIP = "stale";
        EXPECT_EQ(c.error.empty(), shortReply.Query(true)) << c.reply;
        EXPECT_EQ(c.error, shortReply.m_strError) << c.reply;
        if (!c.error.empty()) {
            EXPECT_EQ("stale", shortReply.m_strFtpIP) << c.reply;
            EXPECT_EQ("", shortReply.m_strToken) << c.reply;
            EXPECT_STREQ(kLoginIncompleteText, shortReply.FailureMessage());
        }
    }
    EXPECT_TRUE(
        Logged("CLoginProcess::Query login reply refused: field 3 (upload server address) "
               "missing or empty, 3 fields m_strReqWorkGubun(1001)"));

    Serve([&](const std::string& code, const std::string& plain) {
        seen = code + "|" + plain;
        return Enc("9923&token");
    });
    CLoginProcess logout;
    logout.m_LoginInfo.m_strUserID = "agent01";
    logout.m_strToken = "TOKEN42";
    logout.m_strConnectSec = "5";
    ASSERT_TRUE(logout.Query(false));
    // The token sits where a login has its password, and the connect seconds follow two fields
    // later. Unset values still go out as empty fields, which keeps the positions fixed.
    EXPECT_EQ(0u, seen.rfind("1002|0000&agent01&&&&TOKEN42&&5&", 0));
    EXPECT_EQ("9923", logout.m_strResult);
}

// Two exchanges inside the handler together would push peak above 1, so it must stay at 1 while
// all six workers succeed.
TEST_F(ExchangeTest, BusyFlagSerialisesConcurrentWorkers) {
    std::atomic<int> active{0};
    std::atomic<int> peak{0};
    Serve([&](const std::string&, const std::string&) {
        const int now = ++active;
        int seen = peak.load();
        // A failed exchange reloads seen with the current peak, so the loop stops once another
        // thread has stored a value at least as high.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        // Holds the exchange open long enough for an overlapping one to show in active.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --active;
        return Enc("0000&ok&1");
    });
    TimeLimits().nBusyWaitSleepMs = 1;
    // A worker that runs out of tries goes ahead despite the flag, which would break this test.
    // 20000 waits of 1 ms give each at least 20 seconds.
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

// The server still sees 100 ms between the end of one exchange and the start of the next, but
// the caller has its reply as soon as it is read: it is not held for the spacing.
TEST_F(ExchangeTest, BusyFlagSpacesExchangesWithoutHoldingTheCaller) {
    using Clock = std::chrono::steady_clock;
    std::mutex mutex;
    std::vector<std::pair<Clock::time_point, Clock::time_point>> seen;  // guarded by mutex
    // The raw handler can stamp the time as an exchange starts and right after its reply is
    // written. It runs on another thread than the test, hence the mutex.
    ServeRaw([&](int fd) {
        const auto begin = Clock::now();
        kavro::test::TestServer::ReadRequest(fd, 20);
        kavro::test::TestServer::WriteAll(fd, Enc("0000&ok&3"));
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(begin, Clock::now());  // the connection closes after this
    });
    TimeLimits().nBusyReleaseSleepMs = 100;
    for (int i = 0; i < 3; ++i) {
        CRequestProcess req;
        req.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
        ASSERT_TRUE(req.Query());
        EXPECT_EQ("3", req.m_strParam17);
        EXPECT_FALSE(CRequestProcess::m_bSocketProcessing);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_EQ(3u, seen.size());
        for (size_t i = 1; i < seen.size(); ++i) {
            EXPECT_GE(seen[i].first - seen[i - 1].second, std::chrono::milliseconds(100)) << i;
        }
    }
    // The spacing grows to a minute while an exchange runs (after its wait): its caller still
    // has the reply at once, since the spacing is kept by the next waiter.
    ServeRaw([&](int fd) {
        kavro::test::TestServer::ReadRequest(fd, 20);
        // Set before the reply is written, so it is in force when the caller releases the flag. A
        // release that slept would take 60 seconds and miss the 30-second bound below.
        TimeLimits().nBusyReleaseSleepMs = 60000;
        kavro::test::TestServer::WriteAll(fd, Enc("0000&ok&4"));
    });
    // Without spacing, this query need not wait after the three exchanges above, so the time
    // measured is its own.
    TimeLimits().nBusyReleaseSleepMs = 0;
    const auto start = Clock::now();
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
    ASSERT_TRUE(req.Query());
    EXPECT_EQ("4", req.m_strParam17);
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    TimeLimits().nBusyReleaseSleepMs = 1;
}

// A login runs beside a work request (it takes no busy flag): both encrypt and decrypt at the
// same time on their own threads, and each gets its own reply whole.
TEST_F(ExchangeTest, LoginBesideAWorkRequest) {
    // The login reply is 59 characters, the other 310, padded to 20 blocks. As their contents
    // differ, a mixed-up or torn reply fails the comparisons in the threads.
    Serve([&](const std::string& code, const std::string&) {
        return Enc(code == "1001" ? "0000&welcome&TOKEN42&127.0.0.1&2222&/rec&ftpuser&ftppw&1&30"
                                  : "0000&ok&" + std::string(300, 'r') + "^x");
    });
    constexpr int kRounds = 15;
    std::atomic<int> loginsOk{0};
    std::atomic<int> requestsOk{0};
    std::thread logins([&] {
        for (int i = 0; i < kRounds; ++i) {
            CLoginProcess login;
            if (login.Query(true) && login.m_strToken == "TOKEN42" &&
                login.m_strNoAnswerTime == "30") {
                ++loginsOk;
            }
        }
    });
    std::thread requests([&] {
        for (int i = 0; i < kRounds; ++i) {
            CRequestProcess req;
            req.m_eReq = CRequestProcess::REQ_CONSULT_CODE;
            if (req.Query() && req.m_vtReplyItems == Items{std::string(300, 'r'), "x"}) {
                ++requestsOk;
            }
        }
    });
    logins.join();
    requests.join();
    EXPECT_EQ(kRounds, loginsOk.load());
    EXPECT_EQ(kRounds, requestsOk.load());
}

// A flag left set cannot block work for good: after nBusyWaitTries waits the request logs a
// timeout and runs anyway, and its release clears the flag. The next request then passes without
// waiting, logged as i(0).
TEST_F(ExchangeTest, BusyFlagGivesUpAfterItsWaitsAndGoesOn) {
    Serve([&](const std::string&, const std::string&) { return Enc("0000&ok&5"); });
    TimeLimits().nBusyWaitTries = 3;
    CRequestProcess::m_bSocketProcessing = true;  // a stuck exchange elsewhere
    CRequestProcess req;
    req.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
    ASSERT_TRUE(req.Query());
    EXPECT_EQ("5", req.m_strParam17);
    // The result count request is type 14, and a work code is the type plus 1002, hence 1016.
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
