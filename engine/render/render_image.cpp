/*
 * Moves pictures between tightly packed RGBA memory and files through temporary SDL surfaces.
 * SavePng wraps the caller's pixels in a surface without copying them, while LoadPicture converts
 * what it reads to the same byte order and copies it out row by row. Both release their surfaces
 * on the failure paths too, and write the error text only when given somewhere to put it.
 */
#include "engine/render/render_image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace kavro::engine::render {

Rgba RgbaImage::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return {};
    }
    // In a picture 10 wide, x = 3 and y = 2 give (2 * 10 + 3) * 4 = 92.
    const size_t at =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    // width and height are plain fields, so the buffer may be shorter than they claim.
    if (at + 3 >= pixels.size()) {
        return {};
    }
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

bool SavePng(const RgbaImage& image, const std::string& path, std::string* error) {
    const size_t needed = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() < needed) {
        if (error != nullptr) {
            *error = "no picture to save";
        }
        return false;
    }
    // SDL only reads the pixels here; the cast is the price of its C interface.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.pixels.data()), image.width, image.height, 32, image.width * 4,
        SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return false;
    }
    const bool ok = IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok && error != nullptr) {
        *error = "cannot write " + path + ": " + IMG_GetError();
    }
    // The surface only borrowed the pixels, so image.pixels outlives it.
    SDL_FreeSurface(surface);
    return ok;
}

std::optional<RgbaImage> LoadPicture(const std::string& path, std::string* error) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (loaded == nullptr) {
        if (error != nullptr) {
            *error = "cannot read " + path + ": " + IMG_GetError();
        }
        return std::nullopt;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // Released before the check, so that both outcomes free the original.
    SDL_FreeSurface(loaded);
    if (rgba == nullptr) {
        if (error != nullptr) {
            *error = SDL_GetError();
        }
        return std::nullopt;
    }
    RgbaImage image;
    image.width = rgba->w;
    image.height = rgba->h;
    image.pixels.resize(static_cast<size_t>(rgba->w) * static_cast<size_t>(rgba->h) * 4);
    SDL_LockSurface(rgba);
    // Copied by rows because the surface's pitch may include padding, while RgbaImage has none: a
    // row of 3 pixels takes exactly 12 bytes.
    for (int y = 0; y < rgba->h; ++y) {
        std::memcpy(
            image.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(rgba->w) * 4,
            static_cast<const uint8_t*>(rgba->pixels) + static_cast<ptrdiff_t>(y) * rgba->pitch,
            static_cast<size_t>(rgba->w) * 4);
    }
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return image;
}

}  // namespace kavro::engine::render
