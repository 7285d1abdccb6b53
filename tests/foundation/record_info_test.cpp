// The record information text: its items for both directions, the stamp taken from the call
// ID, items made safe for file names, and the reader's split.
#include "foundation/record_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace kavro::calls;

class RecordInfo : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "KST-9", 1);
        tzset();
    }
    static CMyTime At(const std::string& ymd, const std::string& hms) {
        CMyTime t;
        t.SetDateSeqYMD(ymd);
        t.SetTimeSeqHMS(hms);
        return t;
    }
    // The name holds Hangul and a blank, so the texts built from it show the URL encoding.
    const RecordIdentity m_id{"10.0.0.5", "agent01", "svc7", "홍 길동", "01055554444"};
};

TEST_F(RecordInfo, OutboundTextJoinsThirteenItems) {
    // The clock is set far from the call ID, so a stamp taken from it would show at once as
    // 20991231.
    const std::string text = BuildOutboundRecordInfo(m_id, "20200131090005123", "28101012345678",
                                                     "K-991", At("20991231", "235959"));
    // In the name the blank becomes "+" and each Hangul byte an escape with lower-case hex.
    EXPECT_EQ(text,
              "10.0.0.5__agent01__svc7__%ed%99%8d+%ea%b8%b8%eb%8f%99__OUT__20200131090005123__"
              "01055554444__28101012345678__20200131__090005__K-991__0__0");
    const RecordLine line(text);
    EXPECT_EQ(line.Size(), kRecordItemCount);
    EXPECT_TRUE(line.IsOutbound());
}

TEST_F(RecordInfo, InboundTextHasAnEmptyKeyAndTheStampOfItsOwnCallId) {
    // The first fourteen digits of the ID give the date 20240131 and the time 090005; the six
    // digits of microseconds are not used for the stamp.
    const std::string text = BuildInboundRecordInfo(m_id, "20240131090005000042", "7701012345678",
                                                    At("20991231", "235959"));
    EXPECT_EQ(text,
              "10.0.0.5__agent01__svc7__%ed%99%8d+%ea%b8%b8%eb%8f%99__IN__20240131090005000042__"
              "01055554444__7701012345678__20240131__090005____0__0");
    const RecordLine line(text);
    EXPECT_EQ(line.Size(), kRecordItemCount);
    // The empty key still has its place, seen as four underscores in a row, so the two zeros after
    // it keep their positions.
    EXPECT_EQ(line.Item(10), "");
    EXPECT_FALSE(line.IsOutbound());
}

TEST_F(RecordInfo, StampComesFromTheClockWhenTheCallIdHoldsNoWholeDateAndTime) {
    const CMyTime now = At("20200131", "090005");
    struct Case {
        const char* callId;
        const char* date;
        const char* time;
    };
    // Fourteen digits are needed. With thirteen or fewer both date and time come from the clock,
    // even if the date is complete, so the two are not mixed from different sources.
    const Case cases[] = {
        {"20240229235959", "20240229", "235959"},
        {"20240229235959999", "20240229", "235959"},
        {"", "20200131", "090005"},
        {"2024", "20200131", "090005"},
        {"20240229", "20200131", "090005"},
        {"2024022923595", "20200131", "090005"},
    };
    for (const Case& c : cases) {
        const CallStamp stamp = CallIdStamp(c.callId, now);
        EXPECT_EQ(stamp.date, c.date) << c.callId;
        EXPECT_EQ(stamp.time, c.time) << c.callId;
    }
    // Without a key the outbound text says "0".
    const RecordLine line(BuildOutboundRecordInfo(m_id, "1234567", "010", "", now));
    // The short call ID itself is kept as an item; just the stamp is replaced.
    EXPECT_EQ(line.Item(kItemCallId), "1234567");
    EXPECT_EQ(line.Item(8), "20200131");
    EXPECT_EQ(line.Item(9), "090005");
    EXPECT_EQ(line.Item(10), "0");
}

TEST_F(RecordInfo, ItemsThatCouldLeadAPathElsewhereOrShiftTheItemsAreEncoded) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A single dot or inner underscore stays, while each dot of a run is encoded. Of a pair of
    // underscores the first is encoded. One at the end is too: "a_" joined to "b" would read
    // "a___b" and split as "a" and "_b". One in front does no harm, since the split matches from
    // the left.
    const Case cases[] = {
        {"agent01", "agent01"},
        {"10.0.0.5", "10.0.0.5"},
        {"a_b", "a_b"},
        {"_a", "_a"},
        {"../../etc", "%2E%2E%2F%2E%2E%2Fetc"},
        {"a/b", "a%2Fb"},
        {"a\\b", "a%5Cb"},
        {"x...y", "x%2E%2E%2Ey"},
        {"line\nbreak\r", "line%0Abreak%0D"},
        {"a__b", "a%5F_b"},
        {"a_", "a%5F"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Starts as true, so an unchanged item has to reset it.
        bool changed = true;
        EXPECT_EQ(PathSafeItem(c.in, &changed), c.out) << c.in;
        EXPECT_EQ(changed, std::string(c.in) != c.out) << c.in;
        EXPECT_TRUE(IsPathSafeRecordText(PathSafeItem(c.in))) << c.in;
    }
    // The length is given because a plain literal would end at the zero byte.
    EXPECT_EQ(PathSafeItem(std::string("a\0b", 3)), "a%00b");

    // Built texts keep thirteen items and no path, whatever the session holds.
    RecordIdentity id = m_id;
    id.userId = "../up_";
    id.uploadServer = "10.0.0.5/x";
    size_t encoded = 0;
    const std::string text = BuildOutboundRecordInfo(id, "20200131090005", "010/..", "k__1",
                                                     At("20200131", "0900"), &encoded);
    // User, upload server, customer number and key each needed encoding. The short clock time
    // plays no part, as the call ID holds a full stamp.
    EXPECT_EQ(encoded, 4u);
    EXPECT_TRUE(IsPathSafeRecordText(text)) << text;
    const RecordLine line(text);
    ASSERT_EQ(line.Size(), kRecordItemCount) << text;
    EXPECT_EQ(line.Item(1), "%2E%2E%2Fup%5F");
    EXPECT_EQ(line.Item(kItemDirection), "OUT");
    EXPECT_EQ(line.Item(kItemCustomer), "010%2F%2E%2E");
    EXPECT_EQ(line.Item(10), "k%5F_1");

    // A text the console built passes unchanged; a foreign one is encoded item by item.
    size_t again = 1;
    // The percent sign is not encoded again, so a second pass changes nothing and resets the count
    // to 0.
    EXPECT_EQ(PathSafeRecordText(text, &again), text);
    EXPECT_EQ(again, 0u);
    EXPECT_EQ(PathSafeRecordText("a___b"), "a___b") << "split and joined without trimming";
    // One slash is encoded, while the blanks around the last item are kept.
    EXPECT_EQ(PathSafeRecordText("1.2.3.4__u/x__ s "), "1.2.3.4__u%2Fx__ s ");
    EXPECT_FALSE(IsPathSafeRecordText("a__..__b"));
    EXPECT_FALSE(IsPathSafeRecordText("a/b"));
}

TEST_F(RecordInfo, CallEndNumberIsItemSevenWithoutItsDecoration) {
    struct Case {
        const char* text;
        bool recordOn;
        const char* simOperator;
        const char* number;
    };
    // Which decoration is removed depends on the operator: a leading 281 goes for 45005, a
    // trailing # for 45006, and a leading 77 for 45008 but not for 45011. With recording off, the
    // text is the number itself. Without an eighth item the result is empty.
    const Case cases[] = {
        {"a__b__c__d__OUT__id__own__28101012345678__x", true, "45005", "01012345678"},
        {"a__b__c__d__OUT__id__own__01012345678#", true, "45006", "01012345678"},
        {"a__b__c__d__IN__id__own__7701012345678__x", true, "45008", "01012345678"},
        {"a__b__c__d__OUT__id__own__7701012345678", true, "45011", "7701012345678"},
        {"a__b__c__d__OUT__id", true, "45005", ""},
        {"", true, "45005", ""},
        {"28101012345678", false, "45005", "01012345678"},
        {"01012345678", false, "45005", "01012345678"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallEndNumber(c.text, c.recordOn, c.simOperator), c.number) << c.text;
}

TEST_F(RecordInfo, ReaderNeverReadsPastTheItemsPresent) {
    struct Case {
        const char* text;
        size_t size;
        bool usable;
        const char* direction;
        const char* customer;
    };
    // An empty text still counts as one item. A line is usable from eight items on, when the
    // customer's number is present. Items lose the blanks around them, and an empty one, as in
    // "a____c", keeps its place.
    const Case cases[] = {
        {"", 1, false, "", ""},
        {"10.0.0.5", 1, false, "", ""},
        {"a__b__c__d__OUT__id", 6, false, "OUT", ""},
        {"a__b__c__d__IN__id__own", 7, false, "IN", ""},
        {"a__b__c__d__OUT__id__own__010", 8, true, "OUT", "010"},
        {" a __ b __c__d__ OUT __id__own__ 010 __x", 9, true, "OUT", "010"},
        {"a____c__d__OUT__id__own__010", 8, true, "OUT", "010"},
    };
    for (const Case& c : cases) {
        const RecordLine line(c.text);
        EXPECT_EQ(line.Size(), c.size) << c.text;
        EXPECT_EQ(line.Usable(), c.usable) << c.text;
        EXPECT_EQ(line.Item(kItemDirection), c.direction) << c.text;
        EXPECT_EQ(line.Item(kItemCustomer), c.customer) << c.text;
        EXPECT_EQ(line.Item(12), c.size > 12 ? "0" : "") << c.text;
        // An index far past the end gives an empty text, so callers need not check the size first.
        EXPECT_EQ(line.Item(1000), "") << c.text;
        // The text is kept as it came, blanks included; trimming affects the items alone.
        EXPECT_EQ(line.Text(), c.text);
    }
}

}  // namespace
