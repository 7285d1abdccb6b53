// What one frame draws, as a flat list built from the running scene's node tree.
//
// The builder walks the tree in drawing order (children with a negative local z before their
// parent, then the parent, then the other children, siblings stable by local z), skips hidden
// subtrees, and emits for each widget the pictures, fills and texts it shows, with the world
// transform, the cascaded opacity and the clip of its clipping ancestors. Painting then sorts
// the items by global z (stable, so tree order decides among equals).
//
// The list holds views into the nodes' own strings: it is valid until the tree changes, which
// is why a frame builds, compares and paints in one go. Building needs no SDL, so the rules of
// what is drawn are tested without a display.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/geometry.h"
#include "engine/widgets/text.h"

namespace kavro::engine {
class EditBox;
class Node;
class ScrollView;
}  // namespace kavro::engine

namespace kavro::engine::render {

struct ItemColor {
    uint8_t r = 255;
    uint8_t g = 255;
    uint8_t b = 255;
    uint8_t a = 255;
};

// An axis-aligned clip in design coordinates; inactive means "no clip".
struct ClipBox {
    bool active = false;
    Rect rect;

    ClipBox Intersect(const Rect& other) const;
    bool IsEmpty() const { return active && (rect.size.width <= 0 || rect.size.height <= 0); }
};

enum class ItemKind : uint8_t {
    kFill,     // a solid rectangle
    kPicture,  // a picture file, stretched or 9-slice
    kText,     // a text in an area (labels, button titles, edit boxes)
};

struct DrawItem {
    ItemKind kind = ItemKind::kFill;
    AffineTransform world;  // local design units to design coordinates (y up)
    Rect local;             // the area in local units
    ItemColor color;        // fill colour, picture tint or text colour; a is the opacity
    ClipBox clip;
    float globalZ = 0.0f;
    // The widget that emitted the item, for checks of what a layout shows. Valid only as long
    // as the list is (until the tree changes); never part of the frame's fingerprint.
    const Node* source = nullptr;

    // kPicture
    std::string_view picture;
    bool scale9 = false;
    Insets insets;
    float u0 = 0.0f;  // horizontal part of the picture drawn (progress bars)
    float u1 = 1.0f;
    // The picture keeps its own size; `local.origin` is then where `anchor` of it goes.
    bool naturalSize = false;
    Vec2 anchor;

    // kText
    std::string_view text;
    std::string_view font;
    float fontSize = 0.0f;
    TextHAlignment hAlign = TextHAlignment::kLeft;
    TextVAlignment vAlign = TextVAlignment::kCenter;
    float wrapWidth = 0.0f;        // 0: line feeds only
    bool keepEndVisible = false;   // a single-line box being edited shows the end of its text
    std::string_view composition;  // text being composed by the input method, underlined
    bool caret = false;            // caret after the text (and the composition)
    bool caretAtStart = false;     // the text shown is a placeholder: the caret stands before it
    ItemColor caretColor;
};

// The state of the keyboard that the drawing shows (the box being edited, the caret phase,
// the input method's composition).
struct EditingState {
    const EditBox* box = nullptr;
    bool caretVisible = false;
    std::string composition;
};

struct DisplayList {
    std::vector<DrawItem> items;
    std::deque<std::string> ownedTexts;  // texts made while building (password masks); stable

    void Clear() {
        items.clear();
        ownedTexts.clear();
    }
};

class DisplayListBuilder {
  public:
    // Font used where a widget names none.
    explicit DisplayListBuilder(std::string defaultFont);

    // Replaces `out` with the items of `root` and its subtree (nothing when root is null).
    void Build(const Node* root, const EditingState& editing, DisplayList& out);

  private:
    enum class Kind : uint8_t {
        kPlain,
        kPanel,
        kScrollView,
        kButton,
        kText,
        kImage,
        kCheckBox,
        kSlider,
        kProgressBar,
        kEditBox,
    };
    struct Visit {
        AffineTransform world;
        float opacity;
        ClipBox clip;
    };

    Kind Classify(const Node* node);
    void Walk(const Node* node, const AffineTransform& parentWorld, float parentOpacity,
              const ClipBox& clip);
    void Emit(const Node* node, Kind kind, const Visit& v);
    void EmitAfterChildren(const Node* node, Kind kind, const Visit& v);
    DrawItem& Add(ItemKind kind, const Node* node, const Visit& v, const Rect& local);
    void AddPicture(const Node* node, const Visit& v, const std::string& picture, const Rect& local,
                    bool scale9, const Insets& insets);
    void EmitScrollIndicator(const ScrollView* scroll, const Visit& v);
    void EmitEditBox(const EditBox* box, const Visit& v);
    std::string_view FontOr(const std::string& font) const;

    std::string m_strDefaultFont;
    // Kind per dynamic type, resolved once per type (dynamic_cast per node per frame would
    // cost more than the rest of an idle frame). UI thread, like the builder.
    std::vector<std::pair<std::type_index, Kind>> m_kinds;
    const EditingState* m_pEditing = nullptr;
    DisplayList* m_pOut = nullptr;
};

}  // namespace kavro::engine::render
