// Pure rules of the renderer: 9-slice splitting and line breaking.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/nine_slice.h"
#include "engine/render/text_layout.h"

namespace kavro::engine::render::test {
namespace {

TEST(NineSlice, CornersKeepTheirSizeAndTheMiddleStretches) {
    const SliceQuads q = ComputeNineSlice(16, 16, Insets{4, 4, 4, 4}, Rect(10, 20, 600, 96));
    ASSERT_EQ(q.count, 9u);
    // Row 0 is the picture's top band, drawn at the top of the destination (y up).
    const SliceQuad& topLeft = q.quads[0];
    EXPECT_EQ(topLeft.source, Rect(0, 0, 4, 4));
    EXPECT_EQ(topLeft.dest, Rect(10, 112, 4, 4));
    const SliceQuad& centre = q.quads[4];
    EXPECT_EQ(centre.source, Rect(4, 4, 8, 8));
    EXPECT_EQ(centre.dest, Rect(14, 24, 592, 88));
    const SliceQuad& bottomRight = q.quads[8];
    EXPECT_EQ(bottomRight.source, Rect(12, 12, 4, 4));
    EXPECT_EQ(bottomRight.dest, Rect(606, 20, 4, 4));
}

TEST(NineSlice, CapsShrinkTogetherWhenTheDestinationIsTooSmall) {
    // 6 wide cannot hold two caps of 4: both become 3, and the middle column vanishes.
    const SliceQuads q = ComputeNineSlice(16, 16, Insets{4, 4, 4, 4}, Rect(0, 0, 6, 40));
    ASSERT_EQ(q.count, 6u);
    float covered = 0;
    for (size_t i = 0; i < q.count; ++i) {
        EXPECT_GE(q.quads[i].dest.size.width, 0.0f);
        if (q.quads[i].dest.GetMinY() == 0) {
            covered += q.quads[i].dest.size.width;
        }
    }
    EXPECT_FLOAT_EQ(covered, 6.0f);
    EXPECT_FLOAT_EQ(q.quads[0].dest.size.width, 3.0f);
}

TEST(NineSlice, InsetsLargerThanThePictureAreShrunkToIt) {
    const SliceQuads q = ComputeNineSlice(16, 16, Insets{20, 0, 20, 0}, Rect(0, 0, 100, 10));
    for (size_t i = 0; i < q.count; ++i) {
        EXPECT_LE(q.quads[i].source.GetMaxX(), 16.0f);
        EXPECT_GE(q.quads[i].source.GetMinX(), 0.0f);
    }
    EXPECT_GT(q.count, 0u);
}

TEST(NineSlice, EmptyPictureOrDestinationGivesNoQuads) {
    EXPECT_EQ(ComputeNineSlice(0, 16, Insets{4, 4, 4, 4}, Rect(0, 0, 10, 10)).count, 0u);
    EXPECT_EQ(ComputeNineSlice(16, 16, Insets{4, 4, 4, 4}, Rect(0, 0, 0, 10)).count, 0u);
    EXPECT_EQ(ComputeStretch(16, 16, Rect(0, 0, 10, 10), 0.5f, 0.5f).count, 0u);
}

TEST(NineSlice, StretchKeepsOnlyThePartOfAProgressBar) {
    const SliceQuads q = ComputeStretch(16, 8, Rect(0, 0, 50, 8), 0.0f, 0.25f);
    ASSERT_EQ(q.count, 1u);
    EXPECT_EQ(q.quads[0].source, Rect(0, 0, 4, 8));
}

// Every character is 10 units wide, whatever its byte length.
float TenPerChar(std::string_view s) {
    float w = 0;
    for (size_t i = 0; i < s.size(); i += Utf8CharLength(s, i)) {
        w += 10;
    }
    return w;
}

std::vector<std::string> Lines(std::string_view text, float wrap) {
    std::vector<std::string> out;
    for (const TextLine& l : LayoutLines(text, wrap, TenPerChar)) {
        out.emplace_back(l.text);
    }
    return out;
}

TEST(TextLayout, BreaksAsLabelsDo) {
    struct Case {
        const char* text;
        float wrap;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", 0, {""}},
        {"abc", 0, {"abc"}},
        {"ab\ncd", 0, {"ab", "cd"}},
        {"ab\r\ncd\n", 0, {"ab", "cd", ""}},
        {"abcdef", 30, {"abc", "def"}},
        {"ab cd ef", 50, {"ab cd", "ef"}},
        // Hangul without spaces breaks between syllables, never inside one (3 bytes each).
        {"홍길동전화", 20, {"홍길", "동전", "화"}},
        // An area narrower than one character still moves on, one character per line.
        {"가나", 5, {"가", "나"}},
        {"a   b", 20, {"a", "b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Lines(c.text, c.wrap), c.lines) << "text \"" << c.text << "\" wrap " << c.wrap;
    }
}

TEST(TextLayout, ReportsLineWidths) {
    const std::vector<TextLine> lines = LayoutLines("ab\nabcd", 0, TenPerChar);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FLOAT_EQ(lines[0].width, 20.0f);
    EXPECT_FLOAT_EQ(lines[1].width, 40.0f);
}

TEST(TextLayout, StrayAndTruncatedBytesAreSingleCharacters) {
    const std::string broken = std::string("a") + "\xEA\xB0" + "b";  // Hangul cut short
    EXPECT_EQ(Utf8CharLength(broken, 1), 2u);
    EXPECT_EQ(Utf8CharLength("\x80", 0), 1u);
    EXPECT_EQ(Utf8CharLength("\xEA\xB0", 0), 2u);
    EXPECT_EQ(Utf8CharLength("", 0), 0u);
}

}  // namespace
}  // namespace kavro::engine::render::test
