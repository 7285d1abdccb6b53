#include "foundation/my_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

// A fixed zone without daylight saving keeps calendar arithmetic reproducible.
class MyTimeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "KST-9", 1);
        tzset();
    }
    static CMyTime At(const std::string& ymd, const std::string& hms) {
        CMyTime t;
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(1, t.SetDateSeqYMD(ymd));
        EXPECT_EQ(1, t.SetTimeSeqHMS(hms));
        return t;
    }
};

TEST_F(MyTimeTest, SetDateRefusesWrongLengthAndLeavesValue) {
    CMyTime t = At("20240315", "101112");
    EXPECT_EQ(0, t.SetDateSeqYMD("2024031"));
    EXPECT_EQ(0, t.SetDateSeqYMD("202403151"));
    EXPECT_STREQ("20240315", t.GetDateSeqYMD());
    EXPECT_STREQ("101112", t.GetTimeSeqHMS());
}

TEST_F(MyTimeTest, SetTimeFourDigitsKeepsSeconds) {
    CMyTime t = At("20240315", "101142");
    // Four digits set hours and minutes and keep the seconds, here 42. Three digits are refused
    // and change nothing.
    EXPECT_EQ(1, t.SetTimeSeqHMS("0930"));
    EXPECT_STREQ("09:30:42", t.GetTimeFmtHMS());
    EXPECT_EQ(0, t.SetTimeSeqHMS("093"));
    EXPECT_STREQ("093042", t.GetTimeSeqHMS());
}

TEST_F(MyTimeTest, TextForms) {
    CMyTime t = At("20240105", "090503");
    t.SetMilliSecond(7);
    EXPECT_STREQ("09:05:03:007", t.GetTimeFmtHMSH());
    EXPECT_STREQ("2024-01-05", t.GetDateFmtYMD("-"));
    EXPECT_STREQ("2024. 01. 05", t.GetDateFmtYMD(". "));
    // The date and the time areas are separate: a time form keeps the date text valid.
    const char* date = t.GetDateSeqYMD();
    t.GetTimeFmtHMS();
    EXPECT_STREQ("20240105", date);
}

TEST_F(MyTimeTest, IntervalsTruncateTowardZero) {
    CMyTime a = At("20240315", "100000");
    CMyTime b = At("20240315", "100159");
    EXPECT_EQ(119, a.GetIntervalSecond(b));
    EXPECT_EQ(1, a.GetIntervalMinute(b));
    // -119 seconds gives -1 minute; rounding down would give -2.
    EXPECT_EQ(-1, b.GetIntervalMinute(a));
    CMyTime c = At("20240318", "095959");
    // One second short of three days, so 2 full days and 71 full hours.
    EXPECT_EQ(2, a.GetIntervalDay(c));
    EXPECT_EQ(71, a.GetIntervalHour(c));
}

TEST_F(MyTimeTest, OffsetsAcrossMonthAndYearEnds) {
    CMyTime t = At("20240301", "120000");
    t.SetMilliSecond(321);
    // 2024 is a leap year, so the day before 1 March is the 29th. The milliseconds survive the
    // shift.
    t.AddDay(-1);
    EXPECT_STREQ("20240229", t.GetDateSeqYMD());
    EXPECT_EQ(321, t.MilliSecond());
    CMyTime y = At("20231231", "235959");
    y.AddSecond(1);
    EXPECT_STREQ("20240101", y.GetDateSeqYMD());
    EXPECT_STREQ("000000", y.GetTimeSeqHMS());
    // From midnight on 1 January, 25 hours back crosses two date changes and ends at 23:00 on 30
    // December.
    y.AddHour(-25);
    EXPECT_STREQ("20231230", y.GetDateSeqYMD());
    EXPECT_STREQ("230000", y.GetTimeSeqHMS());
}

TEST_F(MyTimeTest, IntervalNormalisesOutOfRangeFields) {
    // 31 April is 1 May once normalised.
    CMyTime a = At("20240431", "000000");
    CMyTime b = At("20240502", "000000");
    EXPECT_EQ(1, a.GetIntervalDay(b));
    // Taking the interval has normalised the object itself, so its date now reads 1 May.
    EXPECT_STREQ("20240501", a.GetDateSeqYMD());
}

}  // namespace

// Threads of the console convert local times at once (the host's edge, the UI thread, the
// sweep). Without TZ the C library re-reads the zone's name on every conversion; under
// ThreadSanitizer that is a report unless the conversions are ordered by a lock it sees.
TEST(MyTimeThreads, TwoThreadsConvertLocalTimesAtOnce) {
    const char* saved = std::getenv("TZ");
    const std::string zone = saved != nullptr ? saved : "";
    unsetenv("TZ");
    const auto convert = [] {
        int wrong = 0;
        for (int i = 0; i < 2000; ++i) {
            CMyTime a;
            a.SetDateSeqYMD("20260314");
            a.SetTimeSeqHMS("120000");
            CMyTime b = a;
            b.AddSecond(90);
            wrong += a.GetIntervalSecond(b) != 90;
        }
        return wrong;
    };
    int wrongOther = -1;
    std::thread other([&] { wrongOther = convert(); });
    const int wrongHere = convert();
    other.join();
    EXPECT_EQ(wrongHere, 0);
    EXPECT_EQ(wrongOther, 0);
    if (saved != nullptr) {
        setenv("TZ", zone.c_str(), 1);
    }
    tzset();
}
