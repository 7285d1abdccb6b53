// Reading the journals: the simulator's JSON lines by work code and parameter, the host's
// escaped tab lines, the clock of both, and lines that cannot be read.
#include <gtest/gtest.h>

#include "tests/agent_day/day_journals.h"

namespace kavro::agentday {
namespace {

TEST(DayJournals, SimulatorRequestsAreReadByParameterNumber) {
    // Four journal lines: an accepted 1014, an accepted 1013 with a call ID, a 1015 left without a
    // reply, and one that is no JSON. The third needs the delimiter j, because its note holds a
    // closing bracket followed by a quote, which would end a plain raw string.
    const std::string text =
        R"({"time":"2025-12-22T10:15:02.118","peer":"127.0.0.1:1","code":"1014","request":)"
        R"(["0000","agent01svc01김상담","***","A001","01011110001","1","3","9001","김하나","f2",)"
        R"("f3","VIP","메모","20251222101500000001",""],"result":"0000","reply":["0000","ok"],)"
        R"("fault":null,"note":""})"
        "\n"
        R"({"time":"2025-12-22T10:15:03.000","peer":"p","code":"1013","request":["0000","x",)"
        R"("***","","8","01011110001","4"],"result":"0000","reply":["0000","ok",)"
        R"("20251222101503000002"],"fault":null})"
        "\n"
        R"({"time":"2025-12-22T10:15:04.500","peer":"p","code":"1015","request":null,)"
        R"j("result":null,"reply":null,"fault":"close","note":"no reply (fault)"})j"
        "\n"
        "not json at all\n";
    std::vector<std::string> bad;
    const std::vector<CSimRequest> r = ParseSimJournal(text, &bad);
    // ASSERT stops the test here, before the indexing below could run past the end.
    ASSERT_EQ(r.size(), 3u);
    ASSERT_EQ(bad.size(), 1u);
    EXPECT_NE(bad[0].find("line 4"), std::string::npos);
    EXPECT_EQ(r[0].code, "1014");
    EXPECT_EQ(r[0].Param(1), "A001");
    EXPECT_EQ(r[0].Param(6), "01011110001");
    EXPECT_EQ(r[0].Param(14), "1");
    EXPECT_EQ(r[0].Param(11), "3");
    EXPECT_EQ(r[0].Param(12), "9001");
    EXPECT_EQ(r[0].Param(7), "김하나");
    EXPECT_EQ(r[0].Param(10), "VIP");
    EXPECT_EQ(r[0].Param(13), "메모");
    EXPECT_EQ(r[0].Param(16), "20251222101500000001");
    // Last in the order of 1014, so request[14], which is present but empty.
    EXPECT_EQ(r[0].Param(4), "");
    EXPECT_EQ(r[0].Param(2), "") << "not a parameter of 1014";
    EXPECT_TRUE(r[0].Accepted());
    EXPECT_EQ(r[1].ReplyCallId(), "20251222101503000002");
    EXPECT_EQ(r[1].Param(15), "8");
    // 10:15:03.000 less 10:15:02.118.
    EXPECT_EQ(r[1].ms - r[0].ms, 882);
    EXPECT_FALSE(r[2].replied);
    EXPECT_FALSE(r[2].Accepted());
    EXPECT_EQ(r[2].fault, "close");
    // The null request became an empty list, so Param finds 16 in the order but no piece behind
    // it.
    EXPECT_EQ(r[2].Param(16), "") << "an unreadable request has no parameters";
}

TEST(DayJournals, HostLinesKeepTheirEscapedFields) {
    // A doubled backslash in this source is a single one in the journal. The first toast field
    // ends in an escaped backslash followed by a real tab, which must still separate the fields.
    const std::string text =
        "2025-12-22 10:15:02.118\tcall\t*28101011110001\ta__b__c\n"
        "2025-12-22 10:15:02.200\tend-report\t\n"
        "2025-12-22 10:15:02.300\ttoast\tline\\none\\ttab\\\\\t1\n"
        "garbage\n";
    std::vector<std::string> bad;
    const std::vector<CHostLine> lines = ParseHostJournal(text, &bad);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(bad.size(), 1u);
    EXPECT_EQ(lines[0].kind, "call");
    EXPECT_EQ(lines[0].Field(0), "*28101011110001");
    EXPECT_EQ(lines[0].Field(1), "a__b__c");
    EXPECT_EQ(lines[1].kind, "end-report");
    // The tab after the kind starts a field, so there is one empty field, not none.
    ASSERT_EQ(lines[1].fields.size(), 1u);
    EXPECT_EQ(lines[1].Field(0), "");
    EXPECT_EQ(lines[2].Field(0), "line\none\ttab\\");
    // Past the last field, where Field answers with an empty string.
    EXPECT_EQ(lines[2].Field(7), "");
    EXPECT_EQ(lines[1].ms - lines[0].ms, 82);
}

TEST(DayJournals, TheClocksAgreeAndFormatAsTheRecordFileNames) {
    const int64_t ms = ParseStampMs("2020-01-31T09:00:05.250");
    EXPECT_EQ(ms, ParseStampMs("2020-01-31 09:00:05.250"));
    EXPECT_EQ(FormatFileStamp(ms), "20200131_090005");
    EXPECT_EQ(FormatClock(ms), "09:00:05.250");
    // One millisecond to midnight plus the whole of 29 February: 1 + 86400000.
    EXPECT_EQ(ParseStampMs("2020-03-01T00:00:00.000") - ParseStampMs("2020-02-28T23:59:59.999"),
              86400001)
        << "2020 is a leap year";
    // In turn: nothing to read, no time part, month 13, a wrong separator, text after the
    // milliseconds.
    for (const char* bad : {"", "2020-01-31", "2020-13-01T00:00:00.000", "2020-01-31X09:00:05.250",
                            "2020-01-31T09:00:05.250 extra"}) {
        EXPECT_EQ(ParseStampMs(bad), -1) << bad;
    }
    const int64_t now = LocalNowMs();
    EXPECT_GT(now, ParseStampMs("2024-01-01T00:00:00.000"));
}

}  // namespace
}  // namespace kavro::agentday
