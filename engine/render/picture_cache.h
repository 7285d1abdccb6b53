// Pictures ("Textures/...") loaded once into textures of one SDL renderer (SDL_image).
//
// Pictures are looked at once when loaded (see Picture). A picture that cannot be read is reported
// once on the debug channel and then drawn as nothing; asking again does not touch the disk. The
// set of pictures is that of the application's resources, so nothing is evicted. UI thread.
#pragma once

#include <SDL.h>

#include <string>
#include <string_view>
#include <unordered_map>

namespace kavro::engine::render {

struct Picture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    // Found when loading, so drawing can take the cheap way: a picture of one colour is a
    // filled rectangle (stretching it changes nothing), an opaque one needs no blending, and
    // a fully transparent one draws nothing.
    bool uniform = false;
    SDL_Color color{0, 0, 0, 0};  // the colour of a uniform picture
    bool opaque = false;
    bool invisible = false;
};

class PictureCache {
  public:
    explicit PictureCache(SDL_Renderer* renderer) : m_pRenderer(renderer) {}
    ~PictureCache() { Clear(); }
    PictureCache(const PictureCache&) = delete;
    PictureCache& operator=(const PictureCache&) = delete;

    // nullptr when the picture cannot be loaded.
    const Picture* Get(std::string_view name);
    // Drops every texture (the renderer lost them); failed names are tried again.
    void Clear();
    size_t LoadCount() const { return m_nLoads; }

  private:
    SDL_Renderer* m_pRenderer;
    std::unordered_map<std::string, Picture> m_pictures;  // texture nullptr: failed
    size_t m_nLoads = 0;
};

}  // namespace kavro::engine::render
