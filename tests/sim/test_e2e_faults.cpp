// Fault modes as the console sees them: transport error texts, refused replies, forced codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/session_globals.h"
#include "tests/sim/sim_fixture.h"

namespace kavro::simtest {
namespace {

using Req = CRequestProcess;
using Strings = std::vector<std::string>;

// Adds a short receive limit and a checked way to set faults to the logged-in fixture. Faults are
// set after the login, so one on another request code, or on all of them, does not disturb the
// setup.
class FaultTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        // The delay cases further down depend on this limit: delay 3000 overruns it and delay 100
        // stays within it. Changing it means choosing those values again.
        UseSimulator(sim.Port(), 1000);  // the console gives up receiving after one second
        MustLogin(kAgent01);
    }

    // An answer may have several lines and the last one carries the verdict, so its beginning is
    // compared with "ok". A failed ASSERT leaves this helper but not the calling test, which goes
    // on without the fault.
    void SetFault(const std::string& command) {
        const Strings answer = sim.Control(command);
        ASSERT_FALSE(answer.empty());
        ASSERT_EQ(answer.back().rfind("ok", 0), 0u) << answer.back();
    }
};

TEST_F(FaultTest, ForcedResultCodeAndClear) {
    // The number in a fault command is the request code: 1003 is the consult code query, while the
    // statistics query goes out as 1017.
    SetFault("fault 1003 result 9900");
    EXPECT_EQ(Request(Req::REQ_CONSULT_CODE).result, "9900");
    EXPECT_EQ(Request(Req::REQ_STATISTICS).result, "0000");  // other codes unaffected
    SetFault("clear 1003");
    const Outcome consult = Request(Req::REQ_CONSULT_CODE);
    EXPECT_EQ(consult.result, "0000");
    EXPECT_FALSE(consult.items.empty());
}

// 1014 is the result registration. The forced code replaces the work as well as the answer: the
// customer's history is still empty (9907) afterwards.
TEST_F(FaultTest, ForcedResultChangesNoState) {
    SetFault("fault 1014 result 9926");
    const std::map<int, std::string> reg = {
        {1, "A030"}, {6, "01010000030"}, {11, "1"}, {12, "0000"}};
    EXPECT_EQ(Request(Req::REQ_CALL_RESULT, reg).result, "9926");
    EXPECT_EQ(Request(Req::REQ_CALL_HISTORY, {{1, "A030"}}).result, "9907");
}

struct TransportCase {
    const char* fault;
    bool queryOk;
    const char* error;  // the console's transport text, or "" when the exchange succeeded
    bool success;       // the reply read as "0000"
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TransportCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const TransportCase& c, std::ostream* os) {
    *os << "fault " << c.fault;
}

class TransportFaultTest : public FaultTest, public ::testing::WithParamInterface<TransportCase> {};

TEST_P(TransportFaultTest, SeenFromTheConsole) {
    const TransportCase& c = GetParam();
    // The login in SetUp uses code 1001, so a fault on 1017 strikes just the statistics request
    // below.
    SetFault(std::string("fault 1017 ") + c.fault);
    const Outcome o = Request(Req::REQ_STATISTICS);
    EXPECT_EQ(o.ok, c.queryOk);
    EXPECT_EQ(o.error, c.error);
    if (c.success) {
        EXPECT_EQ(o.result, "0000");
        EXPECT_EQ(o.items, (Strings{"10", "5", "3", "1", "2", "4"}));
    } else {
        // Which code an unreadable reply leaves behind is not fixed here; it must merely not look
        // like success.
        EXPECT_NE(o.result, "0000");
    }
    // Without a request code, clear removes every fault. The request after it shows that the
    // simulator outlived the broken exchange.
    SetFault("clear");
    EXPECT_EQ(Request(Req::REQ_STATISTICS).result, "0000");  // served normally again
}

// The failing cases form two groups. Where nothing arrived, the console has a transport text.
// Where bytes arrived but could not be read, the query fails with an empty text, so callers cannot
// rely on the error text alone.
INSTANTIATE_TEST_SUITE_P(
    Modes, TransportFaultTest,
    ::testing::Values(
        // Accepted but never answered: nothing arrives before the receive time limit.
        TransportCase{"silent", false, "NetWork Recv Error code(0)", false},
        // Closed without a reply.
        TransportCase{"close", false, "NetWork Recv Error code(0)", false},
        TransportCase{"partial 0", false, "NetWork Recv Error code(0)", false},
        // Answer later than the console waits.
        TransportCase{"delay 3000", false, "NetWork Recv Error code(0)", false},
        // Part of the reply, then closed: not whole cipher blocks, so not decryptable.
        TransportCase{"partial", false, "", false}, TransportCase{"partial 34", false, "", false},
        // Not uppercase hexadecimal: refused like an undecryptable reply.
        TransportCase{"badhex", false, "", false},
        // Whole blocks under another key: the console refuses the garbage they decrypt to.
        TransportCase{"wrongkey", false, "", false},
        // Joined again by the console.
        TransportCase{"split", true, "", true}, TransportCase{"split 7", true, "", true},
        // Kept open: the reply is handed on when the receive time limit expires.
        TransportCase{"keepopen", true, "", true}, TransportCase{"delay 100", true, "", true}),
    [](const ::testing::TestParamInfo<TransportCase>& param) {
        // GoogleTest accepts just letters, digits and underscores in these names, and they must
        // differ, so "delay 3000" becomes delay_3000. Two rows with the same fault text would
        // clash.
        std::string name = param.param.fault;
        for (char& ch : name) {
            if (ch == ' ') {
                ch = '_';
            }
        }
        return name;
    });

TEST_F(FaultTest, LoginFaultsReachCLoginProcess) {
    SetFault("fault 1001 result 9921");
    EXPECT_EQ(Login(kAgent02).m_strResult, "9921");
    // The faults on 1001 follow each other without a clear, so the newest one has to replace the
    // one before.
    SetFault("fault 1001 close");
    CLoginProcess login = Login(kAgent02);
    EXPECT_EQ(login.m_strError, "NetWork Recv Error code(0)");
    SetFault("fault 1001 badhex");
    // CLoginProcess reports an undecodable reply with an error text, whereas a request with the
    // same fault leaves its text empty.
    EXPECT_FALSE(Login(kAgent02).m_strError.empty());
}

TEST_F(FaultTest, WildcardAppliesWhereNoOwnFaultIs) {
    SetFault("fault * result 9902");
    SetFault("fault 1017 result 9904");
    EXPECT_EQ(Request(Req::REQ_CONSULT_CODE).result, "9902");
    EXPECT_EQ(Request(Req::REQ_STATISTICS).result, "9904");
    const Strings listed = sim.Control("faults");
    // The listing has one line per fault and a closing count. The wildcard remains listed beside
    // the specific fault that overrides it for 1017.
    EXPECT_EQ(listed, (Strings{"fault * result 9902", "fault 1017 result 9904", "ok 2 faults"}));
}

// Covers an unknown request code, an unknown mode, values that are missing, superfluous or out of
// range, unknown commands and an empty line. The checks after the loop show that the control port
// still answers and that no refused command left a fault behind.
TEST_F(FaultTest, ControlRefusesBadCommands) {
    for (const char* bad :
         {"fault 1099 silent", "fault 1003 bogus", "fault 1003 result 99", "fault 1003 delay",
          "fault 1003 silent 5", "fault 1003 split 1", "journal x", "frobnicate", ""}) {
        const Strings answer = sim.Control(bad);
        ASSERT_FALSE(answer.empty()) << bad;
        EXPECT_EQ(answer.back().rfind("error", 0), 0u) << bad << ": " << answer.back();
    }
    EXPECT_EQ(sim.Control("ping"), Strings{"ok pong"});
    EXPECT_EQ(sim.Control("help").back(), "ok");
    EXPECT_EQ(sim.Control("faults"), Strings{"ok 0 faults"});
}

TEST_F(FaultTest, JournalShowsRequestsWithSecretsMasked) {
    Request(Req::REQ_PREVIEW_LIST, {{2, "A반"}, {3, "1"}});
    const Strings lines = sim.Control("journal");
    // The login from SetUp, the list request and the closing line make at least three, which also
    // keeps size() - 2 below from wrapping around.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.back(), "ok " + std::to_string(lines.size() - 1) + " entries");
    const std::string& login = lines[0];
    EXPECT_NE(login.find("\"code\":\"1001\""), std::string::npos);
    EXPECT_EQ(login.find(kAgent01.password), std::string::npos);
    EXPECT_EQ(login.find(g_strToken.Get()), std::string::npos);
    // The closing line is last, so the newest entry, the list request, stands just before it.
    const std::string& list = lines[lines.size() - 2];
    EXPECT_NE(list.find("\"request\":[\"0000\",\"agent01svc01김상담\",\"***\",\"1\",\"A반\",\"\""),
              std::string::npos)
        << list;
    EXPECT_NE(list.find("\"note\":\"20 rows\""), std::string::npos) << list;
    // One entry and the closing line.
    EXPECT_EQ(sim.Control("journal 1").size(), 2u);
}

// Derives from SimTest directly, so it has neither the one-second receive limit nor an automatic
// login.
class StartupFaultTest : public SimTest {
  protected:
    SimStart Options() override {
        SimStart s;
        // On the command line colons separate what spaces separate in a control command:
        // 1003:split:4 is listed as "fault 1003 split 4".
        s.extraArgs = {"--fault", "1017:result:9907", "--fault", "1003:split:4"};
        return s;
    }
};

TEST_F(StartupFaultTest, FaultsFromTheCommandLine) {
    MustLogin(kAgent01);
    EXPECT_EQ(Request(Req::REQ_STATISTICS).result, "9907");
    const Outcome consult = Request(Req::REQ_CONSULT_CODE);
    EXPECT_EQ(consult.result, "0000");
    EXPECT_EQ(consult.items.size(), 6u);
    // The listing is in order of request code, not in the order the options were given.
    EXPECT_EQ(sim.Control("faults"),
              (Strings{"fault 1003 split 4", "fault 1017 result 9907", "ok 2 faults"}));
}

}  // namespace
}  // namespace kavro::simtest
