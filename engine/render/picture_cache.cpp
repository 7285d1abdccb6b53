#include "engine/render/picture_cache.h"

#include <SDL_image.h>

#include "engine/debug_log.h"
#include "engine/file_utils.h"

namespace kavro::engine::render {

const Picture* PictureCache::Get(std::string_view name) {
    std::string key(name);
    auto found = m_pictures.find(key);
    if (found == m_pictures.end()) {
        Picture picture;
        ++m_nLoads;
        SDL_Texture* texture = IMG_LoadTexture(m_pRenderer, FileUtils::FullPathFor(key).c_str());
        if (texture == nullptr) {
            DebugLog("render: cannot load picture %s: %s", key.c_str(), IMG_GetError());
        } else if (SDL_QueryTexture(texture, nullptr, nullptr, &picture.width, &picture.height) !=
                   0) {
            SDL_DestroyTexture(texture);
            texture = nullptr;
        } else {
            SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            // Stretched pictures (9-slice centres, backgrounds) look smooth, not blocky.
            SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        }
        picture.texture = texture;
        found = m_pictures.emplace(std::move(key), picture).first;
    }
    return found->second.texture != nullptr ? &found->second : nullptr;
}

void PictureCache::Clear() {
    for (auto& [name, picture] : m_pictures) {
        if (picture.texture != nullptr) {
            SDL_DestroyTexture(picture.texture);
        }
    }
    m_pictures.clear();
}

}  // namespace kavro::engine::render
