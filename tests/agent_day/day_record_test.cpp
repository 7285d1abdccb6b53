// The phone's calls read back from the host's journal: which call an end report belongs to,
// what the console was told, and the customers of a data file.
#include <gtest/gtest.h>

#include "tests/agent_day/day_record.h"

namespace kavro::agentday {
namespace {

std::vector<CHostLine> Lines(const std::string& text) {
    std::vector<std::string> bad;
    std::vector<CHostLine> lines = ParseHostJournal(text, &bad);
    EXPECT_TRUE(bad.empty());
    return lines;
}

TEST(DayRecord, EndReportsBelongToTheCallThatEndedBeforeThem) {
    const CPhoneDay day = ReadPhoneDay(Lines(
        "2025-01-31 09:00:00.000\tincoming\t01011110002\n"  // before the login: not reported
        "2025-01-31 09:00:00.500\tcall-end\tmissed\t01011110002\t0\t\n"
        "2025-01-31 09:00:01.000\tend-report\t\n"  // a stray report, no call behind it
        "2025-01-31 09:00:02.000\tphone-state\ton\n"
        "2025-01-31 09:00:03.000\tcall\t*28101011110001\tA__B__C__D__OUT__20250131090003000001\n"
        "2025-01-31 09:00:03.100\tanswered\t*28101011110001\n"
        "2025-01-31 09:00:04.000\tdrop\t01011110001\n"
        "2025-01-31 09:00:04.001\tcall-end\tdrop\t*28101011110001\t0\t\n"
        "2025-01-31 09:00:04.002\tend-report\tA__B__C__D__OUT__20250131090003000001\n"
        "2025-01-31 09:00:04.003\tend-report\tA__B__C__D__OUT__20250131090003000001\n"
        "2025-01-31 09:00:05.000\tcall-rejected\t01011110003\ttext3\n"
        "2025-01-31 09:00:05.001\tend-report\ttext3\n"
        "2025-01-31 09:00:06.000\tincoming\t01011110004\n"
        "2025-01-31 09:00:06.400\tcall-end\tmissed\t01011110004\t0\t\n"));
    ASSERT_EQ(day.calls.size(), 4u);
    EXPECT_FALSE(day.calls[0].heardStart);
    EXPECT_TRUE(day.calls[0].reports.empty());
    ASSERT_EQ(day.strays.size(), 1u);
    const CPhoneCall& out = day.calls[1];
    EXPECT_TRUE(out.outbound);
    EXPECT_TRUE(out.Answered());
    EXPECT_EQ(out.CallId(), "20250131090003000001");
    EXPECT_EQ(out.PlainNumber(), "01011110001");
    EXPECT_EQ(out.endReason, "drop");
    EXPECT_EQ(out.consoleDropMs, ParseStampMs("2025-01-31 09:00:04.000"));
    EXPECT_EQ(out.reports.size(), 2u) << "a host that reports an end twice";
    EXPECT_TRUE(day.calls[2].rejected);
    EXPECT_EQ(day.calls[2].reports.size(), 1u);
    EXPECT_TRUE(day.calls[3].heardStart);
    EXPECT_TRUE(day.calls[3].reports.empty()) << "a missed call is not reported";
    EXPECT_FALSE(ConsoleKnowsThePhone(day)) << "nobody told the console it ended";
}

// The console hands an incoming call's text over when it hears of the answer; a caller who hung
// up at once may have ended the call before it arrived.
TEST(DayRecord, AnInboundTextThatCameAfterTheEndIsStillItsCalls) {
    const CPhoneDay day = ReadPhoneDay(
        Lines("2025-01-31 09:00:02.000\tphone-state\ton\n"
              "2025-01-31 09:00:03.000\tincoming\t01011110002\n"
              "2025-01-31 09:00:03.300\tanswered\t01011110002\n"
              "2025-01-31 09:00:03.301\tcall-end\thangup\t01011110002\t0\t\n"
              "2025-01-31 09:00:03.302\tinbound-file\tA__B__C__D__IN__20250131090003300001\n"
              "2025-01-31 09:00:04.000\tincoming\t01011110003\n"
              "2025-01-31 09:00:04.100\tcall-end\tmissed\t01011110003\t0\t\n"
              "2025-01-31 09:00:04.200\tinbound-file\tA__B__C__D__IN__20250131090004200001\n"));
    ASSERT_EQ(day.calls.size(), 2u);
    EXPECT_EQ(day.calls[1].CallId(), "20250131090004200001");
    // A later text goes to the call that ended last, never back to an earlier one.
    EXPECT_EQ(day.calls[0].CallId(), "20250131090003300001");
}

TEST(DayRecord, TheConsoleKnowsACallItWasToldOf) {
    struct CCase {
        const char* journal;
        bool knows;
    };
    const CCase cases[] = {
        {"", true},
        {"2025-01-31 09:00:00.000\tphone-state\ton\n"
         "2025-01-31 09:00:01.000\tincoming\t0101\n",
         true},
        {"2025-01-31 09:00:01.000\tincoming\t0101\n", false},
        {"2025-01-31 09:00:00.000\tphone-state\ton\n"
         "2025-01-31 09:00:01.000\tcall\t0101\tt\n"
         "2025-01-31 09:00:02.000\tcall-end\tno-answer\t0101\t0\t\n",
         false},
        {"2025-01-31 09:00:00.000\tphone-state\ton\n"
         "2025-01-31 09:00:01.000\tcall\t0101\tt\n"
         "2025-01-31 09:00:02.000\tcall-end\tno-answer\t0101\t0\t\n"
         "2025-01-31 09:00:02.001\tend-report\tt\n",
         true},
        // A dial refused while a call rang: that call is on the phone, and its missed end was
        // never told.
        {"2025-01-31 09:00:00.000\tphone-state\ton\n"
         "2025-01-31 09:00:01.000\tincoming\t0102\n"
         "2025-01-31 09:00:01.001\tcall-rejected\t0101\tt\n"
         "2025-01-31 09:00:01.002\tend-report\tt\n"
         "2025-01-31 09:00:03.000\tcall-end\tmissed\t0102\t0\t\n",
         false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.journal);
        EXPECT_EQ(ConsoleKnowsThePhone(ReadPhoneDay(Lines(c.journal))), c.knows);
    }
}

TEST(DayRecord, CustomersComeFromTheCustomerListsAndTheInformationRows) {
    const auto customers = ReadCustomers(
        "[server]\nuse_record = 1\n[customers]\n# key | title | phone | f1..f4\n"
        "A001 | A반 | 010-1111-0001 | 김하나 | 서울 | 30대 | VIP\nbad | row\n"
        "[history]\nA001 | 20251201100000 | 김상담 | 3 | 9001 | 메모\n"
        "[info]\nX001 | 01011110002 | 외부 고객 | 경기 | 40대 | 주의 | 외부 조회\n");
    ASSERT_EQ(customers.size(), 2u);
    EXPECT_EQ(customers.at("A001").phone, "01011110001");
    EXPECT_EQ(customers.at("A001").fields[3], "VIP");
    EXPECT_EQ(customers.at("X001").phone, "01011110002");
    EXPECT_EQ(customers.at("X001").fields[0], "외부 고객");
}

}  // namespace
}  // namespace kavro::agentday
