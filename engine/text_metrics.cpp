/*
 * Measures text through the installed measurer, or through the built-in estimate while none is
 * set. The estimate decodes the UTF-8 text one code point at a time, adds up each line's width and
 * keeps the widest.
 */
#include "engine/text_metrics.h"

#include <algorithm>
#include <cstdint>

namespace kavro::engine {

namespace {

TextMeasurer g_measurer;  // UI thread

bool IsWide(uint32_t cp) {
    return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) ||
           (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
}

// Next code point of UTF-8 text; an invalid byte counts as one narrow character.
uint32_t NextCodePoint(const std::string& s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t len = 1;
    uint32_t cp = c;
    if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else if (c >= 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xC2 && c < 0xE0) {
        len = 2;
        cp = c & 0x1F;
    } else {
        // Each failure path steps over just one byte, so the caller's loop moves on and the bytes
        // after it are decoded afresh.
        ++i;
        return c;
    }
    if (i + len > s.size()) {
        ++i;
        return c;
    }
    for (size_t k = 1; k < len; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        // Each continuation byte adds six bits: EA B0 80 goes 0x0A, 0x2B0, 0xAC00, which IsWide
        // accepts.
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += len;
    return cp;
}

Size Estimate(const std::string& text, float fontSize) {
    float widest = 0.0f;
    float line = 0.0f;
    int lines = 1;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = NextCodePoint(text, i);
        if (cp == '\n') {
            widest = std::max(widest, line);
            line = 0.0f;
            ++lines;
            continue;
        }
        line += IsWide(cp) ? fontSize : fontSize * 0.55f;
    }
    // The last line has no newline after it to record its width.
    widest = std::max(widest, line);
    // "ab\nc" at font size 20 gives width 22 and height 50; a trailing newline adds a line.
    return Size(widest, text.empty() ? 0.0f : static_cast<float>(lines) * fontSize * 1.25f);
}

}  // namespace

Size MeasureText(const std::string& text, const std::string& fontFile, float fontSize) {
    if (g_measurer) {
        return g_measurer(text, fontFile, fontSize);
    }
    return Estimate(text, fontSize);
}

void SetTextMeasurer(TextMeasurer measurer) {
    g_measurer = std::move(measurer);
}

}  // namespace kavro::engine
