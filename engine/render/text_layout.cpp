/*
 * Splits a text in two stages: LayoutLines cuts at line feeds, then WrapParagraph cuts the pieces
 * that are wider than the wrap width, asking the caller's measure function. The resulting lines
 * are views, so the caller's text must outlive them.
 */
#include "engine/render/text_layout.h"

namespace kavro::engine::render {

size_t Utf8CharLength(std::string_view text, size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t len = 1;
    if (lead >= 0xF0 && lead <= 0xF4) {
        len = 4;
    } else if (lead >= 0xE0) {
        len = 3;
    } else if (lead >= 0xC2 && lead < 0xE0) {
        len = 2;
    }
    // Counts only continuation bytes (10xxxxxx) that are present: a three-byte lead followed by
    // one of them and then 'a' gives 2. At least 1 is returned here, which keeps the loop in
    // Boundaries moving.
    size_t have = 1;
    while (have < len && at + have < text.size() &&
           (static_cast<unsigned char>(text[at + have]) & 0xC0) == 0x80) {
        ++have;
    }
    return have;
}

namespace {

// Byte offsets of the character boundaries of `text`, from 0 to text.size().
std::vector<size_t> Boundaries(std::string_view text) {
    std::vector<size_t> cuts;
    cuts.reserve(text.size() + 1);
    for (size_t i = 0; i < text.size(); i += Utf8CharLength(text, i)) {
        cuts.push_back(i);
    }
    cuts.push_back(text.size());
    return cuts;
}

void WrapParagraph(std::string_view para, float wrapWidth, const MeasureWidth& measure,
                   std::vector<TextLine>& out) {
    while (!para.empty()) {
        const float whole = measure(para);
        if (whole <= wrapWidth) {
            out.push_back({para, whole});
            return;
        }
        // Largest number of characters that fits (at least one), by bisection.
        const std::vector<size_t> cuts = Boundaries(para);
        // cuts[n] is the byte length of the first n characters. The search relies on longer
        // prefixes not measuring narrower. mid is rounded up; rounded down, lo = mid could repeat
        // forever.
        size_t lo = 1, hi = cuts.size() - 1;
        while (lo < hi) {
            const size_t mid = (lo + hi + 1) / 2;
            if (measure(para.substr(0, cuts[mid])) <= wrapWidth) {
                lo = mid;
            } else {
                hi = mid - 1;
            }
        }
        size_t end = cuts[lo];
        // Prefer breaking at a space: right after the part that fits, else inside it.
        if (end < para.size() && para[end] != ' ') {
            // If 8 characters of "hello world" fit, end is 8, inside the second word. The last
            // space before it is at 5, so "hello" is the line and "world" remains. A space at 0 is
            // passed over, since it would give an empty line.
            const size_t space = para.substr(0, end).find_last_of(' ');
            if (space != std::string_view::npos && space > 0) {
                end = space;
            }
        }
        std::string_view line = para.substr(0, end);
        while (line.size() > 1 && line.back() == ' ') {
            line.remove_suffix(1);
        }
        out.push_back({line, measure(line)});
        para.remove_prefix(end);
        while (!para.empty() && para.front() == ' ') {
            para.remove_prefix(1);
        }
    }
}

}  // namespace

std::vector<TextLine> LayoutLines(std::string_view text, float wrapWidth,
                                  const MeasureWidth& measure) {
    std::vector<TextLine> lines;
    size_t start = 0;
    // The test includes text.size(), so an empty text gives one empty line, and "a\n" gives "a"
    // and an empty line.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view para = text.substr(start, end - start);
        if (!para.empty() && para.back() == '\r') {
            para.remove_suffix(1);
        }
        if (wrapWidth <= 0 || para.empty()) {
            lines.push_back({para, para.empty() ? 0.0f : measure(para)});
        } else {
            WrapParagraph(para, wrapWidth, measure, lines);
        }
        start = end + 1;
    }
    return lines;
}

}  // namespace kavro::engine::render
