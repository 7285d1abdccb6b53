/*
 * Opens fonts on demand and measures text with them. Get turns a requested name and size into a
 * cache key, Open looks it up or loads the file, and Measure combines the font with the line
 * layout. The cache owns the fonts, so callers must neither close them nor keep them beyond its
 * lifetime.
 */
#include "engine/render/font_cache.h"

#include <algorithm>
#include <cmath>

#include "engine/debug_log.h"
#include "engine/file_utils.h"
#include "engine/render/text_layout.h"

namespace kavro::engine::render {

FontCache::FontCache(std::string defaultFont) : m_strDefaultFont(std::move(defaultFont)) {}

// Must run while SDL_ttf is still initialised, as fonts cannot be closed after TTF_Quit.
FontCache::~FontCache() {
    for (auto& [key, font] : m_fonts) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
}

TTF_Font* FontCache::Open(const std::string& font, int points) {
    const auto key = std::make_pair(font, points);
    const auto found = m_fonts.find(key);
    if (found != m_fonts.end()) {
        return found->second;
    }
    TTF_Font* opened = TTF_OpenFont(FileUtils::FullPathFor(font).c_str(), points);
    if (opened == nullptr) {
        DebugLog("render: cannot open font %s at %d: %s", font.c_str(), points, TTF_GetError());
    }
    // A failure is stored as nullptr, so later requests neither touch the file again nor repeat
    // the message.
    m_fonts.emplace(key, opened);
    return opened;
}

TTF_Font* FontCache::Get(std::string_view font, float size) {
    // Tested first because clamping does not remove NaN, and rounding it to an integer has no
    // defined result.
    if (!std::isfinite(size)) {
        return nullptr;
    }
    // Far beyond any screen text; keeps a hostile size from asking FreeType for giant glyphs.
    const int points = static_cast<int>(std::lround(std::clamp(size, 1.0f, 512.0f)));
    const std::string name(font.empty() ? std::string_view(m_strDefaultFont) : font);
    TTF_Font* f = Open(name, points);
    // The name test avoids a pointless second lookup when the default font itself failed.
    if (f == nullptr && name != m_strDefaultFont) {
        f = Open(m_strDefaultFont, points);
    }
    return f;
}

float FontCache::Width(TTF_Font* font, std::string_view text) {
    if (font == nullptr || text.empty()) {
        return 0.0f;
    }
    int w = 0;
    int h = 0;
    const std::string copy(text);  // SDL_ttf wants a terminated string
    if (TTF_SizeUTF8(font, copy.c_str(), &w, &h) != 0) {
        return 0.0f;
    }
    return static_cast<float>(w);
}

float FontCache::LineHeight(TTF_Font* font) {
    return font == nullptr ? 0.0f : static_cast<float>(TTF_FontLineSkip(font));
}

Size FontCache::Measure(const std::string& text, const std::string& font, float size) {
    if (text.empty()) {
        return Size();
    }
    TTF_Font* f = Get(font, size);
    if (f == nullptr) {
        return Size();
    }
    const auto lines =
        LayoutLines(text, 0.0f, [f](std::string_view piece) { return Width(f, piece); });
    float widest = 0.0f;
    for (const TextLine& line : lines) {
        widest = std::max(widest, line.width);
    }
    return Size(widest, LineHeight(f) * static_cast<float>(lines.size()));
}

}  // namespace kavro::engine::render
