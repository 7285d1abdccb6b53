// An RGBA picture in memory: a captured frame or window, or a PNG read back.
//
// Rows run from the top of the picture down (as in a PNG file); four bytes per pixel in the
// order red, green, blue, alpha.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kavro::engine::render {

struct Rgba {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const Rgba&) const = default;
};

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes

    // The pixel at column x, row y (row 0 is the top); transparent black outside the picture.
    Rgba At(int x, int y) const;
    // The same with y counted from the bottom, as design coordinates are.
    Rgba AtFromBottom(int x, int y) const { return At(x, height - 1 - y); }
};

// Writes the picture as PNG; false with *error set when it cannot.
bool SavePng(const RgbaImage& image, const std::string& path, std::string* error);
// Reads a PNG (or any picture SDL_image reads); std::nullopt with *error set when it cannot.
std::optional<RgbaImage> LoadPicture(const std::string& path, std::string* error);

}  // namespace kavro::engine::render
