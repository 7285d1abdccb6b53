// Which progress readings the downloader passes on to the UI thread.
#include "engine/http/progress_gate.h"

#include <gtest/gtest.h>

namespace kavro::engine::http_detail {
namespace {

using std::chrono::milliseconds;

TEST(ProgressGateTest, ReportsFirstReadingThenPercentStepsOrIntervals) {
    const auto t0 = ProgressGate::Clock::time_point{} + std::chrono::hours(1);
    const struct {
        int64_t nReceived;
        int64_t nExpected;
        int nAtMs;
        bool bReported;
    } kSteps[] = {
        {10, 0, 0, true},         // first reading, total unknown
        {20, 0, 50, false},       // unknown total: only by interval
        {30, 0, 100, true},       // 100 ms after the last report
        {30, 0, 400, false},      // nothing new
        {40, 1000, 401, true},    // total now known: 4 %
        {45, 1000, 402, false},   // still 4 %
        {50, 1000, 403, true},    // 5 %
        {990, 1000, 404, true},   // 99 %
        {1000, 1000, 405, true},  // 100 %
    };
    ProgressGate gate(milliseconds(100));
    for (const auto& s : kSteps) {
        SCOPED_TRACE(s.nReceived);
        EXPECT_EQ(gate.ShouldReport(s.nReceived, s.nExpected, t0 + milliseconds(s.nAtMs)),
                  s.bReported);
    }
    EXPECT_TRUE(gate.WasReported(1000));
    EXPECT_FALSE(gate.WasReported(990));
}

TEST(ProgressGateTest, HugeTotalsDoNotOverflowThePercent) {
    const int64_t nTotal = INT64_MAX / 2;
    ProgressGate gate(std::chrono::hours(1));
    const auto t = ProgressGate::Clock::now();
    EXPECT_TRUE(gate.ShouldReport(1, nTotal, t));
    EXPECT_FALSE(gate.ShouldReport(nTotal / 200, nTotal, t));  // 0 %
    EXPECT_TRUE(gate.ShouldReport(nTotal / 50, nTotal, t));    // 2 %
    EXPECT_TRUE(gate.ShouldReport(nTotal, nTotal, t));         // 100 %
}

}  // namespace
}  // namespace kavro::engine::http_detail
