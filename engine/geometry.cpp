/*
 * Holds the longer calculations of the value types: vector length, rectangle overlap, and
 * combining, inverting and applying affine transforms. They change none of their operands.
 */
#include "engine/geometry.h"

#include <algorithm>
#include <cmath>

namespace kavro::engine {

float Vec2::Length() const {
    return std::sqrt(x * x + y * y);
}

Rect Rect::Intersection(const Rect& other) const {
    const float minX = std::max(GetMinX(), other.GetMinX());
    const float minY = std::max(GetMinY(), other.GetMinY());
    const float maxX = std::min(GetMaxX(), other.GetMaxX());
    const float maxY = std::min(GetMaxY(), other.GetMaxY());
    // The comparison is strict, so rectangles that only touch keep their position: x ranges 0..10
    // and 10..20 give x 10 with width 0.
    if (maxX < minX || maxY < minY) {
        return Rect();
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

AffineTransform AffineTransform::Concat(const AffineTransform& o) const {
    // With this moving x by 10 and o doubling it, a is 2 and tx is 10, so x 3 maps to 16.
    AffineTransform r;
    r.a = a * o.a + c * o.b;
    r.b = b * o.a + d * o.b;
    r.c = a * o.c + c * o.d;
    r.d = b * o.c + d * o.d;
    r.tx = a * o.tx + c * o.ty + tx;
    r.ty = b * o.tx + d * o.ty + ty;
    return r;
}

AffineTransform AffineTransform::Invert() const {
    const float det = a * d - b * c;
    if (det == 0.0f || !std::isfinite(det)) {
        return AffineTransform();
    }
    AffineTransform r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    // The inverse linear part applied to the negated translation. For a 2, d 1 and tx 10 it gives
    // a 0.5 and tx -5, taking 16 back to 3.
    r.tx = (c * ty - d * tx) / det;
    r.ty = (b * tx - a * ty) / det;
    return r;
}

Rect AffineTransform::ApplyToRect(const Rect& rect) const {
    // All four corners are needed, as a rotation can make a different one extreme on each side. A
    // quarter turn of 4 x 2 at the origin spans x -2..0 and y 0..4.
    const Vec2 corners[4] = {
        Apply(Vec2(rect.GetMinX(), rect.GetMinY())), Apply(Vec2(rect.GetMaxX(), rect.GetMinY())),
        Apply(Vec2(rect.GetMinX(), rect.GetMaxY())), Apply(Vec2(rect.GetMaxX(), rect.GetMaxY()))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace kavro::engine
