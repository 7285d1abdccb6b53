// Number forms of the two-number service and the three prefix functions.
#include "foundation/call_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kavro::calls;

constexpr char kN[] = "01012345678";

struct FormCase {
    const char* simOperator;
    bool twoNumber;
    const char* number;
    const char* dial;
    const char* record;
    const char* lookup;
};

TEST(CallNumbers, DialRecordAndLookupFormsFollowTheOperatorTables) {
    const FormCase cases[] = {
        {"45006", true, kN, "01012345678#", "01012345678#", kN},
        {"45008", true, kN, "*7701012345678", "7701012345678", kN},
        {"45002", true, kN, "*28101012345678", "28101012345678", kN},
        {"45005", true, kN, "*28101012345678", "28101012345678", kN},
        // Operator not in the tables, or the service off: every form is the plain number.
        {"45011", true, kN, kN, kN, kN},
        {"", true, kN, kN, kN, kN},
        {"45008", false, kN, kN, kN, kN},
        {"45006", false, kN, kN, kN, kN},
        // A number that merely begins like a decoration keeps its digits in the lookup.
        {"45011", true, "7712345", "7712345", "7712345", "7712345"},
        {"45008", true, "2811234", "*772811234", "772811234", "2811234"},
        {"45005", true, "771234", "*281771234", "281771234", "771234"},
        {"45006", false, "281", "281", "281", "281"},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(std::string(c.simOperator) + (c.twoNumber ? " on " : " off ") + c.number);
        EXPECT_EQ(DialForm(c.number, c.twoNumber, c.simOperator), c.dial);
        const std::string record = RecordForm(c.number, c.twoNumber, c.simOperator);
        EXPECT_EQ(record, c.record);
        EXPECT_EQ(LookupForm(record, c.twoNumber, c.simOperator), c.lookup);
    }
}

TEST(CallNumbers, MakeRealSendNumberTurnsTheRecordFormBackIntoWhatWasDialled) {
    const std::pair<const char*, const char*> cases[] = {
        {"7701012345678", "*7701012345678"},
        {"7801012345678", "01012345678#"},
        {"28101012345678", "*28101012345678"},
        {"01012345678", "01012345678"},
        {"01012345678#", "01012345678#"},  // the 45006 record form is already dialled as is
        {"78", "#"},
        {"77", "*77"},
        {"28", "28"},
        {"7", "7"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        std::string n = in;
        EXPECT_EQ(MakeRealSendNumber(n), out) << in;
        EXPECT_EQ(n, out) << "changed in place: " << in;
    }
}

TEST(CallNumbers, SubtractPrefixFullRemovesTheFirstDialEntryOfTheOperator) {
    struct Case {
        const char* simOperator;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"45008", "*7701012345678", kN},
        {"45002", "*28101012345678", kN},
        {"45005", "*28101012345678", kN},
        {"45006", "01012345678#", kN},
        {"45008", "010*7712345678", kN},  // anywhere in the number, once
        {"45008", "*77*7701012345678", "*7701012345678"},
        {"45008", "7701012345678", "7701012345678"},  // the record form has no "*"
        {"45008", kN, kN},
        {"45011", "*7701012345678", "*7701012345678"},
        {"45005", "", ""},
    };
    for (const Case& c : cases) {
        std::string n = c.in;
        EXPECT_EQ(SubtractPrefixFull(n, c.simOperator), c.out) << c.simOperator << " " << c.in;
    }
}

TEST(CallNumbers, SubtractInboundPrefixDropsTheRecordDecoration) {
    struct Case {
        const char* simOperator;
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"45005", "28101012345678", kN},
        {"45005", "01012345678#", kN},
        {"45005", kN, kN},
        {"45002", "28101012345678", kN},
        {"45008", "7701012345678", kN},
        {"45008", "01012345678#", kN},  // a trailing "#" goes whatever the operator's entry
        {"45006", "01012345678#", kN},
        {"45006", "#01012345678", kN},  // its record entry is "#", at the front here
        {"45008", "28101012345678", "28101012345678"},
        {"45011", "7701012345678", "7701012345678"},
        {"45011", "01012345678#", "01012345678#"},
        {"45008", "#", ""},
        {"45008", "", ""},
    };
    for (const Case& c : cases) {
        std::string n = c.in;
        EXPECT_EQ(SubtractInboundPrefix(n, c.simOperator), c.out) << c.simOperator << " " << c.in;
    }
}

// The phone reports an incoming two-number call as "*77" and the caller's digits D: the panel
// and the information query get D, the record information text "77" followed by D.
TEST(CallNumbers, InboundTwoNumberCallGivesTheDigitsToThePanelAndTheRecordForm) {
    const std::string reported = "*7701012345678";
    std::string panel = reported;
    SubtractPrefixFull(panel, "45008");
    EXPECT_EQ(panel, kN);
    EXPECT_EQ(InboundRecordNumber(reported, "45008"), "7701012345678");
    // Whatever the two-number setting: the inbound forms depend on the operator only.
    EXPECT_EQ(InboundRecordNumber(kN, "45008"), kN);
    EXPECT_EQ(InboundRecordNumber("*28101012345678", "45005"), "28101012345678");
    EXPECT_EQ(InboundRecordNumber("**77", "45008"), "*77") << "only one star";
    EXPECT_EQ(InboundRecordNumber("*7701012345678", "45011"), "*7701012345678");
    EXPECT_EQ(InboundRecordNumber("", "45008"), "");
}

}  // namespace
