// Bad and awkward clients: garbage, wrong keys, unknown codes, slow, silent, oversized and
// concurrent connections. The simulator answers what it can and keeps serving.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

#include "tests/sim/raw_client.h"
#include "tests/sim/sim_fixture.h"

namespace kavro::simtest {
namespace {

// Sends a running simulator requests that are malformed, cut short, split, oversized or random,
// and checks the result code of the encrypted reply or the closing of the connection. A test
// builds its bytes with Wire, sends them through RawExchange and reads the code with ResultOf; the
// concurrent test uses the console's login class instead. Several tests end with a normal login,
// which shows that the bad input did no lasting harm.
const std::string kLoginPlain = "0000&agent01&svc01&김상담&0101234&pw-agent01&&";

std::string ResultOf(const RawResult& r) {
    return DecryptReply(r.received).substr(0, 4);
}

class RobustnessTest : public SimTest {
  protected:
    // The idle limit (800 ms) is below the limit for the whole request (1500 ms), so a client that
    // stops sending meets the idle limit first. The 4096-byte cap is small enough for one test
    // request to exceed it.
    SimStart Options() override {
        SimStart s;
        s.extraArgs = {"--request-timeout-ms", "1500", "--idle-ms", "800",
                       "--max-request-bytes",  "4096"};
        return s;
    }

    // Logs in as agent02 because the requests in these tests speak for agent01. Call it once per
    // test: a second login without "Ignore" would find agent02's session open and get 9915.
    void ExpectStillServing() {
        CLoginProcess login = Login(kAgent02);
        EXPECT_EQ(login.m_strResult, "0000") << login.m_strError;
    }
};

TEST_F(RobustnessTest, BadRequestsGetAnEncryptedRefusal) {
    const std::string valid = Wire("1001", kLoginPlain);
    std::string lower = valid;
    // Starts at 5 to leave the head "1001&" as it is, so only the hexadecimal changes case.
    for (size_t i = 5; i < lower.size(); ++i) {
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[i])));
    }
    struct Case {
        const char* what;
        std::string wire;
        const char* code;
    };
    // 9900 stands for a request whose code or hexadecimal cannot be accepted. 9901 stands for
    // well-formed hexadecimal whose decrypted text is wrong: it does not begin with "0000&", or it
    // has too few fields.
    const Case cases[] = {
        {"text", "hello world", "9900"},
        {"http", "GET / HTTP/1.1\r\nHost: x\r\n\r\n", "9900"},
        {"unknown code", Wire("1099", kLoginPlain), "9900"},
        {"code 1000", Wire("1000", kLoginPlain), "9900"},
        {"lowercase hex", lower, "9900"},
        {"line end after hex", valid + "\n", "9900"},
        {"odd hex", "1003&ABC", "9900"},
        {"no hex", "1003&", "9900"},
        {"short", "10", "9900"},
        {"wrong key", Wire("1001", kLoginPlain, "Another-Key-9876"), "9901"},
        {"too few fields", Wire("1001", "0000&agent01&svc01&"), "9901"},
        {"not 0000", Wire("1003", "1234&agent01svc01김상담&T&"), "9901"},
        {"hex noise", "1003&" + std::string(64, 'A'), "9901"},
    };
    for (const Case& c : cases) {
        const RawResult r = RawExchange(sim.Port(), {c.wire});
        ASSERT_TRUE(r.connected) << c.what;
        EXPECT_TRUE(r.closedByServer) << c.what;
        EXPECT_EQ(ResultOf(r), c.code) << c.what << ": " << r.received;
    }
    ExpectStillServing();
}

// The 3000 filler bytes alone become 6000 hexadecimal characters, well past the 4096 cap. A reply
// is optional here, since closing a socket with unread input can reset the connection and lose it.
TEST_F(RobustnessTest, OversizeRequestIsRefusedOrClosed) {
    // Under the right key and never complete: only the size cap ends it.
    const RawResult r = RawExchange(
        sim.Port(), {Wire("1014", "0000&agent01svc01김상담&T&" + std::string(3000, 'x'))});
    EXPECT_TRUE(r.closedByServer);
    if (!r.received.empty()) {
        EXPECT_EQ(ResultOf(r), "9900");
    }
    ExpectStillServing();
}

TEST_F(RobustnessTest, SilentClientIsClosedWithoutReply) {
    const RawResult r = RawExchange(sim.Port(), {}, 0, 10000);
    EXPECT_TRUE(r.closedByServer);
    EXPECT_TRUE(r.received.empty());
    ExpectStillServing();
}

// The cuts fall at 3 (inside the code), 37 = 5 + 32 (after the first block) and 69 = 5 + 64 (after
// the second).
TEST_F(RobustnessTest, RequestInSeveralSlowPartsIsJoined) {
    const std::string wire = Wire("1001", kLoginPlain);
    // Split mid-block and at a block boundary, with pauses well below the idle time.
    const RawResult r = RawExchange(
        sim.Port(), {wire.substr(0, 3), wire.substr(3, 34), wire.substr(37, 32), wire.substr(69)},
        100);
    EXPECT_EQ(ResultOf(r), "0000") << r.received;
}

// Ten characters less leaves a broken block, which is bad hexadecimal (9900). A whole block of 32
// less still decrypts, but the closing separators are gone, so the fields are too few (9901).
TEST_F(RobustnessTest, TruncatedRequestIsRefusedAfterTheIdleTime) {
    const std::string wire = Wire("1001", kLoginPlain);
    const RawResult cutMidBlock = RawExchange(sim.Port(), {wire.substr(0, wire.size() - 10)});
    EXPECT_EQ(ResultOf(cutMidBlock), "9900");
    const RawResult cutAtBlock = RawExchange(sim.Port(), {wire.substr(0, wire.size() - 32)});
    EXPECT_EQ(ResultOf(cutAtBlock), "9901");
    ExpectStillServing();
}

TEST_F(RobustnessTest, PasswordWithAmpersandStillLogsIn) {
    // The separator inside a password shifts the fields; the server keeps them apart.
    const RawResult r =
        RawExchange(sim.Port(), {Wire("1001", "0000&agent01&svc01&김상담&0101234&pw-agent01&x&&")});
    EXPECT_EQ(ResultOf(r), "9917");  // the password "pw-agent01&x" is wrong, not garbled
}

TEST_F(RobustnessTest, RandomInputNeverStopsTheServer) {
    // The fixed seed gives the same 150 requests on every run, so the request number in a failure
    // message is enough to reproduce it.
    std::mt19937 rng(20251222);
    const std::string valid = Wire("1003", "0000&agent01svc01김상담&TOKEN&");
    for (int i = 0; i < 150; ++i) {
        std::string wire;
        switch (i % 3) {
            case 0: {  // random bytes
                const size_t n = rng() % 120;
                for (size_t k = 0; k < n; ++k) {
                    wire += static_cast<char>(rng() % 256);
                }
                break;
            }
            case 1: {  // a valid head with random hexadecimal
                wire = std::to_string(1001 + rng() % 17) + "&";
                // Whole blocks of 32 characters, one to four of them, get past the hexadecimal
                // check and reach decryption.
                const size_t n = 32 * (1 + rng() % 4);
                for (size_t k = 0; k < n; ++k) {
                    wire += "0123456789ABCDEF"[rng() % 16];
                }
                break;
            }
            default: {  // a valid request with one byte changed
                wire = valid;
                wire[rng() % wire.size()] = static_cast<char>(rng() % 256);
                break;
            }
        }
        const RawResult r = RawExchange(sim.Port(), {wire}, 0, 3000);
        // Only the connection is asserted, because the reply to random input cannot be predicted;
        // the new byte may even equal the old one and leave the request valid.
        ASSERT_TRUE(r.connected) << "request " << i;
    }
    EXPECT_TRUE(sim.Running());
    ExpectStillServing();
}

TEST_F(RobustnessTest, ManyConnectionsAtOnce) {
    constexpr int kThreads = 16;
    constexpr int kEach = 4;
    std::atomic<int> refused{0};
    std::atomic<int> other{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                // Login exchanges do not take the console's busy flag: they truly overlap.
                CLoginProcess login;
                login.m_LoginInfo.m_strUserID = kAgent01.user;
                login.m_LoginInfo.m_strSvcID = kAgent01.service;
                login.m_LoginInfo.m_strAgentNm = kAgent01.name;
                // A wrong password opens no session, so 64 logins of the same agent can overlap
                // without any of them getting 9915.
                login.m_LoginInfo.m_strPassword = "wrong";
                if (login.Query(true) && login.m_strResult == "9917") {
                    ++refused;
                } else {
                    ++other;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        // The threads use the counters by reference, so they must be joined before the totals are
        // read and the locals go away.
        t.join();
    }
    EXPECT_EQ(refused.load(), kThreads * kEach);
    EXPECT_EQ(other.load(), 0);
}

}  // namespace
}  // namespace kavro::simtest
