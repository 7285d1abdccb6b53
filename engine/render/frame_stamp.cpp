/*
 * Reduces a display list to one 64-bit number, so that two frames can be compared without keeping
 * the earlier list. ComputeFrameStamp feeds the items in order to Hasher, which folds each byte
 * into a running state, so order matters as much as content. A field added to DrawItem that
 * affects painting must be fed in here too, or a change in it goes unnoticed.
 */
#include "engine/render/frame_stamp.h"

#include <cstring>
#include <string_view>

namespace kavro::engine::render {

namespace {

// FNV-1a, 64 bits: fast on the short texts and small structs of a frame.
class Hasher {
  public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_h ^= p[i];
            m_h *= 1099511628211ull;
        }
    }
    void Float(float f) {
        uint32_t bits = 0;
        // Hashes the exact bits, so 0.0 and -0.0 count as different although they compare equal.
        std::memcpy(&bits, &f, sizeof bits);
        Bytes(&bits, sizeof bits);
    }
    void U8(uint8_t v) { Bytes(&v, 1); }
    void Text(std::string_view s) {
        // The length goes first to keep neighbouring texts apart: without it "ab", "c" and "a",
        // "bc" would give the same bytes.
        const uint64_t n = s.size();
        Bytes(&n, sizeof n);
        Bytes(s.data(), s.size());
    }
    void RectF(const Rect& r) {
        Float(r.origin.x);
        Float(r.origin.y);
        Float(r.size.width);
        Float(r.size.height);
    }
    void Color(const ItemColor& c) {
        U8(c.r);
        U8(c.g);
        U8(c.b);
        U8(c.a);
    }
    uint64_t Value() const { return m_h; }

  private:
    uint64_t m_h = 14695981039346656037ull;
};

}  // namespace

uint64_t ComputeFrameStamp(const DisplayList& list) {
    Hasher h;
    const uint64_t count = list.items.size();
    h.Bytes(&count, sizeof count);
    for (const DrawItem& item : list.items) {
        h.U8(static_cast<uint8_t>(item.kind));
        const AffineTransform& t = item.world;
        for (float f : {t.a, t.b, t.c, t.d, t.tx, t.ty}) {
            h.Float(f);
        }
        h.RectF(item.local);
        h.Color(item.color);
        // The flag separates an unclipped item from one with a clip, whose rectangle follows only
        // when it applies.
        h.U8(item.clip.active ? 1 : 0);
        if (item.clip.active) {
            h.RectF(item.clip.rect);
        }
        h.Float(item.globalZ);
        // Fields of the other kinds are left out, since the kind hashed above already tells which
        // ones follow.
        switch (item.kind) {
            case ItemKind::kFill:
                break;
            case ItemKind::kPicture:
                h.Text(item.picture);
                h.U8(static_cast<uint8_t>((item.scale9 ? 1 : 0) | (item.naturalSize ? 2 : 0)));
                for (float f :
                     {item.insets.left, item.insets.top, item.insets.right, item.insets.bottom,
                      item.u0, item.u1, item.anchor.x, item.anchor.y}) {
                    h.Float(f);
                }
                break;
            case ItemKind::kText:
                h.Text(item.text);
                h.Text(item.font);
                h.Float(item.fontSize);
                h.U8(static_cast<uint8_t>(item.hAlign));
                h.U8(static_cast<uint8_t>(item.vAlign));
                h.Float(item.wrapWidth);
                // Each flag has its own bit, so no two combinations share a value: end visible
                // with caret gives 3.
                h.U8(static_cast<uint8_t>((item.keepEndVisible ? 1 : 0) | (item.caret ? 2 : 0) |
                                          (item.caretAtStart ? 4 : 0)));
                h.Text(item.composition);
                h.Color(item.caretColor);
                break;
        }
    }
    return h.Value();
}

}  // namespace kavro::engine::render
