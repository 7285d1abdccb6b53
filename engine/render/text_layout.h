// Breaking a text into the lines a label draws.
//
// Line feeds always break. With a wrap width, a line that is wider is broken after the last
// space that still fits, or between two characters when there is none (Korean runs have few
// spaces); every line holds at least one character, so a very narrow area cannot loop.
// Characters are UTF-8 sequences and are never split.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

namespace kavro::engine::render {

struct TextLine {
    std::string_view text;  // a view into the laid-out text
    float width = 0.0f;
};

// Width of a piece of text in design units.
using MeasureWidth = std::function<float(std::string_view)>;

// wrapWidth <= 0: break at line feeds only.
std::vector<TextLine> LayoutLines(std::string_view text, float wrapWidth,
                                  const MeasureWidth& measure);

// Byte length of the UTF-8 character starting at text[at] (1 for a stray byte), clipped to the
// text.
size_t Utf8CharLength(std::string_view text, size_t at);

}  // namespace kavro::engine::render
