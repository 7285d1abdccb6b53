/*
 * Finds or makes the texture of a text line. The list owns the entries in order of use and the map
 * holds iterators into it, so both change together with the byte total. Eviction compares against
 * the frame number and time set by BeginFrame, which has to run before a frame's look-ups.
 */
#include "engine/render/text_texture_cache.h"

#include "engine/debug_log.h"

namespace kavro::engine::render {

const TextTexture* TextTextureCache::Get(TTF_Font* font, std::string_view fontKey,
                                         std::string_view line) {
    if (font == nullptr || line.empty()) {
        return nullptr;
    }
    // The separator keeps pairs apart that would otherwise join to the same key: "a" with "bc" and
    // "ab" with "c" both give "abc".
    m_strKey.assign(fontKey);
    m_strKey.push_back('\x1f');
    m_strKey.append(line);
    const auto found = m_entries.find(m_strKey);
    if (found != m_entries.end()) {
        // Splicing relinks the node without moving it, so the iterator in the map stays valid.
        m_lru.splice(m_lru.begin(), m_lru, found->second);
        found->second->lastFrame = m_nFrame;
        found->second->lastTime = m_fNow;
        return found->second->text.texture != nullptr ? &found->second->text : nullptr;
    }

    ++m_nRasterisations;
    Entry entry;
    entry.key = m_strKey;
    entry.lastFrame = m_nFrame;
    entry.lastTime = m_fNow;
    const std::string terminated(line);
    SDL_Surface* surface =
        TTF_RenderUTF8_Blended(font, terminated.c_str(), SDL_Color{255, 255, 255, 255});
    // A failure is stored too, with a null texture and zero bytes, so later look-ups return
    // nullptr without rasterising again.
    if (surface == nullptr) {
        DebugLog("render: cannot rasterise text: %s", TTF_GetError());
    } else {
        entry.text.texture = SDL_CreateTextureFromSurface(m_pRenderer, surface);
        entry.text.width = surface->w;
        entry.text.height = surface->h;
        SDL_FreeSurface(surface);
        if (entry.text.texture != nullptr) {
            SDL_SetTextureBlendMode(entry.text.texture, SDL_BLENDMODE_BLEND);
            entry.bytes =
                static_cast<size_t>(entry.text.width) * static_cast<size_t>(entry.text.height) * 4;
        }
    }
    m_nBytes += entry.bytes;
    m_lru.push_front(std::move(entry));
    m_entries.emplace(m_lru.front().key, m_lru.begin());
    // The new entry carries the current frame number, so eviction stops there at the latest and
    // the front stays valid.
    Evict();
    const Entry& stored = m_lru.front();
    return stored.text.texture != nullptr ? &stored.text : nullptr;
}

bool TextTextureCache::OldestMustGo() const {
    if (m_lru.empty()) {
        return false;
    }
    const Entry& oldest = m_lru.back();
    if (oldest.lastFrame == m_nFrame) {
        return false;  // drawn in this frame: everything older is too
    }
    if (m_nBytes > m_nBudget || m_lru.size() > kMaxEntries) {
        return true;
    }
    // Not drawn by the last frame either (so not on screen), and that long ago.
    return oldest.lastFrame + 1 < m_nFrame && m_fNow - oldest.lastTime > kUnusedSeconds;
}

void TextTextureCache::Evict() {
    while (OldestMustGo()) {
        Entry& oldest = m_lru.back();
        if (oldest.text.texture != nullptr) {
            SDL_DestroyTexture(oldest.text.texture);
        }
        m_nBytes -= oldest.bytes;
        // Erased before pop_back, because the key passed here lives in the node that pop_back
        // destroys.
        m_entries.erase(oldest.key);
        m_lru.pop_back();
    }
}

void TextTextureCache::Clear() {
    for (Entry& entry : m_lru) {
        if (entry.text.texture != nullptr) {
            SDL_DestroyTexture(entry.text.texture);
        }
    }
    m_lru.clear();
    m_entries.clear();
    m_nBytes = 0;
}

}  // namespace kavro::engine::render
