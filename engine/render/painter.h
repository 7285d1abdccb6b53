// Paints a display list into the current SDL render target, whose pixels are design units
// (the target is as large as the design resolution; y runs down in it, up in the design).
//
// Axis-aligned items go through SDL_RenderCopy with edges rounded to whole pixels, so the nine
// quads of a 9-slice picture meet without seams; skewed items go through SDL_RenderGeometry.
// UI thread.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>
#include <vector>

#include "engine/render/display_list.h"
#include "engine/render/font_cache.h"
#include "engine/render/nine_slice.h"
#include "engine/render/picture_cache.h"
#include "engine/render/text_texture_cache.h"

namespace kavro::engine::render {

class Painter {
  public:
    Painter(SDL_Renderer* renderer, PictureCache& pictures, FontCache& fonts,
            TextTextureCache& texts)
        : m_pRenderer(renderer), m_pictures(pictures), m_fonts(fonts), m_texts(texts) {}

    // Clears the target to black and paints the items, by global z then list order.
    void Paint(const DisplayList& list, float designHeight);
    // SDL draw calls of the last Paint.
    size_t DrawCalls() const { return m_nDrawCalls; }

  private:
    // Local units to target pixels: the item's world transform, then y flipped.
    struct PixelTransform {
        float a, b, c, d, tx, ty;
        bool axisAligned;
    };
    PixelTransform ToPixels(const AffineTransform& world) const;
    bool ApplyClip(const ClipBox& clip);
    void DrawQuads(SDL_Texture* texture, int texW, int texH, const SliceQuads& quads,
                   const PixelTransform& m, const ItemColor& color);
    void Fill(const Rect& local, const PixelTransform& m, const ItemColor& color);
    void PaintPicture(const DrawItem& item, const PixelTransform& m);
    void PaintText(const DrawItem& item, const PixelTransform& m);
    void DrawLine(TTF_Font* font, const std::string& fontKey, std::string_view line, float x,
                  float top, const PixelTransform& m, const ItemColor& color);

    SDL_Renderer* m_pRenderer;
    PictureCache& m_pictures;
    FontCache& m_fonts;
    TextTextureCache& m_texts;
    float m_fDesignHeight = 0.0f;
    size_t m_nDrawCalls = 0;
    bool m_bClipSet = false;
    SDL_Rect m_clip{0, 0, 0, 0};
    // Scratch buffers kept between frames.
    std::vector<const DrawItem*> m_order;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
};

}  // namespace kavro::engine::render
