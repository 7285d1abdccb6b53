// Size of a text as a label lays it out.
//
// Until a renderer measures with the real font, the estimate is: each line is as wide as the
// sum of its characters, a wide character (Hangul, CJK, full-width forms) taking the font size
// and any other 0.55 of it; the height is 1.25 font sizes per line ("\n" breaks lines). The
// desktop renderer installs a measurer that asks the font itself. UI thread only.
#pragma once

#include <functional>
#include <string>

#include "engine/geometry.h"

namespace kavro::engine {

using TextMeasurer =
    std::function<Size(const std::string& text, const std::string& fontFile, float fontSize)>;

Size MeasureText(const std::string& text, const std::string& fontFile, float fontSize);
// nullptr restores the estimate.
void SetTextMeasurer(TextMeasurer measurer);

}  // namespace kavro::engine
