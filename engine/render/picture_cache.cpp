/*
 * Turns a picture name into a texture on the first request and keeps the result, failure included,
 * under that name. Get loads the file into a surface, has Inspect judge the pixels while they are
 * still in main memory, and then uploads them; later calls only look in the map. A pointer from
 * Get stays valid while other pictures are added, since unordered_map does not move its elements,
 * but Clear ends it.
 */
#include "engine/render/picture_cache.h"

#include <SDL_image.h>

#include "engine/debug_log.h"
#include "engine/file_utils.h"

namespace kavro::engine::render {

namespace {

// Uniformity, opacity and transparency of a loaded picture.
void Inspect(SDL_Surface* loaded, Picture& picture) {
    // One fixed byte order, red first and alpha fourth, lets the loop below ignore the file's own
    // pixel format.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    if (rgba == nullptr || rgba->w <= 0 || rgba->h <= 0) {
        // Freeing a null surface does nothing. The flags keep their false defaults, which claim
        // nothing about the picture.
        SDL_FreeSurface(rgba);
        return;
    }
    SDL_LockSurface(rgba);
    const auto* first = static_cast<const uint8_t*>(rgba->pixels);
    bool uniform = true;
    bool opaque = true;
    bool invisible = true;
    for (int y = 0; y < rgba->h; ++y) {
        // Rows are stepped by pitch because a row may be padded beyond w * 4 bytes.
        const uint8_t* row = first + static_cast<ptrdiff_t>(y) * rgba->pitch;
        for (int x = 0; x < rgba->w; ++x) {
            const uint8_t* px = row + static_cast<ptrdiff_t>(x) * 4;
            uniform = uniform && px[0] == first[0] && px[1] == first[1] && px[2] == first[2] &&
                      px[3] == first[3];
            opaque = opaque && px[3] == 255;
            invisible = invisible && px[3] == 0;
        }
    }
    picture.uniform = uniform;
    picture.color = SDL_Color{first[0], first[1], first[2], first[3]};
    picture.opaque = opaque;
    picture.invisible = invisible;
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
}

}  // namespace

const Picture* PictureCache::Get(std::string_view name) {
    std::string key(name);
    auto found = m_pictures.find(key);
    if (found == m_pictures.end()) {
        Picture picture;
        ++m_nLoads;
        SDL_Surface* loaded = IMG_Load(FileUtils::FullPathFor(key).c_str());
        SDL_Texture* texture = nullptr;
        if (loaded == nullptr) {
            DebugLog("render: cannot load picture %s: %s", key.c_str(), IMG_GetError());
        } else {
            picture.width = loaded->w;
            picture.height = loaded->h;
            Inspect(loaded, picture);
            texture = SDL_CreateTextureFromSurface(m_pRenderer, loaded);
            SDL_FreeSurface(loaded);
            if (texture == nullptr) {
                DebugLog("render: cannot make a texture of %s: %s", key.c_str(), SDL_GetError());
            } else {
                SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
                // Stretched pictures (9-slice centres, backgrounds) look smooth, not blocky.
                SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
            }
        }
        // Stored even when null, so a failed name is found in the map next time.
        picture.texture = texture;
        found = m_pictures.emplace(std::move(key), picture).first;
    }
    return found->second.texture != nullptr ? &found->second : nullptr;
}

// Must run while the renderer still exists, because its textures are destroyed here. The load
// count is not reset.
void PictureCache::Clear() {
    for (auto& [name, picture] : m_pictures) {
        if (picture.texture != nullptr) {
            SDL_DestroyTexture(picture.texture);
        }
    }
    m_pictures.clear();
}

}  // namespace kavro::engine::render
