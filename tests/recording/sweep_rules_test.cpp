// The rules the sweep applies to one call, as tables: the call's times from the record file's
// name, the recordings' stamps, first match in listing order with inclusive bounds, the
// connected rule over the call-log result and the duration, the remote name of a "#" number, and
// the record lines that cannot name files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "foundation/record_info.h"
#include "recording/call_file_names.h"
#include "recording/record_match.h"

namespace kavro::recording {
namespace {

CMyTime Fixed() {
    CMyTime t;
    t.SetDateSeqYMD("20200101");
    t.SetTimeSeqHMS("000000");
    return t;
}

std::string Ymdhms(CMyTime t) {
    return std::string(t.GetDateSeqYMD()) + t.GetTimeSeqHMS();
}

struct TimesCase {
    const char* path;
    const char* start;  // YYYYMMDDHHMMSS expected
    const char* end;
};

TEST(RecordFileTimes, NameParts) {
    const TimesCase cases[] = {
        {"/d/20261225_101010__20261225_101110.txt", "20261225101010", "20261225101110"},
        // HHMM only: seconds stay those of now.
        {"/d/20261225_1010__20261226_0930.txt", "20261225101000", "20261226093000"},
        // A date that is not 8 characters keeps now's date; a short time keeps now's time.
        {"/d/2026122_101010__20261225_10.txt", "20200101101010", "20261225000000"},
        // No "__": the end keeps now.
        {"/d/20261225_101010.txt", "20261225101010", "20200101000000"},
        // Not digits: nothing applied.
        {"/d/2026x225_10a010__20261225_101110.txt", "20200101000000", "20261225101110"},
    };
    for (const TimesCase& c : cases) {
        CRecordTimes times;
        ASSERT_TRUE(RecordFileTimes(c.path, Fixed(), &times)) << c.path;
        EXPECT_EQ(Ymdhms(times.start), c.start) << c.path;
        EXPECT_EQ(Ymdhms(times.end), c.end) << c.path;
    }
    CRecordTimes times;
    EXPECT_FALSE(RecordFileTimes("20261225_101010__20261225_101110.txt", Fixed(), &times));
}

TEST(RecordingStamp, ThirteenCharactersBeforeTheLastDot) {
    struct Case {
        const char* path;
        bool usable;
        int64_t stamp;
    } cases[] = {
        {"/rec/Call_261225_101010.m4a", true, 261225101010},
        {"/rec/sub.dir/01012345678_261225_101010.amr", true, 261225101010},
        {"/rec/261225-101010.m4a", true, 261225101010},  // the 7th character is dropped, whatever
        {"/rec/Call_261225_1010.m4a", false, 0},         // too short
        {"/rec/Call_261225_101010", false, 0},           // no dot
        {"/rec.d/Call_261225_101010", false, 0},         // the only dot is in the folder
        {"Call_261225_101010.m4a", false, 0},            // no folder
        {"/rec/Call_2612x5_101010.m4a", false, 0},       // not digits
        {"/rec/.m4a", false, 0},
    };
    for (const Case& c : cases) {
        int64_t stamp = 0;
        EXPECT_EQ(RecordingStamp(c.path, &stamp), c.usable) << c.path;
        if (c.usable) {
            EXPECT_EQ(stamp, c.stamp) << c.path;
        }
    }
}

TEST(RecordingIndex, FirstInListingOrderWithInclusiveBounds) {
    const std::vector<std::string> list = {
        "/r/d_261225_101110.m4a",  // 0: exactly the end
        "/r/b_261225_101005.m4a",  // 1: before the start
        "/r/c_261225_101010.m4a",  // 2: exactly the start
        "/r/a_261225_101100.m4a",  // 3: inside
        "/r/e_261225_101111.m4a",  // 4: one second after the end
        "/r/no-stamp.m4a",         // 5: never matches
    };
    CRecordingIndex index(list);
    const int64_t start = 261225101010, end = 261225101110;
    // The earliest stamp would be 2; the first in listing order is 0.
    EXPECT_EQ(index.FindFirst(start, end), 0u);
    EXPECT_EQ(index.FindFirst(start, start), 2u);
    EXPECT_EQ(index.FindFirst(end, end), 0u);
    EXPECT_EQ(index.FindFirst(261225101111, 261225101111), 4u);
    EXPECT_EQ(index.FindFirst(261225101006, 261225101009), CRecordingIndex::kNone);
    EXPECT_EQ(index.FindFirst(end, start), CRecordingIndex::kNone);
    index.Drop(0);
    EXPECT_EQ(index.FindFirst(start, end), 2u);
    index.Drop(2);
    EXPECT_EQ(index.FindFirst(start, end), 3u);
    index.Drop(3);
    EXPECT_EQ(index.FindFirst(start, end), CRecordingIndex::kNone);
}

TEST(RecordingIndex, AgreesWithAScanOfTheList) {
    // Listing order differs from stamp order; duplicates of one stamp too.
    std::vector<std::string> list;
    const int seconds[] = {30, 5, 17, 17, 59, 0, 44, 5, 23, 38};
    for (int s : seconds) {
        list.push_back("/r/x_261225_1010" + std::to_string(100 + s).substr(1) + ".m4a");
    }
    CRecordingIndex index(list);
    for (int low = 0; low < 60; low += 3) {
        for (int high = low; high < 60; high += 7) {
            size_t expect = CRecordingIndex::kNone;
            for (size_t i = 0; i < list.size(); ++i) {
                if (seconds[i] >= low && seconds[i] <= high) {
                    expect = i;
                    break;
                }
            }
            EXPECT_EQ(index.FindFirst(261225101000 + low, 261225101000 + high), expect)
                << low << ".." << high;
        }
    }
}

// Built for the span of a pass's calls, the index answers every search inside that span as the
// whole index does, and holds nothing outside it.
TEST(RecordingIndex, ARangeKeepsWhatTheCallsOfThePassCanPairWith) {
    std::vector<std::string> list;
    for (int i = 0; i < 200; ++i) {
        const int second = (i * 37) % 60, minute = (i * 11) % 60;
        char name[64];
        std::snprintf(name, sizeof name, "/r/x_261225_10%02d%02d.m4a", minute, second);
        list.push_back(name);
    }
    const int64_t from = 261225102000, to = 261225104059;
    const CRecordingIndex whole(list), part(list, from, to);
    for (int64_t low = 261225100000; low <= 261225105959; low += 97) {
        for (int64_t width : {0, 5, 59, 100, 700}) {
            const int64_t high = low + width;
            if (low >= from && high <= to) {
                EXPECT_EQ(part.FindFirst(low, high), whole.FindFirst(low, high)) << low;
            } else if (high < from || low > to) {
                EXPECT_EQ(part.FindFirst(low, high), CRecordingIndex::kNone) << low;
            }
        }
    }
}

// The pass's fast conversion gives what mktime gives, in zones with and without daylight saving,
// next to the changes of offset (where it hands over to mktime) and for fields out of range.
TEST(LocalSeconds, AgreesWithTheCalendarConversion) {
    const char* const previous = std::getenv("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    for (const char* zone : {"KST-9", "UTC0", "EST5EDT,M3.2.0,M11.1.0",
                             "CET-1CEST,M3.5.0,M10.5.0/3", "<+0545>-5:45"}) {
        ::setenv("TZ", zone, 1);
        ::tzset();
        // Moments of the pass: ordinary days and the days the offset changes (in 2026).
        for (const char* nowText : {"20260115120000", "20260308013000", "20260308030100",
                                    "20261101013000", "20261025023000", "20260701000000"}) {
            CMyTime now;
            now.SetDateSeqYMD(std::string(nowText).substr(0, 8));
            now.SetTimeSeqHMS(std::string(nowText).substr(8));
            now.AddSecond(0);  // normalised as a clock reading is
            const CLocalSeconds seconds(now, CalendarSeconds(now));
            for (int offset = -2 * 86400; offset <= 2 * 86400; offset += 1799) {
                CMyTime t = now;
                t.AddSecond(offset);
                // An hour that repeats (the offset went back) names two moments: either is the
                // same local time; everywhere else the result is mktime's.
                const time_t fast = seconds.Of(t);
                const time_t slow = CalendarSeconds(t);
                struct tm a {
                }, b{};
                ::localtime_r(&fast, &a);
                ::localtime_r(&slow, &b);
                EXPECT_TRUE(fast == slow || (a.tm_hour == b.tm_hour && a.tm_min == b.tm_min &&
                                             a.tm_mday == b.tm_mday))
                    << zone << " " << nowText << " " << offset;
            }
            // Fields out of their range, as a damaged record file name can give.
            const std::function<void(struct tm&)> edits[] = {
                [](struct tm& f) { f.tm_mday = 40; }, [](struct tm& f) { f.tm_hour = 27; },
                [](struct tm& f) { f.tm_mon = 12; }, [](struct tm& f) { f.tm_sec = 61; },
                [](struct tm& f) { f.tm_mday = 0; }};
            for (const auto& edit : edits) {
                struct tm fields = now.Tm();
                edit(fields);
                CMyTime t;
                t.SetTm(fields);
                EXPECT_EQ(seconds.Of(t), CalendarSeconds(t)) << zone << " " << nowText;
            }
        }
    }
    if (previous != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

TEST(ConnectedRule, CallLogResultOverDuration) {
    struct Case {
        int result;
        int seconds;
        bool connected;
        const char* status;
    } cases[] = {
        {0, 3, false, "connected_no"},   {0, 4, true, "connected_no"},
        {2, 600, false, "connected_no"}, {1, 4, false, "connected_no"},
        {3, 4, false, "connected_no"},   {4, 0, true, "connected_ok"},
        {-1, 4, true, "connected_fail"}, {-1, 3, false, "connected_fail"},
        {120, 1, true, "connected_ok"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsConnectedCall(c.result, c.seconds), c.connected)
            << c.result << " " << c.seconds;
        EXPECT_STREQ(CallLogStatus(c.result), c.status) << c.result;
    }
}

TEST(RemoteBaseName, HashNumber) {
    struct Case {
        const char* line;
        const char* base;
    } cases[] = {
        {"1.2.3.4__u__s__a__OUT__C1__p__0101234567#__20261225__101010__0__0__0",
         "1.2.3.4__u__s__a__OUT__C1__p__77010123456__20261225__101010__0__0__0"},
        {"1.2.3.4__u__s__a__OUT__C1__p__01012345678__20261225__101010__0__0__0",
         "1.2.3.4__u__s__a__OUT__C1__p__01012345678__20261225__101010__0__0__0"},
        {"1.2.3.4__u__s__a__IN__C1__p__#", "1.2.3.4__u__s__a__IN__C1__p__77"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoteBaseName(kavro::calls::RecordLine(c.line)), c.base) << c.line;
    }
}

TEST(RefusedRecordLine, LinesThatCannotNameFiles) {
    const std::string good = "1.2.3.4__u__s__a__OUT__C1__p__0101";
    EXPECT_EQ(RefusedRecordLine(kavro::calls::RecordLine(good)), "");
    EXPECT_NE(RefusedRecordLine(kavro::calls::RecordLine("1.2.3.4__u__s__a__OUT__C1__p")), "");
    EXPECT_NE(RefusedRecordLine(kavro::calls::RecordLine("")), "");
    EXPECT_NE(RefusedRecordLine(kavro::calls::RecordLine(good + "__../../etc")), "");
    EXPECT_NE(RefusedRecordLine(kavro::calls::RecordLine(good + "__a/b")), "");
    // Length is no reason: a long line is uploaded like any other (its local files get a
    // shortened name).
    EXPECT_EQ(RefusedRecordLine(kavro::calls::RecordLine(good + "__" + std::string(205, 'x'))), "");
    EXPECT_EQ(RefusedRecordLine(kavro::calls::RecordLine(good + "__" + std::string(211, 'x'))), "");
    EXPECT_EQ(RefusedRecordLine(kavro::calls::RecordLine(good + "__" + std::string(460, 'x'))), "");
}

bool ValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t n = c < 0x80         ? 1
                         : (c >> 5) == 6  ? 2
                         : (c >> 4) == 14 ? 3
                         : (c >> 3) == 30 ? 4
                                          : 0;
        if (n == 0 || i + n > text.size()) {
            return false;
        }
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += n;
    }
    return true;
}

TEST(LocalCallName, LongLinesGetAShortUniqueName) {
    const std::string head = "10.0.0.5__agent01__svc7__%ED%99%8D__OUT__C1__01055554444__0101__";
    const auto line = [&](size_t size, char fill) {
        return head + std::string(size - head.size(), fill);
    };
    // Up to 244 bytes the name is the line (".m4atxt.err" makes 255).
    EXPECT_EQ(LocalCallName(line(244, 'k')), line(244, 'k'));
    struct Case {
        std::string a, b;  // different lines
    } cases[] = {
        {line(245, 'k'), line(246, 'k')},
        {line(300, 'k') + "1", line(300, 'k') + "2"},  // the same first 300 bytes
        {line(500, 'a'), line(500, 'b')},
    };
    for (const Case& c : cases) {
        const std::string a = LocalCallName(c.a), b = LocalCallName(c.b);
        EXPECT_NE(a, b) << c.a;
        for (const std::string& name : {a, b}) {
            EXPECT_LE(name.size() + std::string(kErrorLogSuffix).size(), kMaxFileNameBytes) << name;
            EXPECT_TRUE(
                std::regex_match(name, std::regex("10\\.0\\.0\\.5__agent01__.*~[0-9a-f]{32}")))
                << name;
        }
        EXPECT_EQ(LocalCallName(c.a), a) << "the same line always names the same files";
    }
    // A cut never halves a character: Korean text (3 bytes each) across the cut.
    std::string korean = head;
    while (korean.size() < 300) {
        korean += "\xEA\xB9\x80";
    }
    for (size_t shift = 0; shift < 3; ++shift) {
        const std::string name = LocalCallName(std::string(shift, 'x') + korean);
        EXPECT_TRUE(ValidUtf8(name)) << shift;
        EXPECT_LE(name.size(), 244u);
    }
}

}  // namespace
}  // namespace kavro::recording
