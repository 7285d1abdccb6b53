// The fonts the renderer draws with, opened once per file and size (SDL_ttf).
//
// Font names are resource names ("Fonts/System_Medium.ttf"); a font that cannot be opened is
// reported once on the debug channel and replaced by the default font. Sizes are design units,
// rounded to whole points (one point is one design unit at the design resolution). UI thread.
#pragma once

#include <SDL_ttf.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "engine/geometry.h"

namespace kavro::engine::render {

class FontCache {
  public:
    explicit FontCache(std::string defaultFont);
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    // The font, else the default font at that size; nullptr when neither opens.
    TTF_Font* Get(std::string_view font, float size);

    static float Width(TTF_Font* font, std::string_view text);
    static float LineHeight(TTF_Font* font);
    // Size of a text as a label lays it out: its widest line by the number of lines.
    Size Measure(const std::string& text, const std::string& font, float size);

    size_t OpenCount() const { return m_fonts.size(); }

  private:
    TTF_Font* Open(const std::string& font, int points);

    std::string m_strDefaultFont;
    std::map<std::pair<std::string, int>, TTF_Font*> m_fonts;  // nullptr: failed to open
};

}  // namespace kavro::engine::render
