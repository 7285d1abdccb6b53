// Inbound call IDs: 20 digits of local time and microseconds, never repeated by one process.
#include "foundation/inbound_call_id.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace kavro::calls;

class InboundCallId : public ::testing::Test {
  protected:
    void SetUp() override {
        // In a POSIX TZ text the sign is reversed: KST-9 lies nine hours east of UTC. Fixing the
        // zone makes the expected local times hold on any machine.
        setenv("TZ", "KST-9", 1);
        tzset();
    }
    // 2024-01-31 09:00:05 KST as microseconds since the epoch, plus micros.
    static int64_t At(int64_t micros) {
        // Widened before multiplying, since the product, about 1.7e15, does not fit in 32 bits.
        return (static_cast<int64_t>(1706659205)) * 1000000 + micros;
    }
};

TEST_F(InboundCallId, FormIsLocalDateTimeAndSixDigitsOfMicroseconds) {
    // The microseconds are padded with zeros to six digits, so 42 becomes 000042.
    EXPECT_EQ(FormatCallIdMicros(At(42)), "20240131090005000042");
    EXPECT_EQ(FormatCallIdMicros(At(999999)), "20240131090005999999");
    const std::string id = MakeInboundCallId();
    ASSERT_EQ(id.size(), 20u);
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;
}

TEST_F(InboundCallId, CallsWithinTheSameSecondOrMicrosecondGetDifferentIds) {
    // A source of the test's own, fed with fixed times, so the expected texts do not depend on the
    // real clock.
    InboundCallIdSource source;
    const int64_t base = At(0);
    const std::string a = source.Next(base + 500);
    const std::string b = source.Next(base + 500);  // same microsecond
    const std::string c = source.Next(base + 100);  // the clock stepped back
    EXPECT_NE(a, b);
    // All IDs have the same width, so comparing them as text compares them by time.
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(a, "20240131090005000500");
    // A time not later than the last ID is replaced by that ID plus one: 500, then 501, and the
    // request for 100 gets 502.
    EXPECT_EQ(c, "20240131090005000502");
    // The last microsecond of a second carries into the next second, never past 999999.
    const std::string d = source.Next(base + 999999);
    const std::string e = source.Next(base + 999999);
    EXPECT_EQ(d, "20240131090005999999");
    EXPECT_EQ(e, "20240131090006000000");
    EXPECT_LT(d, e);
}

TEST_F(InboundCallId, ConcurrentCallersNeverShareAnId) {
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    // Sized before the threads start; each thread appends to its own list, so the test needs no
    // lock.
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it.
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kEach; ++i)
                ids[t].push_back(MakeInboundCallId());
        });
    }
    for (auto& th : threads)
        th.join();
    std::set<std::string> all;
    for (const auto& list : ids)
        all.insert(list.begin(), list.end());
    // A repeated ID would collapse in the set and leave fewer than 8000.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

}  // namespace
