// Decimal texts: a number only when the whole text is one and it fits.
#include "foundation/decimal.h"

#include <gtest/gtest.h>

namespace {

using kavro::foundation::ParseDecimal;
using kavro::foundation::ParseInt32;

TEST(Decimal, WholeNumbersWithinTheRangeAreRead) {
    EXPECT_EQ(ParseInt32("0"), 0);
    EXPECT_EQ(ParseInt32("40"), 40);
    EXPECT_EQ(ParseInt32("-7"), -7);
    EXPECT_EQ(ParseInt32("+22"), 22);
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    EXPECT_EQ(ParseInt32("-2147483648"), INT32_MIN);
    // Both limits belong to the range: 65535 equals the upper one and is still read.
    EXPECT_EQ(ParseDecimal("65535", 1, 65535), 65535);
}

TEST(Decimal, AnythingElseIsRefused) {
    // A blank on either side, a lone sign or a second sign is enough to refuse. The last three
    // overflow: one past each end of int32, then twenty digits, which exceed 64 bits too.
    for (const char* text : {"", " 1", "1 ", "12abc", "abc", "+", "-", "+-1", "1.5", "0x10",
                             "2147483648", "-2147483649", "99999999999999999999"}) {
        EXPECT_FALSE(ParseInt32(text).has_value()) << '"' << text << '"';
    }
    // One step outside each limit, 0 and 65536.
    EXPECT_FALSE(ParseDecimal("0", 1, 65535).has_value());
    EXPECT_FALSE(ParseDecimal("65536", 1, 65535).has_value());
}

}  // namespace
