// kavro-desk --time-limit: each name reaches the wait it names, a bad list changes nothing and
// says what is wrong, and without the option every wait keeps its production value.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "desktop/runner/desk_options.h"
#include "desktop/runner/desk_time_limits.h"
#include "foundation/time_limits.h"
#include "recording/sweep_timings.h"

namespace kavro::desk::test {
namespace {

using recording::SweepTimings;

// The waits are shared by the whole process, so each test puts both groups back; a value left
// behind would break the later tests that compare against the defaults.
class DeskTimeLimitsTest : public ::testing::Test {
  protected:
    void TearDown() override {
        TimeLimits().Reset();
        SweepTimings().Reset();
    }
};

// Holds a reference to the live wait, not a copy, so load() shows what ApplyTimeLimits or Reset
// has just stored.
struct CNamedWait {
    const char* name;
    std::atomic<int>& field;
};

// Pairs each option name with the field it must reach, written out here independently of the code
// under test. The names span two groups of waits, SweepTimings and TimeLimits.
std::vector<CNamedWait> EveryWait() {
    return {
        {"sweep_first_pass_ms", SweepTimings().nFirstPassMs},
        {"sweep_pass_interval_ms", SweepTimings().nPassIntervalMs},
        {"sweep_upload_pause_ms", SweepTimings().nUploadPauseMs},
        {"sweep_recent_call_s", SweepTimings().nRecentCallSeconds},
        {"sftp_connect_s", TimeLimits().nSftpConnectSeconds},
        {"sftp_session_ms", TimeLimits().nSftpSessionMs},
        {"auto_call_pause_ms", TimeLimits().nAutoCallPauseMs},
        {"no_answer_grace_ms", TimeLimits().nNoAnswerGraceMs},
    };
}

// Each name sets its own wait and no other one.
TEST_F(DeskTimeLimitsTest, EachNameSetsTheWaitItNames) {
    const std::vector<CNamedWait> waits = EveryWait();
    // A name added to the option without a row in EveryWait fails here instead of going untested.
    ASSERT_EQ(TimeLimitNames().size(), waits.size());
    for (const CNamedWait& target : waits) {
        SCOPED_TRACE(target.name);
        // Reset before each target, so the value set for the previous name does not linger and
        // before holds the defaults.
        TimeLimits().Reset();
        SweepTimings().Reset();
        std::vector<int> before;
        for (const CNamedWait& w : waits) {
            before.push_back(w.field.load());
        }
        std::string message;
        // One value serves all the names, so it has to lie within every range; 321 fits both the
        // 1-600 of sftp_connect_s and the 100-600000 of sftp_session_ms.
        ASSERT_TRUE(ApplyTimeLimits({std::string(target.name) + "=321"}, &message)) << message;
        // Looks at every wait, not just the target, so a name wired to the wrong field shows up
        // twice: the target kept its old value and another wait changed.
        for (size_t i = 0; i < waits.size(); ++i) {
            const bool isTarget = std::string(waits[i].name) == target.name;
            EXPECT_EQ(waits[i].field.load(), isTarget ? 321 : before[i]) << waits[i].name;
        }
    }
}

// A name given twice takes its later value.
TEST_F(DeskTimeLimitsTest, TheLaterValueOfANameWins) {
    // The repeated name has another one between its two values, which shows that the later value
    // wins without the texts having to be adjacent, and that the text in between still counts.
    std::string message;
    ASSERT_TRUE(ApplyTimeLimits(
        {"sftp_session_ms=3000", "sweep_recent_call_s=2", "sftp_session_ms=2500"}, &message))
        << message;
    EXPECT_EQ(TimeLimits().nSftpSessionMs.load(), 2500);
    EXPECT_EQ(SweepTimings().nRecentCallSeconds.load(), 2);
}

// A list with one bad text is refused whole: the good texts before it change nothing either.
TEST_F(DeskTimeLimitsTest, ABadTextRefusesTheWholeListNamingWhatIsWrong) {
    struct CCase {
        std::string text;
        std::string message;
    };
    // Each message is a part to be found in the full text, so some cases give only the ending. 99
    // and 600001 lie just outside the range 100-600000, 99999999999 is too large for a 32-bit int,
    // and '1e3' and ' 500' show that neither an exponent nor a leading space is accepted.
    const std::vector<CCase> cases = {
        {"sftp_session_ms", "--time-limit takes NAME=VALUE, got 'sftp_session_ms'"},
        {"sftp_sesion_ms=100",
         "--time-limit: unknown name 'sftp_sesion_ms' (one of: "
         "sweep_first_pass_ms, sweep_pass_interval_ms"},
        {"=100", "--time-limit: unknown name ''"},
        {"sftp_session_ms=", "sftp_session_ms must be a whole number 100-600000, got ''"},
        {"sftp_session_ms=99", "sftp_session_ms must be a whole number 100-600000, got '99'"},
        {"sftp_session_ms=600001", "got '600001'"},
        {"sftp_session_ms=-5", "got '-5'"},
        {"sftp_session_ms=1e3", "got '1e3'"},
        {"sftp_session_ms= 500", "got ' 500'"},
        {"sftp_connect_s=0", "sftp_connect_s must be a whole number 1-600, got '0'"},
        {"sweep_pass_interval_ms=99999999999", "got '99999999999'"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.text);
        std::string message;
        // The good text comes first on purpose: code that stored values while still reading the
        // list would leave the upload pause at 7, not at its default of 1000.
        EXPECT_FALSE(ApplyTimeLimits({"sweep_upload_pause_ms=7", c.text}, &message));
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(SweepTimings().nUploadPauseMs.load(), 1000);
        EXPECT_EQ(TimeLimits().nSftpSessionMs.load(), 60000);
    }
}

// The usage names the option and every name it takes.
TEST_F(DeskTimeLimitsTest, TheUsageNamesEveryName) {
    const std::string usage = DeskUsage();
    EXPECT_NE(usage.find("--time-limit NAME=VALUE"), std::string::npos) << usage;
    // Walks the names the option itself reports, so a new name must also appear in the usage.
    for (const std::string& name : TimeLimitNames()) {
        EXPECT_NE(usage.find(name), std::string::npos) << name << "\n" << usage;
    }
}

// The option is collected in order, repeatable, and the run without it keeps the defaults.
TEST_F(DeskTimeLimitsTest, TheCommandLineCollectsTheTextsInOrder) {
    CDeskEnvironment env;
    env.strKavroHome = "/nonexistent-kavro-home";
    env.strHomeDir = "/nonexistent-home";
    CDeskOptions options;
    std::string message;
    // Covers both spellings, the value as the next argument and the value after '='. In the
    // second, only the first '=' separates option from value, leaving "a=b". Parsing accepts it
    // although no wait has that name: names are judged later, by ApplyTimeLimits.
    ASSERT_EQ(ParseDeskOptions({"--time-limit", "sftp_session_ms=3000", "--time-limit=a=b"}, env,
                               &options, &message),
              EParseResult::kRun)
        << message;
    EXPECT_EQ(options.vtTimeLimits, (std::vector<std::string>{"sftp_session_ms=3000", "a=b"}));
    // Parses into the same options object again, so the two texts from the first run must be
    // cleared and not kept or added to.
    ASSERT_EQ(ParseDeskOptions({}, env, &options, &message), EParseResult::kRun) << message;
    EXPECT_TRUE(options.vtTimeLimits.empty());
    // An empty list is a success that changes nothing, so the option's absence needs no special
    // case; the two defaults below, one from each group, confirm it.
    ASSERT_TRUE(ApplyTimeLimits(options.vtTimeLimits, &message));
    EXPECT_EQ(TimeLimits().nSftpSessionMs.load(), 60000);
    EXPECT_EQ(SweepTimings().nPassIntervalMs.load(), 11000);
}

}  // namespace
}  // namespace kavro::desk::test
