/*
 * Checks text helpers that split, group digits, hyphenate telephone numbers, encode for URLs, trim
 * blanks and measure UTF-8. The longer tests walk a table of inputs and expected results and print
 * the failing input. The helpers are called without an object, and the tests share no state, so
 * they can run in any order.
 */
#include "foundation/my_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

struct ExplodeCase {
    std::string separator;
    std::string text;
    bool trim;
    Pieces expected;
};

TEST(ExplodeTest, KeepsEveryPieceAndTrimsOnlyBlanks) {
    // Each separator produces a further piece, even an empty one, so "a&" gives two and an empty
    // text gives one. Trimming leaves a piece made of blanks alone as it is. Separators are
    // matched from the left, so "a___b" splits into "a" and "_b". An empty separator splits
    // nothing.
    const std::vector<ExplodeCase> cases{
        {"&", "a&&b", false, {"a", "", "b"}},
        {"&", "a&", false, {"a", ""}},
        {"&", "&a", false, {"", "a"}},
        {"&", "", false, {""}},
        {"&", "", true, {""}},
        {"&", " x & y ", true, {"x", "y"}},
        {"&", " x & y ", false, {" x ", " y "}},
        {"&", "   ", true, {"   "}},
        {"&", "a&   &b", true, {"a", "   ", "b"}},
        {"&", "\tx\t", true, {"\tx\t"}},  // only code 32 is a blank
        {"__", "a__b", false, {"a", "b"}},
        {"__", "a_b", false, {"a_b"}},
        {"__", "a___b", false, {"a", "_b"}},
        {"^", "x^^y", true, {"x", "", "y"}},
        {"", "abc", false, {"abc"}},
    };
    for (const auto& c : cases) {
        // The old entry shows that the output is replaced, not extended.
        Pieces out{"stale"};
        EXPECT_TRUE(CMyFormat::Explode(out, c.separator, c.text, c.trim));
        EXPECT_EQ(c.expected, out) << "text '" << c.text << "' sep '" << c.separator << "'";
    }
}

TEST(FormatTest, FormatComma) {
    // A leading sign is set aside and the rest is grouped in threes from the right. The characters
    // are not checked for being digits, hence "a,bcd".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {"-", "-"},
        {"+", "+"},
        {"1234567", "1,234,567"},
        {"-1234", "-1,234"},
        {"+12", "+12"},
        {"999", "999"},
        {"1000", "1,000"},
        {"abcd", "a,bcd"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(out, CMyFormat::FormatComma(in)) << in;
    }
    EXPECT_EQ("1,000,000", CMyFormat::FormatComma(1000000));
    // The smallest int, written as a subtraction because 2147483648 is not an int literal. Its
    // absolute value does not fit in an int either.
    EXPECT_EQ("-2,147,483,648", CMyFormat::FormatComma(-2147483647 - 1));
}

TEST(FormatTest, FormatTelNum) {
    // The last four digits form the final group. Before them 02 is an area code of two digits,
    // while other numbers of ten or eleven digits have a first group of three. Eight digits split
    // 4-4 and seven 3-4; six or fewer, or twelve, come back unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"010-1234-5678", "010-1234-5678"},
        {"01012345678", "010-1234-5678"},
        {"0212345678", "02-1234-5678"},
        {"0311234567", "031-123-4567"},
        {"021234567", "02-123-4567"},
        {"15881234", "1588-1234"},
        {"1234567", "123-4567"},  // a local number without area code
        {"123456", "123456"},
        {"12345", "12345"},
        {"1234", "1234"},
        {"", ""},
        {"010123456789", "010123456789"},
        {"(02) 123 4567", "02-123-4567"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(out, CMyFormat::FormatTelNum(in)) << in;
    }
}

TEST(FormatTest, AbstractDigitStopsAtItsLimit) {
    EXPECT_EQ("0101234", CMyFormat::AbstractDigit("a0-10 12x34"));
    const std::string many(100, '7');
    // AbstractDigit cuts a hundred digits to kMaxDigits, whereas GetOnlyNumber below returns all
    // of them.
    EXPECT_EQ(std::string(CMyFormat::kMaxDigits, '7'), CMyFormat::AbstractDigit(many));
    EXPECT_EQ("0701234", GetOnlyNumber("+070-12 34"));
    EXPECT_EQ("", GetOnlyNumber(""));
    EXPECT_EQ(many, GetOnlyNumber(many));
}

TEST(FormatTest, UrlEncode) {
    EXPECT_EQ("a+b", CMyFormat::URLEncode("a b"));
    EXPECT_EQ("a%2eb", CMyFormat::URLEncode("a.b"));
    // Encoding goes byte by byte with lower-case hex, so the three-byte syllable becomes three
    // escapes.
    EXPECT_EQ("%2c%0a%ea%b0%80Zz9", CMyFormat::URLEncode(",\n\xea\xb0\x80Zz9"));
    EXPECT_EQ("", CMyFormat::URLEncode(""));
}

TEST(FormatTest, Trim) {
    std::string s = "  a b  ";
    EXPECT_EQ("a b  ", CMyFormat::TrimLeft(s));
    // TrimLeft has changed s itself, which is why the leading blanks are gone here as well.
    EXPECT_EQ("a b", CMyFormat::TrimRight(s));
    std::string blanks = "   ";
    EXPECT_EQ("", CMyFormat::TrimLeft(blanks));
}

TEST(Utf8Test, LengthAndLimit) {
    const std::string hangul = "\xea\xb0\x80\xeb\x82\x98\xeb\x8b\xa4";  // three syllables
    EXPECT_EQ(3u, utf8_length(hangul));
    // The limit counts characters and the result counts bytes: two syllables of three bytes make
    // 6. A limit beyond the end gives the whole 9.
    EXPECT_EQ(6u, utf8_limitlength(hangul, 2));
    EXPECT_EQ(9u, utf8_limitlength(hangul, 5));
    EXPECT_EQ(9u, utf8_limitlength(hangul, 3));
    EXPECT_EQ(0u, utf8_limitlength(hangul, 0));
    EXPECT_EQ(0u, utf8_length(""));
    EXPECT_EQ(0u, utf8_limitlength("", 3));
    // The literal is split because a "b" right after \x80 would be read as another hex digit.
    const std::string mixed =
        "a\xf0\x9f\x98\x80"
        "b";  // a, emoji, b
    EXPECT_EQ(3u, utf8_length(mixed));
    // One byte for "a" and four for the emoji.
    EXPECT_EQ(5u, utf8_limitlength(mixed, 2));
}

}  // namespace
