/*
 * Computes matching source and destination rectangles for drawing a picture and draws nothing
 * itself. ComputeNineSlice fits the caps twice, first into the picture and then into the
 * destination, and pairs up the cells of two 4 by 4 grids of cut lines. ComputeStretch yields a
 * single quad in the same structure, so a caller can treat both results alike. A picture or
 * destination with a zero or negative side gives a count of 0.
 */
#include "engine/render/nine_slice.h"

#include <algorithm>
#include <cmath>

namespace kavro::engine::render {

namespace {

// Two caps along one axis fitted into `room`: shrunk together when they do not fit.
void FitCaps(float& first, float& second, float room) {
    // Not-a-number caps count as none (max keeps its first argument when comparing NaN).
    first = std::isfinite(first) ? std::max(0.0f, first) : 0.0f;
    second = std::isfinite(second) ? std::max(0.0f, second) : 0.0f;
    const float both = first + second;
    // Caps of 30 and 10 in a room of 20 are scaled by 0.5 to 15 and 5: they meet exactly and keep
    // their ratio. The test for both > 0 avoids dividing by zero when there are no caps.
    if (both > room && both > 0.0f) {
        const float scale = std::max(0.0f, room) / both;
        first *= scale;
        second *= scale;
    }
}

}  // namespace

SliceQuads ComputeNineSlice(float pictureWidth, float pictureHeight, const Insets& insets,
                            const Rect& dest) {
    SliceQuads out;
    if (pictureWidth <= 0 || pictureHeight <= 0 || dest.size.width <= 0 || dest.size.height <= 0) {
        return out;
    }
    // Caps in the picture, then the same caps in the destination.
    float srcL = insets.left, srcR = insets.right, srcT = insets.top, srcB = insets.bottom;
    FitCaps(srcL, srcR, pictureWidth);
    FitCaps(srcT, srcB, pictureHeight);
    // The destination caps start from the fitted picture caps, at one unit per pixel. A picture 30
    // wide with caps of 10 has cuts at 0, 10, 20, 30; in a destination 100 wide they land on 0,
    // 10, 90, 100, so the middle 10 pixels stretch over 80 units.
    float dstL = srcL, dstR = srcR, dstT = srcT, dstB = srcB;
    FitCaps(dstL, dstR, dest.size.width);
    FitCaps(dstT, dstB, dest.size.height);

    const float srcX[4] = {0.0f, srcL, pictureWidth - srcR, pictureWidth};
    const float srcY[4] = {0.0f, srcT, pictureHeight - srcB, pictureHeight};  // top down
    const float x0 = dest.GetMinX(), x1 = dest.GetMaxX();
    const float y0 = dest.GetMinY(), y1 = dest.GetMaxY();
    const float dstX[4] = {x0, x0 + dstL, x1 - dstR, x1};
    const float dstY[4] = {y1, y1 - dstT, y0 + dstB, y0};  // top down, like the picture rows

    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const float sw = srcX[col + 1] - srcX[col];
            const float sh = srcY[row + 1] - srcY[row];
            const float dw = dstX[col + 1] - dstX[col];
            const float dh = dstY[row] - dstY[row + 1];
            // In a destination 10 wide, caps of 10 shrink to 5 and 5 and the middle column has no
            // width. Skipped cells leave no hole in the array, so a quad's index does not tell its
            // row and column.
            if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) {
                continue;
            }
            SliceQuad& q = out.quads[out.count++];
            q.source = Rect(srcX[col], srcY[row], sw, sh);
            // dstY runs downwards, so the lower edge, which is the rectangle's origin, is the next
            // entry.
            q.dest = Rect(dstX[col], dstY[row + 1], dw, dh);
        }
    }
    return out;
}

Insets DefaultCapInsets(float pictureWidth, float pictureHeight) {
    // A picture 32 pixels wide gets caps of 10 and a middle of 12. Below 3 pixels the caps are 0,
    // which leaves the whole width as one stretched band.
    const float x = std::isfinite(pictureWidth) ? std::floor(std::max(0.0f, pictureWidth) / 3) : 0;
    const float y =
        std::isfinite(pictureHeight) ? std::floor(std::max(0.0f, pictureHeight) / 3) : 0;
    return Insets{x, y, x, y};
}

SliceQuads ComputeStretch(float pictureWidth, float pictureHeight, const Rect& dest, float u0,
                          float u1) {
    SliceQuads out;
    u0 = std::clamp(u0, 0.0f, 1.0f);
    u1 = std::clamp(u1, 0.0f, 1.0f);
    if (pictureWidth <= 0 || pictureHeight <= 0 || dest.size.width <= 0 || dest.size.height <= 0 ||
        u1 <= u0) {
        return out;
    }
    SliceQuad& q = out.quads[out.count++];
    // Only the source is narrowed: u1 = 0.25 of a picture 200 wide takes pixels 0 to 50 and
    // spreads them over all of dest. A caller that wants a shorter bar passes a shorter dest.
    q.source = Rect(u0 * pictureWidth, 0.0f, (u1 - u0) * pictureWidth, pictureHeight);
    q.dest = dest;
    return out;
}

}  // namespace kavro::engine::render
