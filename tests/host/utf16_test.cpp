// UTF-8 <-> UTF-16 conversion used for every text crossing into Java and back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/jni/jni_text.h"
#include "engine/jni/utf16.h"

namespace jni = kavro::engine::jni;

namespace {

// One text in both encodings. The name also becomes the suffix of the generated test name, so it
// must be unique in its suite and use only letters, digits and underscores.
struct RoundTrip {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name;
}

class Utf16RoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Each direction is compared with the stored text rather than with the other's output, so two
// conversions that are wrong in matching ways cannot cancel out.
TEST_P(Utf16RoundTrip, ConvertsBothWaysUnchanged) {
    const RoundTrip& c = GetParam();
    EXPECT_EQ(jni::Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(jni::Utf16ToUtf8(c.utf16), c.utf8);
}

// The emoji U+1F600 shows the surrogate arithmetic: less 0x10000 it is 0xF600, whose upper ten
// bits 0x3D give D83D and lower ten bits 0x200 give DE00. The "zero" case passes its length 3
// explicitly, because a plain literal would end at the embedded zero.
INSTANTIATE_TEST_SUITE_P(
    ValidText, Utf16RoundTrip,
    ::testing::Values(RoundTrip{"empty", "", u""},
                      RoundTrip{"ascii", "01012345678#", u"01012345678#"},
                      RoundTrip{"korean", "통화 녹음 홍길동", u"통화 녹음 홍길동"},
                      RoundTrip{"emoji", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
                      RoundTrip{"highest", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
                      RoundTrip{"mixed", "a\xC3\xA9한\xF0\x9F\x87\xB0\xF0\x9F\x87\xB7z",
                                u"a\u00E9\uD55C\xD83C\xDDF0\xD83C\xDDF7z"},
                      RoundTrip{"zero", std::string("a\0b", 3), std::u16string(u"a\0b", 3)}),
    [](const auto& p) { return std::string(p.param.name); });

// Kept apart from RoundTrip because replacement loses the original bytes, so only the direction
// into UTF-16 can be compared.
struct Malformed {
    const char* name;
    std::string utf8;
    std::u16string utf16;  // every offending byte becomes one U+FFFD
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Malformed& c, std::ostream* os) {
    *os << c.name;
}

class Utf16Malformed : public ::testing::TestWithParam<Malformed> {};

TEST_P(Utf16Malformed, BecomesReplacementCharactersWithoutReadingPastTheEnd) {
    const Malformed& c = GetParam();
    EXPECT_EQ(jni::Utf8ToUtf16(c.utf8), c.utf16);
}

// After a bad byte, decoding resumes at the very next one: in E2 28 A1 the lead lacks its
// continuation and is replaced, 28 survives as "(", and A1 is then a stray continuation. C0 AF
// would be an overlong "/", and F4 90 80 80 would be U+110000, one past the highest code point.
INSTANTIATE_TEST_SUITE_P(
    BadInput, Utf16Malformed,
    ::testing::Values(Malformed{"stray_continuation", "a\x80z", u"a\uFFFDz"},
                      Malformed{"invalid_lead", "\xFF\xFE", u"\uFFFD\uFFFD"},
                      Malformed{"overlong_slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
                      Malformed{"overlong_three", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                      // Modified UTF-8 writes supplementary characters as encoded surrogates; they
                      // are not valid UTF-8 and must not become surrogates in Java.
                      Malformed{"encoded_surrogate", "\xED\xA0\xBD", u"\uFFFD\uFFFD\uFFFD"},
                      Malformed{"above_max", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
                      Malformed{"truncated_at_end", "\xED\x95", u"\uFFFD\uFFFD"},
                      Malformed{"truncated_four", "x\xF0\x9F\x98", u"x\uFFFD\uFFFD\uFFFD"},
                      Malformed{"broken_in_middle", "\xE2\x28\xA1", u"\uFFFD(\uFFFD"}),
    [](const auto& p) { return std::string(p.param.name); });

// EF BF BD is U+FFFD in UTF-8. The last case has both halves in the wrong order, so they form no
// pair and each is replaced on its own.
TEST(Utf16ToUtf8, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(jni::Utf16ToUtf8(u"a\xD800"), "a\xEF\xBF\xBD");
    EXPECT_EQ(jni::Utf16ToUtf8(u"\xDC00z"), "\xEF\xBF\xBDz");
    EXPECT_EQ(jni::Utf16ToUtf8(u"\xDE00\xD83D"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

// The slices from offset 3 begin after the zero, so there only the length can end the copy. A null
// pointer gives empty text even with a length of 5.
TEST(TextUpToZero, CopiesAtMostTheGivenBytesAndStopsAtTheFirstZero) {
    const char bytes[] = {'a', 'b', '\0', 'c', 'd', 'e'};
    EXPECT_EQ(jni::TextUpToZero(bytes, sizeof bytes), "ab");
    EXPECT_EQ(jni::TextUpToZero(bytes + 3, 3), "cde");  // no zero: exactly the length
    EXPECT_EQ(jni::TextUpToZero(bytes + 3, 2), "cd");
    EXPECT_EQ(jni::TextUpToZero(bytes, 0), "");
    EXPECT_EQ(jni::TextUpToZero(nullptr, 5), "");
}

}  // namespace
