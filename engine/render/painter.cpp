/*
 * Draws a display list with SDL: it clears the target, takes the items in global z order, turns
 * each item's world transform into y-down pixels and draws fills, pictures and text lines under
 * their clips. The three kinds end in one quad routine, which has a whole-pixel path for upright
 * items and a triangle path for rotated or skewed ones. The clip last set, the design height and
 * the draw call count are state of the painter that is reset at the start of a paint, so the
 * drawing helpers rely on being called within it.
 */
#include "engine/render/painter.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/render/text_layout.h"

namespace kavro::engine::render {

namespace {

// Largest off-diagonal term still treated as no rotation. Across 2000 units it shifts a corner by
// 0.02 pixel, which rounding to whole pixels hides.
constexpr float kAxisEpsilon = 1e-5f;
// Design units. PaintText also adds it to the last line's width, so a right-aligned text leaves
// room for its caret.
constexpr float kCaretWidth = 2.0f;
// Pixel coordinates beyond this (or not numbers) are not drawn; SDL turns them into ints.
constexpr float kFar = 16777216.0f;

// Rounds in the current floating-point mode, by default halves to even: 2.5 gives 2 and 3.5 gives
// 4. Edges with equal coordinates land on the same pixel, so adjoining quads neither gap nor
// overlap.
float Round(float v) {
    return std::nearbyint(v);
}

// A float pixel position as an int SDL accepts: non-numbers become 0 and far-away values are
// held at a range no screen reaches (a cast out of int range would be undefined).
int ToInt(float v) {
    if (!std::isfinite(v)) {
        return 0;
    }
    // Two held values differ by at most 33554432, so callers can subtract them for a width without
    // overflowing int.
    return static_cast<int>(std::clamp(v, -kFar, kFar));
}

// Multiplies two channels as fractions of 255, rounding to nearest through the 127. By 255 the
// channel is unchanged, by 0 it is 0, and 128 by 128 gives 16511 / 255 = 64.
uint8_t Scale(uint8_t channel, uint8_t by) {
    return static_cast<uint8_t>((static_cast<unsigned>(channel) * by + 127) / 255);
}

}  // namespace

// Flips y by negating b and d and subtracting ty from the design height. At height 720, a node at
// ty 100 gets pixel y 620, and with d = 1 a local point 50 higher lands at 570. No scaling happens
// here: one design unit is one renderer unit.
Painter::PixelTransform Painter::ToPixels(const AffineTransform& w) const {
    PixelTransform m{w.a, -w.b, w.c, -w.d, w.tx, m_fDesignHeight - w.ty, false};
    m.axisAligned = std::fabs(m.b) < kAxisEpsilon && std::fabs(m.c) < kAxisEpsilon;
    return m;
}

// Returns false when the clip leaves nothing to draw, and the caller must then skip the item,
// because SDL still holds the previous clip. The clip last set is remembered, so a run of items
// sharing one costs a single SDL call.
bool Painter::ApplyClip(const ClipBox& clip) {
    if (!clip.active) {
        if (m_bClipSet) {
            SDL_RenderSetClipRect(m_pRenderer, nullptr);
            m_bClipSet = false;
        }
        return true;
    }
    const float x0 = Round(clip.rect.GetMinX());
    const float x1 = Round(clip.rect.GetMaxX());
    // The upper design edge becomes the smaller pixel y: at height 720, a clip from y 100 to 300
    // covers pixel rows 420 to 620.
    const float y0 = Round(m_fDesignHeight - clip.rect.GetMaxY());
    const float y1 = Round(m_fDesignHeight - clip.rect.GetMinY());
    // An empty clip would read as "no clip" to SDL: the item is simply not drawn.
    if (!(x1 > x0) || !(y1 > y0)) {
        return false;
    }
    const SDL_Rect r{ToInt(x0), ToInt(y0), ToInt(x1) - ToInt(x0), ToInt(y1) - ToInt(y0)};
    // Checked again as integers: edges at 2e7 and 3e7 are both held at 16777216, which leaves a
    // width of 0.
    if (r.w <= 0 || r.h <= 0) {
        return false;
    }
    if (!m_bClipSet || r.x != m_clip.x || r.y != m_clip.y || r.w != m_clip.w || r.h != m_clip.h) {
        SDL_RenderSetClipRect(m_pRenderer, &r);
        m_clip = r;
        m_bClipSet = true;
    }
    return true;
}

void Painter::Paint(const DisplayList& list, float designHeight) {
    m_fDesignHeight = designHeight;
    m_nDrawCalls = 0;
    // The steady clock does not jump when the system time is changed, so the seconds passed here
    // never run backwards.
    m_texts.BeginFrame(
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count());
    // Makes SDL and m_bClipSet agree before the first item. ApplyClip trusts the flag and would
    // otherwise keep a clip set elsewhere.
    SDL_RenderSetClipRect(m_pRenderer, nullptr);
    m_bClipSet = false;
    SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
    SDL_RenderClear(m_pRenderer);

    // Holds pointers into list.items, so the list must stay unchanged until the loop below ends.
    m_order.clear();
    bool anyZ = false;
    for (const DrawItem& item : list.items) {
        m_order.push_back(&item);
        anyZ = anyZ || item.globalZ != 0.0f;
    }
    // With every z at 0 the tree order is already right and the sort is skipped. Otherwise equal
    // items keep their order: z values 0, 1, 0, -1 draw as fourth, first, third, second.
    if (anyZ) {
        std::stable_sort(m_order.begin(), m_order.end(), [](const DrawItem* x, const DrawItem* y) {
            return x->globalZ < y->globalZ;
        });
    }
    for (const DrawItem* item : m_order) {
        if (item->color.a == 0 || !ApplyClip(item->clip)) {
            continue;
        }
        const PixelTransform m = ToPixels(item->world);
        switch (item->kind) {
            case ItemKind::kFill:
                Fill(item->local, m, item->color);
                break;
            case ItemKind::kPicture:
                PaintPicture(*item, m);
                break;
            case ItemKind::kText:
                PaintText(*item, m);
                break;
        }
    }
    // Leaves no clip behind for whatever is drawn on this renderer next.
    SDL_RenderSetClipRect(m_pRenderer, nullptr);
    m_bClipSet = false;
}

// Draws quads given in local units. With a texture, color is its tint and opacity; with nullptr it
// is the fill colour and the sources are not used for the picture. texW and texH matter only to
// the skewed path, which needs texture coordinates as fractions.
void Painter::DrawQuads(SDL_Texture* texture, int texW, int texH, const SliceQuads& quads,
                        const PixelTransform& m, const ItemColor& color) {
    if (quads.count == 0) {
        return;
    }
    if (m.axisAligned) {
        if (texture != nullptr) {
            SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
            SDL_SetTextureAlphaMod(texture, color.a);
        } else {
            SDL_SetRenderDrawColor(m_pRenderer, color.r, color.g, color.b, color.a);
            // An opaque fill needs no blending (a full-screen blend is slow in software).
            SDL_SetRenderDrawBlendMode(m_pRenderer,
                                       color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        }
        for (size_t i = 0; i < quads.count; ++i) {
            const SliceQuad& q = quads.quads[i];
            // The edges are transformed in the order an upright item has them, left before right
            // and top before bottom, so a reversed pair means mirroring. With a = -1 and tx = 300,
            // a quad from 0 to 100 gives x0 = 300 and x1 = 200: the edges are swapped and the
            // picture flipped. Each slice of a mirrored 9-slice moves and flips this way, which
            // mirrors the whole.
            float x0 = Round(m.a * q.dest.GetMinX() + m.tx);
            float x1 = Round(m.a * q.dest.GetMaxX() + m.tx);
            float y0 = Round(m.d * q.dest.GetMaxY() + m.ty);
            float y1 = Round(m.d * q.dest.GetMinY() + m.ty);
            int flip = SDL_FLIP_NONE;
            if (x1 < x0) {
                std::swap(x0, x1);
                flip |= SDL_FLIP_HORIZONTAL;
            }
            if (y1 < y0) {
                std::swap(y0, y1);
                flip |= SDL_FLIP_VERTICAL;
            }
            // Written as negated comparisons because a comparison with a not-a-number value is
            // false, so such a quad is skipped too.
            if (!(x1 > x0) || !(y1 > y0) || !(std::fabs(x0) < kFar) || !(std::fabs(x1) < kFar) ||
                !(std::fabs(y0) < kFar) || !(std::fabs(y1) < kFar)) {
                continue;  // empty, not a number, or placed where no screen reaches
            }
            const SDL_FRect dst{x0, y0, x1 - x0, y1 - y0};
            if (texture == nullptr) {
                SDL_RenderFillRectF(m_pRenderer, &dst);
            } else {
                const int sx = ToInt(Round(q.source.GetMinX()));
                const int sy = ToInt(Round(q.source.GetMinY()));
                // Both edges are rounded before subtracting, so neighbouring slices meet on the
                // same picture pixel. A part narrower than a pixel can round to nothing, as 0 to
                // 0.4 does, and is then skipped.
                const SDL_Rect src{sx, sy, ToInt(Round(q.source.GetMaxX())) - sx,
                                   ToInt(Round(q.source.GetMaxY())) - sy};
                if (src.w <= 0 || src.h <= 0) {
                    continue;
                }
                // The plain copy when nothing is mirrored: the software renderer's copy with
                // flip/rotation goes through a much slower general path.
                if (flip == SDL_FLIP_NONE) {
                    SDL_RenderCopyF(m_pRenderer, texture, &src, &dst);
                } else {
                    SDL_RenderCopyExF(m_pRenderer, texture, &src, &dst, 0.0, nullptr,
                                      static_cast<SDL_RendererFlip>(flip));
                }
            }
            // Counts quads actually submitted; the skipped ones have already left through
            // continue. The skewed path counts its whole batch as one.
            ++m_nDrawCalls;
        }
        return;
    }
    // Skewed: two triangles per quad in one call.
    m_vertices.clear();
    m_indices.clear();
    const SDL_Color c{color.r, color.g, color.b, color.a};
    for (size_t i = 0; i < quads.count; ++i) {
        const SliceQuad& q = quads.quads[i];
        // Corners run top left, top right, bottom right, bottom left in local y-up units. tu and
        // tv below must keep this order or the picture is twisted.
        const float lx[4] = {q.dest.GetMinX(), q.dest.GetMaxX(), q.dest.GetMaxX(),
                             q.dest.GetMinX()};
        const float ly[4] = {q.dest.GetMaxY(), q.dest.GetMaxY(), q.dest.GetMinY(),
                             q.dest.GetMinY()};
        // Fills pass a size of 0, and the test keeps them from dividing by it.
        const float u0 = texW > 0 ? q.source.GetMinX() / static_cast<float>(texW) : 0.0f;
        const float u1 = texW > 0 ? q.source.GetMaxX() / static_cast<float>(texW) : 0.0f;
        const float v0 = texH > 0 ? q.source.GetMinY() / static_cast<float>(texH) : 0.0f;
        const float v1 = texH > 0 ? q.source.GetMaxY() / static_cast<float>(texH) : 0.0f;
        const float tu[4] = {u0, u1, u1, u0};
        const float tv[4] = {v0, v0, v1, v1};  // picture rows run top down
        SDL_FPoint at[4];
        bool finite = true;
        for (int k = 0; k < 4; ++k) {
            at[k].x = m.a * lx[k] + m.c * ly[k] + m.tx;
            at[k].y = m.b * lx[k] + m.d * ly[k] + m.ty;
            finite = finite && std::fabs(at[k].x) < kFar && std::fabs(at[k].y) < kFar;
        }
        if (!finite) {
            continue;  // a node placed at infinity or not a number is not drawn
        }
        // Index of this quad's first corner. The second quad kept has base 4 and adds 4, 5, 6 and
        // 4, 6, 7: two triangles sharing a diagonal. It is taken from the vertex count rather than
        // from i, since skipped quads add no vertices.
        const int base = static_cast<int>(m_vertices.size());
        for (int k = 0; k < 4; ++k) {
            SDL_Vertex vert;
            vert.position = at[k];
            vert.color = c;
            vert.tex_coord.x = tu[k];
            vert.tex_coord.y = tv[k];
            m_vertices.push_back(vert);
        }
        for (int k : {0, 1, 2, 0, 2, 3}) {
            m_indices.push_back(base + k);
        }
    }
    if (m_vertices.empty()) {
        return;
    }
    SDL_RenderGeometry(m_pRenderer, texture, m_vertices.data(), static_cast<int>(m_vertices.size()),
                       m_indices.data(), static_cast<int>(m_indices.size()));
    ++m_nDrawCalls;
}

void Painter::Fill(const Rect& local, const PixelTransform& m, const ItemColor& color) {
    SliceQuads one;
    one.quads[0].dest = local;
    one.count = 1;
    DrawQuads(nullptr, 0, 0, one, m, color);
}

void Painter::PaintPicture(const DrawItem& item, const PixelTransform& m) {
    const Picture* picture = m_pictures.Get(item.picture);
    if (picture == nullptr) {
        return;
    }
    const auto w = static_cast<float>(picture->width);
    const auto h = static_cast<float>(picture->height);
    Rect dest = item.local;
    // Moves the corner so that the anchor point falls on local.origin: a 100 x 40 picture anchored
    // at (0.5, 0.5) on (200, 100) starts at (150, 80).
    if (item.naturalSize) {
        dest = Rect(item.local.origin.x - item.anchor.x * w,
                    item.local.origin.y - item.anchor.y * h, w, h);
    }
    if (picture->invisible) {
        return;
    }
    const bool sliced = item.scale9;
    // Insets equal to a default-constructed Insets count as not given, and the picture is cut into
    // thirds.
    const Insets insets = item.insets == Insets() ? DefaultCapInsets(w, h) : item.insets;
    const SliceQuads quads = sliced ? ComputeNineSlice(w, h, insets, dest)
                                    : ComputeStretch(w, h, dest, item.u0, item.u1);
    // The quads still shape the rectangle, so a progress bar in one colour is cut at u0 and u1
    // like any other. Picture and item alpha multiply: 128 and 128 give 64.
    if (picture->uniform) {
        // One colour however it is cut or stretched: a tinted rectangle.
        const ItemColor c{
            Scale(picture->color.r, item.color.r), Scale(picture->color.g, item.color.g),
            Scale(picture->color.b, item.color.b), Scale(picture->color.a, item.color.a)};
        DrawQuads(nullptr, 0, 0, quads, m, c);
        return;
    }
    // Blending an opaque picture drawn at full opacity changes nothing but costs (a lot, in
    // the software renderer).
    SDL_SetTextureBlendMode(picture->texture, picture->opaque && item.color.a == 255
                                                  ? SDL_BLENDMODE_NONE
                                                  : SDL_BLENDMODE_BLEND);
    // Slices are drawn with the nearest picture pixel: a smoothing filter would blend each
    // slice's edge with the pixels of its neighbour slice (a border smeared into the centre).
    // Whole stretched pictures and those at their own size stay smooth.
    SDL_SetTextureScaleMode(picture->texture, sliced ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    DrawQuads(picture->texture, picture->width, picture->height, quads, m, item.color);
}

// x and top are local units with y up, so the line hangs down from top: top 50 and a height of 20
// fill 30 to 50. The cache lookup takes no colour; it is applied as a tint when drawing, so one
// texture serves a line in different colours.
void Painter::DrawLine(TTF_Font* font, const std::string& fontKey, std::string_view line, float x,
                       float top, const PixelTransform& m, const ItemColor& color) {
    const TextTexture* tex = m_texts.Get(font, fontKey, line);
    if (tex == nullptr) {
        return;
    }
    const auto w = static_cast<float>(tex->width);
    const auto h = static_cast<float>(tex->height);
    DrawQuads(tex->texture, tex->width, tex->height, ComputeStretch(w, h, Rect(x, top - h, w, h)),
              m, color);
}

void Painter::PaintText(const DrawItem& item, const PixelTransform& m) {
    TTF_Font* font = m_fonts.Get(item.font, item.fontSize);
    if (font == nullptr) {
        return;
    }
    char key[32];
    // The font's address stands for file and size together, as the font cache opens one TTF_Font
    // for each pair.
    std::snprintf(key, sizeof key, "%p", static_cast<void*>(font));
    const std::string fontKey(key);
    const auto measure = [font](std::string_view piece) { return FontCache::Width(font, piece); };
    const std::vector<TextLine> lines = LayoutLines(item.text, item.wrapWidth, measure);
    const float lineHeight = FontCache::LineHeight(font);
    const float compositionWidth = item.composition.empty() ? 0.0f : measure(item.composition);
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    const Rect& area = item.local;

    // Centres the block of lines: in an area from 0 to 40, a block 20 high gets top 30 and fills
    // 10 to 30. A block taller than the area sticks out equally above and below.
    float top = area.GetMinY() + (area.size.height + blockHeight) * 0.5f;
    if (item.vAlign == TextVAlignment::kTop) {
        top = area.GetMaxY();
    } else if (item.vAlign == TextVAlignment::kBottom) {
        top = area.GetMinY() + blockHeight;
    }
    // Overrides the vertical alignment: a block 60 high in an area from 0 to 40 gets top 60, so
    // the overflow goes out above.
    if (item.keepEndVisible && blockHeight > area.size.height) {
        top = area.GetMinY() + blockHeight;  // the last line stays in view
    }

    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        const bool last = i + 1 == lines.size();
        // The last line carries the composition and the caret after it.
        float width = line.width;
        // A placeholder has its caret at the start, so nothing is added to its width and it does
        // not shift when the caret blinks.
        if (last && !item.caretAtStart) {
            width += compositionWidth + (item.caret ? kCaretWidth : 0.0f);
        }
        float x = area.GetMinX();
        if (item.hAlign == TextHAlignment::kCenter) {
            x = area.GetMinX() + (area.size.width - width) * 0.5f;
        } else if (item.hAlign == TextHAlignment::kRight) {
            x = area.GetMaxX() - width;
        }
        // Overrides the horizontal alignment for a line that is too wide: 130 units in an area
        // from 0 to 100 start at -30, so the beginning runs out on the left and the end stays
        // inside.
        if (item.keepEndVisible && width > area.size.width) {
            x = area.GetMaxX() - width;
        }
        const float lineTop = top - lineHeight * static_cast<float>(i);
        DrawLine(font, fontKey, line.text, x, lineTop, m, item.color);
        if (!last) {
            continue;
        }
        // Starts from line.width, not width, which already includes composition and caret. With x
        // = 10, a line of 50 and a composition of 20, the composition starts at 60 and the caret
        // stands at 80.
        float end = x + line.width;
        if (!item.composition.empty()) {
            DrawLine(font, fontKey, item.composition, end, lineTop, m, item.caretColor);
            // Underlined while the input method is still composing it.
            Fill(Rect(end, lineTop - lineHeight + 2.0f, compositionWidth, 1.0f), m,
                 item.caretColor);
            end += compositionWidth;
        }
        if (item.caret) {
            // Before a placeholder the caret stands at the area's left edge, whatever the text's
            // alignment.
            const float caretX = item.caretAtStart ? area.GetMinX() : end;
            Fill(Rect(caretX, lineTop - lineHeight, kCaretWidth, lineHeight), m, item.caretColor);
        }
    }
}

}  // namespace kavro::engine::render
