// The event lines of a day: every verb written and read back, and the lines that are refused
// with their reason.
#include <gtest/gtest.h>

#include "tests/agent_day/day_events.h"

namespace kavro::agentday {
namespace {

// Writes one sequence and reads it back, which takes the header lines, the escaping and the
// argument checks in one go. The order of the list matters: the loop at the end singles out index
// 5.
TEST(DayEvents, EveryEventIsReadBackAsItWasWritten) {
    const std::vector<CDayEvent> events = {
        {"start", "version slow"},
        {"login", ""},
        {"tap", "call"},
        {"row", "customers 3"},
        {"type", "memo 두 줄\n메모 \\ 끝"},
        {"type", "number "},
        {"background", ""},
        {"foreground", ""},
        {"host", "incoming 01011110002"},
        {"host", "disconnect"},
        {"host", "answer-delay -1"},
        {"sim", "fault 1013 delay 700"},
        {"sim", "fault * close"},
        {"sim", "clear 1013"},
        {"wait", "250"},
        {"settle", ""},
        {"close", ""},
    };
    const std::string text = FormatSequence(events, {"a day", "of every verb"});
    // The first header line with its break takes 8 characters and "# of every" another 10, hence
    // 18.
    EXPECT_EQ(text.substr(0, 18), "# a day\n# of every");
    // The memo's line break and its backslash must each appear as two characters, all on one line.
    EXPECT_NE(text.find("type memo 두 줄\\n메모 \\\\ 끝\n"), std::string::npos) << text;
    std::vector<CDayEvent> read;
    std::string error;
    // A failed read leaves the list empty, so the test has to stop here or at the size check
    // before the loop indexes into it.
    ASSERT_TRUE(ParseSequence(text, &read, &error)) << error;
    ASSERT_EQ(read.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(read[i].verb, events[i].verb) << i;
        // A trailing blank is not kept: "type number " is "type number" with an empty text.
        EXPECT_EQ(read[i].arg, i == 5 ? "number" : events[i].arg) << i;
    }
}

// Calls ParseEvent directly, so these lines need no start event before them.
TEST(DayEvents, LinesThatCannotBePlayedAreRefusedWithTheirReason) {
    struct CCase {
        const char* line;
        const char* reason;  // a part of the message
    };
    // Several entries sit just past an edge: row 100, waits of 0 and 5001, work code 999 below
    // 1001, and result 99, which is in range but not four digits long. The bad escape is refused
    // before the field name is looked at.
    const CCase cases[] = {
        {"dance", "unknown verb 'dance'"},
        {"tap callbutton", "unknown control 'callbutton'"},
        {"tap", "unknown control ''"},
        {"row customers", "row takes a list name"},
        {"row nowhere 2", "row takes a list name"},
        {"row customers 100", "from 0 to 99"},
        {"type password secret", "unknown field 'password'"},
        {"wait 0", "from 1 to 5000"},
        {"wait 5001", "from 1 to 5000"},
        {"wait soon", "from 1 to 5000"},
        {"login now", "login takes no argument"},
        {"host", "host needs a command"},
        {"host shutdown", "none of incoming"},
        {"host busy maybe", "none of incoming"},
        {"host answer-delay 1s", "none of incoming"},
        {"sim fault 1013 explode", "none of fault"},
        {"sim fault 999 close", "none of fault"},
        {"sim fault 1013 result 99", "none of fault"},
        {"sim quit", "none of fault"},
        {"start version fast", "start takes"},
        {"type memo a\\x", "a backslash starts"},
    };
    for (const CCase& c : cases) {
        // Adds the tested line to a failure message, since all cases share the same two
        // expectations.
        SCOPED_TRACE(c.line);
        CDayEvent event;
        std::string error;
        EXPECT_FALSE(ParseEvent(c.line, &event, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(DayEvents, ASequenceBeginsWithItsStartAndNamesTheLineAtFault) {
    std::vector<CDayEvent> events;
    std::string error;
    // The comment and the blank line are both skipped, so no event is left to complain about by
    // line.
    EXPECT_FALSE(ParseSequence("# nothing\n\n", &events, &error));
    EXPECT_EQ(error, "no events");
    EXPECT_FALSE(ParseSequence("tap call\n", &events, &error));
    EXPECT_EQ(error, "line 1: a sequence begins with start");
    EXPECT_FALSE(
        ParseSequence("start version ok\n# fine\ntap call\nstart version ok\n", &events, &error));
    EXPECT_EQ(error, "line 4: start only as the first event");
    EXPECT_FALSE(ParseSequence("start version ok\n  tap cal\n", &events, &error));
    EXPECT_EQ(error, "line 2: tap: unknown control 'cal'");
    // With CRLF ends the carriage return must be gone from the stored argument. The word check
    // alone would not notice it, as splitting drops it, but the comparison with "call" below
    // would.
    ASSERT_TRUE(ParseSequence("start version ok\r\n  tap call\r\n", &events, &error)) << error;
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (CDayEvent{"tap", "call"}));
}

// Walks the tables through their own name lists, so a new row is covered without a change here.
// Asking for more than 0 rules out the -1 of an unknown name.
TEST(DayEvents, EveryNameKnowsItsTag) {
    for (const std::string& name : ControlNames()) {
        EXPECT_GT(ControlTag(name), 0) << name;
    }
    for (const std::string& name : ListNames()) {
        EXPECT_GT(ListTag(name), 0) << name;
    }
    for (const std::string& name : FieldNames()) {
        EXPECT_GT(FieldTag(name), 0) << name;
    }
    // One fixed tag per table: a lookup and its name list that both used the same wrong table
    // would still pass the loops above.
    EXPECT_EQ(ControlTag("call"), 1101);
    EXPECT_EQ(ListTag("info"), 7100);
    EXPECT_EQ(FieldTag("memo"), 1055);
    EXPECT_EQ(ControlTag("nothing"), -1);
}

}  // namespace
}  // namespace kavro::agentday
