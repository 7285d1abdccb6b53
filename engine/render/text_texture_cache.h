// Rasterised text lines, one texture per (font, size, text), least recently used dropped first
// once the textures exceed a byte budget, and dropped anyway once they have been out of the
// drawing for kUnusedSeconds: a working day shows ever new texts (times, counts, the next
// customer), which would otherwise fill the whole budget with lines nobody sees again.
//
// Lines are rendered white and tinted when drawn (SDL colour modulation), so one texture
// serves every colour of the same text: a list row's text in black and in grey costs one
// rasterisation. Textures used in the current frame are never dropped, so a frame that needs
// more than the budget still draws completely. UI thread.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kavro::engine::render {

struct TextTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
};

class TextTextureCache {
  public:
    TextTextureCache(SDL_Renderer* renderer, size_t budgetBytes)
        : m_pRenderer(renderer), m_nBudget(budgetBytes) {}
    ~TextTextureCache() { Clear(); }
    TextTextureCache(const TextTextureCache&) = delete;
    TextTextureCache& operator=(const TextTextureCache&) = delete;

    // Marks the start of a frame's drawing at `now` (seconds on a steady clock): textures of
    // earlier frames may now be dropped. A frame draws every line it shows, so a texture that
    // the last frame did not draw is not on screen.
    void BeginFrame(double now) {
        ++m_nFrame;
        m_fNow = now;
    }
    // A texture out of the drawing this long is dropped when the next line is rasterised.
    static constexpr double kUnusedSeconds = 30.0;
    // The texture of one line; nullptr for an empty line or when rasterising fails.
    // `fontKey` names the font and size (the same TTF_Font must always have the same key).
    const TextTexture* Get(TTF_Font* font, std::string_view fontKey, std::string_view line);
    void Clear();

    size_t Entries() const { return m_entries.size(); }
    size_t Bytes() const { return m_nBytes; }
    uint64_t Rasterisations() const { return m_nRasterisations; }

  private:
    // Also bounds the entries of texts that could not be rasterised (they hold no bytes).
    static constexpr size_t kMaxEntries = 8192;
    struct Entry {
        std::string key;
        TextTexture text;
        size_t bytes = 0;
        uint64_t lastFrame = 0;
        double lastTime = 0.0;  // m_fNow of lastFrame
    };
    void Evict();
    // True when the least recently used entry is to go now.
    bool OldestMustGo() const;

    SDL_Renderer* m_pRenderer;
    size_t m_nBudget;
    size_t m_nBytes = 0;
    uint64_t m_nFrame = 0;
    double m_fNow = 0.0;
    uint64_t m_nRasterisations = 0;
    std::list<Entry> m_lru;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> m_entries;
    std::string m_strKey;  // scratch, reused between look-ups
};

}  // namespace kavro::engine::render
