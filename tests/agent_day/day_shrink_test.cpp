// Shrinking a failing day: the events that make it fail stay, everything else goes, the start
// stays first, and the replays are bounded.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/agent_day/day_shrink.h"

namespace kavro::agentday {
namespace {

// The start plus n - 1 waits whose arg equals their index, so a test can name an event by its
// original position after others are gone.
std::vector<CDayEvent> Day(size_t n) {
    std::vector<CDayEvent> events = {{"start", "version ok"}};
    for (size_t i = 1; i < n; ++i) {
        events.push_back({"wait", std::to_string(i)});
    }
    return events;
}

bool Has(const std::vector<CDayEvent>& events, const std::string& arg) {
    return std::any_of(events.begin(), events.end(),
                       [&](const CDayEvent& e) { return e.arg == arg; });
}

TEST(DayShrink, OnlyTheEventsTheFailureNeedsRemainInTheirOrder) {
    struct CCase {
        size_t length;
        std::vector<std::string> needed;  // the day fails while all of these are in it
    };
    // The cases cover needed events at the first and last positions, neighbours, and events far
    // apart. The two-event day checks the smallest run: (2 - 1) / 2 is 0 and is raised to 1.
    const CCase cases[] = {
        {40, {"17"}},
        {40, {"3", "31"}},
        {41, {"1", "2", "40"}},
        {2, {"1"}},
        {64, {"10", "11", "12", "50"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.length);
        const auto fails = [&](const std::vector<CDayEvent>& events) {
            return std::all_of(c.needed.begin(), c.needed.end(),
                               [&](const std::string& arg) { return Has(events, arg); });
        };
        const CShrinkResult shrunk = ShrinkDay(Day(c.length), fails, 10000);
        EXPECT_FALSE(shrunk.exhausted);
        ASSERT_EQ(shrunk.events.size(), c.needed.size() + 1);
        EXPECT_EQ(shrunk.events[0].verb, "start");
        // Index 0 is the start, so the needed events begin at 1; they are listed in ascending
        // order, which makes this a check of order as well.
        for (size_t i = 0; i < c.needed.size(); ++i) {
            EXPECT_EQ(shrunk.events[i + 1].arg, c.needed[i]);
        }
    }
}

TEST(DayShrink, ItStopsAtItsReplayLimitWithTheShortestDaySoFar) {
    size_t calls = 0;
    const CShrinkResult shrunk = ShrinkDay(
        Day(100),
        [&](const std::vector<CDayEvent>& events) {
            ++calls;
            return Has(events, "42");
        },
        5);
    // The first run is 49 long. Cutting 1-49 loses event 42 and is refused; cutting 50-98 and then
    // 99 is kept. With runs of 24, cutting 1-24 is kept and 25-48 is refused. That is the fifth
    // replay, leaving the start and 25-49, 26 events.
    EXPECT_TRUE(shrunk.exhausted);
    EXPECT_EQ(shrunk.replays, 5u);
    EXPECT_EQ(calls, 5u);
    EXPECT_TRUE(Has(shrunk.events, "42"));
    EXPECT_LT(shrunk.events.size(), 100u);
}

TEST(DayShrink, ADayThatNeedsAllItsEventsStaysWhole) {
    // Any removal makes this predicate false, so each pass over runs of 4, 2 and 1 is refused in
    // full: 2 + 4 + 8 = 14 replays, well below the limit.
    const CShrinkResult shrunk = ShrinkDay(
        Day(9), [](const std::vector<CDayEvent>& events) { return events.size() == 9; }, 1000);
    EXPECT_EQ(shrunk.events.size(), 9u);
    EXPECT_FALSE(shrunk.exhausted);
}

}  // namespace
}  // namespace kavro::agentday
