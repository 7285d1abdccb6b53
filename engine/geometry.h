// Plain value types of the engine layer: points, sizes, rectangles, colours, 9-slice insets and
// the 2D affine transform used to place nodes in the world.
//
// Coordinates are design units (720 x 1280 for the console), origin at the bottom-left corner,
// y growing upwards.
#pragma once

#include <cstdint>

namespace kavro::engine {

struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vec2() = default;
    constexpr Vec2(float px, float py) : x(px), y(py) {}
    constexpr Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator*(float f) const { return {x * f, y * f}; }
    constexpr bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
    float Length() const;
};

struct Size {
    float width = 0.0f;
    float height = 0.0f;

    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    constexpr bool operator==(const Size& o) const {
        return width == o.width && height == o.height;
    }
};

struct Rect {
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr float GetMinX() const { return origin.x; }
    constexpr float GetMinY() const { return origin.y; }
    constexpr float GetMaxX() const { return origin.x + size.width; }
    constexpr float GetMaxY() const { return origin.y + size.height; }
    // Edges included: a touch on the border of a button hits it.
    constexpr bool ContainsPoint(const Vec2& p) const {
        return p.x >= GetMinX() && p.x <= GetMaxX() && p.y >= GetMinY() && p.y <= GetMaxY();
    }
    // The overlap of two rectangles; an empty (zero-size) rectangle when they do not overlap.
    Rect Intersection(const Rect& other) const;
    constexpr bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
};

struct Color3B {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;

    constexpr Color3B() = default;
    constexpr Color3B(uint8_t pr, uint8_t pg, uint8_t pb) : r(pr), g(pg), b(pb) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }

    static constexpr Color3B White() { return {255, 255, 255}; }
    static constexpr Color3B Black() { return {0, 0, 0}; }
    static constexpr Color3B Gray() { return {166, 166, 166}; }
};

// Cap insets of a 9-slice picture, in picture pixels from each edge: the corners keep their
// size, the edges stretch along one axis and the centre along both.
struct Insets {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    constexpr bool operator==(const Insets& o) const {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

// Maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty).
struct AffineTransform {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;

    Vec2 Apply(const Vec2& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this after other: Concat(other).Apply(p) == Apply(other.Apply(p)).
    AffineTransform Concat(const AffineTransform& other) const;
    // The inverse; the identity when the transform is singular (a node skewed flat).
    AffineTransform Invert() const;
    // Axis-aligned bounds of the transformed rectangle.
    Rect ApplyToRect(const Rect& r) const;
};

}  // namespace kavro::engine
