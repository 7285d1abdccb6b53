// Layout rules shared by the list screens: how a row is appended to a scroll view, how a long
// column text is shortened, and how a cell keeps to its one line.
//
// Threads: UI thread (AppendListRow touches widgets); ShortenedLabel is a pure function.
#pragma once

#include <string>

#include "engine/node.h"
#include "engine/widgets/scroll_view.h"

namespace kavro::ui {

inline constexpr float kListRowHeight = 60.0f;
inline constexpr float kListRowGap = 4.0f;
// A column text of this many characters or more is shortened.
inline constexpr size_t kShortenFrom = 11;
inline constexpr size_t kShortenTo = 10;

// Appends row (anchored at its top-left corner) below the rows already in view. The rows run
// from the top down with a gap of 4; when they no longer fit, the inner container grows to the
// height they need and the earlier rows move up with it, the new row filling the bottom band.
void AppendListRow(engine::ScrollView* view, engine::Node* row);

// A text of 11 or more UTF-8 characters becomes its first 10 characters and "..."; shorter
// texts stay whole.
std::string ShortenedLabel(const std::string& text);

// The text a cell shows: each control character (U+0000-U+001F, U+007F, U+0080-U+009F) and each
// line or paragraph separator (U+2028, U+2029) becomes one blank, so that a line feed from the
// server cannot draw a second line over the neighbouring rows. Everything else, bytes that are
// not UTF-8 included, is kept; the number of characters does not change.
std::string CellText(const std::string& text);

}  // namespace kavro::ui
