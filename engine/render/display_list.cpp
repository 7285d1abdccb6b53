/*
 * Turns a node tree into a flat list of draw items by recursion: Build starts Walk at the root,
 * Walk works out transform, opacity and clip for a node and passes them to its children, and Emit
 * and EmitAfterChildren append what the node shows below and above them. The output list and the
 * editing state are reached through members set just for the duration of Build. Items hold string
 * views into the nodes, the editing state and the builder's default font, so these must outlive
 * the list unchanged. Texts made on the way live in the list itself.
 */
#include "engine/render/display_list.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"

namespace kavro::engine::render {

namespace {

// Inner padding of an edit box's text, left and right (and at the top of a multi-line box).
constexpr float kEditPadding = 6.0f;
// Scroll bar: thickness, distance from the view's edge, shortest length.
constexpr float kScrollBarWidth = 4.0f;
constexpr float kScrollBarInset = 2.0f;
constexpr float kScrollBarMinLength = 20.0f;
// Scroll indicator: a shade that darkens towards the edge in steps, and an arrow pointing at
// the hidden content, drawn as strips one unit wide (one pixel at the design resolution).
constexpr int kShadeSteps = 8;
// Eight steps of 4 units make a shade 32 units deep; the arrow covers 6 to 16 units from the edge
// and so lies on it.
constexpr float kShadeStep = 4.0f;
constexpr uint8_t kShadeEdgeAlpha = 170;
constexpr int kArrowDepth = 10;
constexpr float kArrowBase = 22.0f;
constexpr float kArrowInset = 6.0f;

// Multiplies two channels as fractions of 255; adding 127 rounds to nearest. 255 leaves the other
// value unchanged, and 200 by 128 gives 25727 / 255 = 100.
uint8_t Scale(uint8_t channel, uint8_t by) {
    return static_cast<uint8_t>((static_cast<unsigned>(channel) * by + 127) / 255);
}

// Multiplies the widget's own colour by the node's colour, channel by channel, and the cascaded
// opacity by `alpha`. Opacity 0.5 becomes 128, and with an alpha of 170 the result is 85. The
// clamp keeps the conversion to a byte in range.
ItemColor Tint(const Color3B& own, const Color3B& node, float opacity, uint8_t alpha = 255) {
    ItemColor c;
    c.r = Scale(own.r, node.r);
    c.g = Scale(own.g, node.g);
    c.b = Scale(own.b, node.b);
    c.a = Scale(static_cast<uint8_t>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255.0f)), alpha);
    return c;
}

std::string Mask(std::string_view text) {
    std::string masked;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each code point
        // gives one disc: a two-byte letter shows one, not two.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            masked += "\xE2\x97\x8F";  // U+25CF, as the box masks its own text
        }
    }
    return masked;
}

}  // namespace

// An inactive clip stands for the whole plane, so the first intersection is `other` itself. The
// result is active even when its area is empty, which is how IsEmpty tells "nothing visible" from
// "no clip".
ClipBox ClipBox::Intersect(const Rect& other) const {
    ClipBox out;
    out.active = true;
    out.rect = active ? rect.Intersection(other) : other;
    return out;
}

DisplayListBuilder::DisplayListBuilder(std::string defaultFont)
    : m_strDefaultFont(std::move(defaultFont)) {}

DisplayListBuilder::Kind DisplayListBuilder::Classify(const Node* node) {
    // Dereferencing the pointer makes typeid give the dynamic type. The match is exact, so a
    // subclass gets an entry of its own after one pass through the casts below.
    const std::type_index type(typeid(*node));
    for (const auto& [known, kind] : m_kinds) {
        if (known == type) {
            return kind;
        }
    }
    // Most derived first: a list view is a scroll view is a panel.
    Kind kind = Kind::kPlain;
    if (dynamic_cast<const ScrollView*>(node) != nullptr) {
        kind = Kind::kScrollView;
    } else if (dynamic_cast<const Panel*>(node) != nullptr) {
        kind = Kind::kPanel;
    } else if (dynamic_cast<const Button*>(node) != nullptr) {
        kind = Kind::kButton;
    } else if (dynamic_cast<const Text*>(node) != nullptr) {
        kind = Kind::kText;
    } else if (dynamic_cast<const ImageView*>(node) != nullptr) {
        kind = Kind::kImage;
    } else if (dynamic_cast<const CheckBox*>(node) != nullptr) {
        kind = Kind::kCheckBox;
    } else if (dynamic_cast<const Slider*>(node) != nullptr) {
        kind = Kind::kSlider;
    } else if (dynamic_cast<const ProgressBar*>(node) != nullptr) {
        kind = Kind::kProgressBar;
    } else if (dynamic_cast<const EditBox*>(node) != nullptr) {
        kind = Kind::kEditBox;
    }
    // kPlain is stored as well, so a type that matches none of the casts does not repeat them on
    // the next visit.
    m_kinds.emplace_back(type, kind);
    return kind;
}

void DisplayListBuilder::Build(const Node* root, const EditingState& editing, DisplayList& out) {
    // Clearing comes before the null test so that a missing root leaves an empty list, not views
    // into an earlier tree.
    out.Clear();
    if (root == nullptr) {
        return;
    }
    m_pEditing = &editing;
    m_pOut = &out;
    Walk(root, AffineTransform(), 1.0f, ClipBox());
    // Both pointers refer to the caller's objects and are dropped here, so that none dangles
    // between builds.
    m_pEditing = nullptr;
    m_pOut = nullptr;
}

// Handles one node and recurses. `clip` applies to the node itself and `childClip` to its
// children, which is why the two are tested separately below.
void DisplayListBuilder::Walk(const Node* node, const AffineTransform& parentWorld,
                              float parentOpacity, const ClipBox& clip) {
    if (!node->IsVisible()) {
        return;
    }
    Visit v;
    v.world = parentWorld.Concat(node->GetNodeToParentTransform());
    // Opacity cascades: a faded panel fades everything on it.
    v.opacity = parentOpacity * static_cast<float>(node->GetOpacity()) / 255.0f;
    // Opacity is a product down the tree, so at zero no descendant could show either and the
    // subtree is skipped.
    if (v.opacity <= 0.0f) {
        return;
    }
    v.clip = clip;
    const Kind kind = Classify(node);
    ClipBox childClip = clip;
    // A clipping node narrows the clip for its children only; its own items keep the clip it was
    // given. The area is taken to design coordinates first, because clips of different ancestors
    // can only be intersected in a common space.
    if (node->ClipsChildren()) {
        const Size& size = node->GetContentSize();
        childClip = clip.Intersect(v.world.ApplyToRect(Rect(0, 0, size.width, size.height)));
    }
    const std::vector<Node*> children = node->GetChildrenInDrawOrder();
    size_t i = 0;
    // Relies on the children being sorted by local z. The index carries over to the second loop:
    // with z values -2, -1, 0, 3 this one stops at 2, the node draws itself, and the other loop
    // goes on from the third child.
    for (; i < children.size() && children[i]->GetLocalZOrder() < 0; ++i) {
        if (!childClip.IsEmpty()) {
            Walk(children[i], v.world, v.opacity, childClip);
        }
    }
    if (!clip.IsEmpty()) {
        Emit(node, kind, v);
    }
    for (; i < children.size(); ++i) {
        if (!childClip.IsEmpty()) {
            Walk(children[i], v.world, v.opacity, childClip);
        }
    }
    // Comes after the last child so that scroll bars and indicators lie over the content.
    if (!clip.IsEmpty()) {
        EmitAfterChildren(node, kind, v);
    }
}

// Appends an item with the fields common to all kinds; the colour starts as the node's tint and
// callers replace it where a widget has its own. The reference points into a vector, so it must
// not be used after the next Add, which may move the items.
DrawItem& DisplayListBuilder::Add(ItemKind kind, const Node* node, const Visit& v,
                                  const Rect& local) {
    DrawItem& item = m_pOut->items.emplace_back();
    item.kind = kind;
    item.world = v.world;
    item.local = local;
    item.clip = v.clip;
    item.globalZ = node->GetGlobalZOrder();
    item.source = node;
    item.color = Tint(Color3B::White(), node->GetColor(), v.opacity);
    return item;
}

// Adds nothing for an empty name, so callers need not test for one. The item keeps a view of
// `picture`, not a copy, so the string has to outlive the list.
void DisplayListBuilder::AddPicture(const Node* node, const Visit& v, const std::string& picture,
                                    const Rect& local, bool scale9, const Insets& insets) {
    if (picture.empty()) {
        return;
    }
    // Both sides must be missing for the natural size; with one side positive the area is used as
    // it is.
    const bool natural = local.size.width <= 0 && local.size.height <= 0;
    DrawItem& item = Add(ItemKind::kPicture, node, v, natural ? Rect() : local);
    item.picture = picture;
    item.scale9 = scale9;
    item.insets = insets;
    if (natural) {
        // Without a content size the picture shows at its own size around the anchor.
        item.naturalSize = true;
        item.anchor = node->GetAnchorPoint();
    }
}

// The fallback is a view of the builder's own member, so a list that uses it must not outlive the
// builder.
std::string_view DisplayListBuilder::FontOr(const std::string& font) const {
    return font.empty() ? std::string_view(m_strDefaultFont) : std::string_view(font);
}

// Emits the node's items from back to front, since list order decides what covers what at equal
// global z. The casts are static because Classify has already established the type.
void DisplayListBuilder::Emit(const Node* node, Kind kind, const Visit& v) {
    const Size& size = node->GetContentSize();
    const Rect bounds(0, 0, size.width, size.height);
    switch (kind) {
        case Kind::kPlain:
            // A plain node shows nothing itself; it still passes its transform, opacity and clip
            // to its children in Walk.
            return;
        case Kind::kPanel:
        case Kind::kScrollView: {
            const auto* panel = static_cast<const Panel*>(node);
            if (panel->HasBackgroundColor()) {
                DrawItem& fill = Add(ItemKind::kFill, node, v, bounds);
                // The background's own opacity multiplies the cascaded one and affects the fill
                // alone; the picture added next keeps the node's opacity.
                fill.color = Tint(panel->GetBackgroundColor(), node->GetColor(), v.opacity,
                                  panel->GetBackgroundOpacity());
            }
            AddPicture(node, v, panel->GetBackgroundImage(), bounds,
                       panel->IsBackgroundImageScale9Enabled(),
                       panel->GetBackgroundImageCapInsets());
            return;
        }
        case Kind::kButton: {
            const auto* button = static_cast<const Button*>(node);
            AddPicture(node, v, button->GetCurrentPicture(), bounds, button->IsScale9Enabled(),
                       button->GetCapInsets());
            // The title follows the picture and shares its area, so it is centred on top of it. An
            // empty title adds no item.
            if (!button->GetTitleText().empty()) {
                DrawItem& title = Add(ItemKind::kText, node, v, bounds);
                title.color = Tint(button->GetTitleColor(), node->GetColor(), v.opacity);
                title.text = button->GetTitleText();
                title.font = FontOr(button->GetTitleFontName());
                title.fontSize = button->GetTitleFontSize();
                title.hAlign = TextHAlignment::kCenter;
                title.vAlign = TextVAlignment::kCenter;
            }
            return;
        }
        case Kind::kText: {
            const auto* label = static_cast<const Text*>(node);
            if (label->GetText().empty()) {
                return;
            }
            DrawItem& text = Add(ItemKind::kText, node, v, bounds);
            text.color = Tint(label->GetTextColor(), node->GetColor(), v.opacity);
            text.text = label->GetText();
            text.font = FontOr(label->GetFontName());
            text.fontSize = label->GetFontSize();
            text.hAlign = label->GetHorizontalAlignment();
            text.vAlign = label->GetVerticalAlignment();
            // A label given an area wraps inside it; one sized to its text breaks at line feeds.
            text.wrapWidth = label->GetTextAreaSize().width > 0 ? size.width : 0.0f;
            return;
        }
        case Kind::kImage: {
            const auto* image = static_cast<const ImageView*>(node);
            AddPicture(node, v, image->GetTexturePath(), bounds, image->IsScale9Enabled(),
                       image->GetCapInsets());
            return;
        }
        case Kind::kCheckBox: {
            const auto* box = static_cast<const CheckBox*>(node);
            AddPicture(node, v, box->GetBackgroundPicture(), bounds, false, Insets());
            // The cross is added second over the same area, so it covers the background.
            if (box->IsSelected()) {
                AddPicture(node, v, box->GetCrossPicture(), bounds, false, Insets());
            }
            return;
        }
        case Kind::kSlider: {
            const auto* slider = static_cast<const Slider*>(node);
            const float p = static_cast<float>(slider->GetPercent()) / 100.0f;
            // The bar stretches as a 9-slice picture, so that its border stays as thin as
            // drawn instead of blurring across its length.
            AddPicture(node, v, slider->GetBarPicture(), bounds, true, Insets());
            // The progress picture is revealed, not squeezed: area and picture part are cut by the
            // same fraction. At 25 percent of a 200 wide slider the item is 50 wide and u1 is
            // 0.25, the left quarter of the picture.
            if (!slider->GetProgressBarPicture().empty() && p > 0.0f && size.width > 0) {
                DrawItem& progress =
                    Add(ItemKind::kPicture, node, v, Rect(0, 0, size.width * p, size.height));
                progress.picture = slider->GetProgressBarPicture();
                progress.u1 = p;
            }
            if (!slider->GetBallPicture().empty()) {
                // A zero-sized area whose origin is the point where the ball's centre goes: x = 50
                // for 25 percent of 200, halfway up the bar. The ball keeps its own size.
                DrawItem& ball = Add(ItemKind::kPicture, node, v,
                                     Rect(size.width * p, size.height * 0.5f, 0, 0));
                ball.picture = slider->GetBallPicture();
                ball.naturalSize = true;
                ball.anchor = Vec2(0.5f, 0.5f);
            }
            return;
        }
        case Kind::kProgressBar: {
            const auto* bar = static_cast<const ProgressBar*>(node);
            const float p = bar->GetPercent() / 100.0f;
            // Checked before Add, so an empty bar leaves no item of zero width in the list.
            if (bar->GetTexturePath().empty() || p <= 0.0f || size.width <= 0) {
                return;
            }
            // kLeft fills from the left edge towards the right; otherwise the fill is anchored to
            // the right edge. At 30 percent of 200 that gives x = 140, a width of 60 and, without
            // 9-slice, the picture part from 0.7 to 1.
            const bool fromLeft = bar->GetDirection() == ProgressBar::Direction::kLeft;
            const float w = size.width * p;
            DrawItem& fill = Add(ItemKind::kPicture, node, v,
                                 Rect(fromLeft ? 0.0f : size.width - w, 0, w, size.height));
            fill.picture = bar->GetTexturePath();
            // A 9-slice fill fits the whole picture into the shorter area, keeping its borders, so
            // u0 and u1 stay at 0 and 1.
            if (bar->IsScale9Enabled()) {
                fill.scale9 = true;
                fill.insets = bar->GetCapInsets();
            } else {
                fill.u0 = fromLeft ? 0.0f : 1.0f - p;
                fill.u1 = fromLeft ? p : 1.0f;
            }
            return;
        }
        case Kind::kEditBox:
            EmitEditBox(static_cast<const EditBox*>(node), v);
            return;
    }
}

void DisplayListBuilder::EmitAfterChildren(const Node* node, Kind kind, const Visit& v) {
    if (kind != Kind::kScrollView) {
        return;
    }
    const auto* scroll = static_cast<const ScrollView*>(node);
    if (scroll->IsScrollIndicatorEnabled()) {
        EmitScrollIndicator(scroll, v);
    }
    if (!scroll->IsScrollBarEnabled()) {
        return;
    }
    const Size view = node->GetContentSize();
    const Size inner = scroll->GetInnerContainerSize();
    const Vec2 at = scroll->GetInnerContainerPosition();
    // White as the node colour keeps the bar grey whatever the view's tint; just the opacity
    // cascades.
    const ItemColor barColor = Tint(Color3B(128, 128, 128), Color3B::White(), v.opacity, 160);
    // Content that fits needs no bar, and the test also keeps both divisors below above zero.
    if (inner.height > view.height && view.height > 0) {
        // The bar's share of the view equals the view's share of the content: 200 of 800 gives 50.
        // For content 8000 high that would be 5, so the minimum of 20 applies.
        const float length =
            std::max(kScrollBarMinLength, view.height * view.height / inner.height);
        // 0 with the content's top in view, 1 with its bottom in view.
        const float t = std::clamp(
            (at.y - (view.height - inner.height)) / (inner.height - view.height), 0.0f, 1.0f);
        // With y up, a view of 200 and content of 800, position -600 gives t = 0 and the bar's top
        // at 200; position 0 gives t = 1 and a top at 50, so the bar ends at the bottom edge. The
        // clamp on t holds the bar still when the content is pulled past its ends.
        const float top = view.height - t * (view.height - length);
        DrawItem& bar = Add(ItemKind::kFill, node, v,
                            Rect(view.width - kScrollBarWidth - kScrollBarInset, top - length,
                                 kScrollBarWidth, length));
        bar.color = barColor;
    }
    if (inner.width > view.width && view.width > 0) {
        const float length = std::max(kScrollBarMinLength, view.width * view.width / inner.width);
        // Content moves left as the view scrolls right, hence the minus: view 300, content 600 and
        // position -150 give t = 0.5, a length of 150 and left = 75.
        const float t = std::clamp(-at.x / (inner.width - view.width), 0.0f, 1.0f);
        const float left = t * (view.width - length);
        DrawItem& bar =
            Add(ItemKind::kFill, node, v, Rect(left, kScrollBarInset, length, kScrollBarWidth));
        bar.color = barColor;
    }
}

void DisplayListBuilder::EmitScrollIndicator(const ScrollView* scroll, const Visit& v) {
    const ScrollView::HiddenContent hidden = scroll->GetHiddenContent();
    if (!hidden.left && !hidden.right && !hidden.top && !hidden.bottom) {
        return;
    }
    const Size view = scroll->GetContentSize();
    // Over the content, inside the view.
    Visit inside = v;
    // `v` carries the clip from the ancestors, since the view's own clip went to its children
    // alone. Intersecting here keeps shade and arrows within the view.
    inside.clip = v.clip.Intersect(v.world.ApplyToRect(Rect(0, 0, view.width, view.height)));
    if (inside.clip.IsEmpty()) {
        return;
    }
    const ItemColor arrowColor = Tint(Color3B(235, 235, 235), scroll->GetColor(), v.opacity, 235);
    // Each edge as (outward direction along x, along y): shade bands and arrow strips are laid
    // out from the edge inwards.
    struct Edge {
        bool on;
        int dx;
        int dy;
    };
    // y points up, so the bottom edge faces -1 and the top edge +1.
    const Edge edges[] = {
        {hidden.left, -1, 0}, {hidden.right, 1, 0}, {hidden.bottom, 0, -1}, {hidden.top, 0, 1}};
    for (const Edge& edge : edges) {
        if (!edge.on) {
            continue;
        }
        const bool across = edge.dx != 0;  // a left or right edge: bands are vertical
        const float length = across ? view.height : view.width;
        const float extent = across ? view.width : view.height;
        // The right and top edges lie at the far end of their axis, so distances from them are
        // measured back from `extent`.
        const bool far = edge.dx > 0 || edge.dy > 0;
        // A band `depth` units deep at `from` units from the edge, spanning `span` around the
        // middle of the edge (the whole edge when span is its length).
        const auto band = [&](float from, float depth, float span) {
            // In a view 300 wide, a band 4 deep at 8 from the edge starts at x = 288 on the right
            // and at x = 8 on the left.
            const float inner = far ? extent - from - depth : from;
            // Centres the band along the edge: a span of 22 on an edge of 200 starts at 89, and a
            // full span starts at 0.
            const float start = (length - span) * 0.5f;
            return across ? Rect(inner, start, depth, span) : Rect(start, inner, span, depth);
        };
        // The first band touches the edge with alpha 170; each further one is an eighth weaker,
        // down to 21 for the last.
        for (int i = 0; i < kShadeSteps; ++i) {
            const auto alpha =
                static_cast<uint8_t>(kShadeEdgeAlpha * (kShadeSteps - i) / kShadeSteps);
            DrawItem& shade =
                Add(ItemKind::kFill, scroll, inside, band(kShadeStep * i, kShadeStep, length));
            shade.color = Tint(Color3B(0, 0, 0), Color3B::White(), v.opacity, alpha);
        }
        // The strip nearest the edge is the tip, 2.2 units long, and they grow to 22 at the tenth,
        // so the arrow points outwards. Coming after the shade, it is drawn over it.
        for (int k = 0; k < kArrowDepth; ++k) {
            const float span =
                kArrowBase * static_cast<float>(k + 1) / static_cast<float>(kArrowDepth);
            DrawItem& strip = Add(ItemKind::kFill, scroll, inside,
                                  band(kArrowInset + static_cast<float>(k), 1.0f, span));
            strip.color = arrowColor;
        }
    }
}

// Adds the background, then at most one text item that carries text or placeholder, composition
// and caret together, so that whoever paints it can place them relative to each other.
void DisplayListBuilder::EmitEditBox(const EditBox* box, const Visit& v) {
    const Size& size = box->GetContentSize();
    const Rect bounds(0, 0, size.width, size.height);
    AddPicture(box, v, box->GetBackgroundPicture(), bounds, true, box->GetCapInsets());

    const bool editing = m_pEditing != nullptr && m_pEditing->box == box;
    const bool password = box->GetInputFlag() == EditBox::InputFlag::kPassword;
    const bool multiLine = box->GetInputMode() == EditBox::InputMode::kAny;
    std::string_view composition;
    if (editing && !m_pEditing->composition.empty()) {
        // Masks are stored in the list's deque because appending to it does not move the strings
        // already there. In a vector, growth could move a short string's characters and break the
        // views taken earlier.
        composition =
            password
                ? std::string_view(m_pOut->ownedTexts.emplace_back(Mask(m_pEditing->composition)))
                : std::string_view(m_pEditing->composition);
    }
    std::string_view shown = box->GetText();
    if (password && !shown.empty()) {
        shown = m_pOut->ownedTexts.emplace_back(box->GetDisplayedText());
    }
    // A composition counts as content: the placeholder gives way as soon as the input method has
    // something to show, even while the box's text is still empty.
    const bool placeholder = shown.empty() && composition.empty();
    // An empty box without a placeholder still gets its item while being edited, because the item
    // carries the caret.
    if (placeholder && !editing && box->GetPlaceHolder().empty()) {
        return;
    }

    // The text stays inside the box, whatever its length.
    Visit inside = v;
    inside.clip = v.clip.Intersect(v.world.ApplyToRect(bounds));
    if (inside.clip.IsEmpty()) {
        return;
    }
    // Lowering the area's height lowers its top edge, as y points up: a box 100 high has its first
    // line start at 94. Single-line text is centred and needs the full height.
    const float top = multiLine ? kEditPadding : 0.0f;
    // The limits at zero keep a box narrower than its two paddings, 12 units, from getting a
    // negative width.
    DrawItem& item = Add(ItemKind::kText, box, inside,
                         Rect(kEditPadding, 0, std::max(0.0f, size.width - 2 * kEditPadding),
                              std::max(0.0f, size.height - top)));
    if (placeholder) {
        item.text = box->GetPlaceHolder();
        // Falls back twice: from the placeholder's font to the box's font, and from there to the
        // default in FontOr.
        item.font = FontOr(box->GetPlaceholderFontName().empty() ? box->GetFontName()
                                                                 : box->GetPlaceholderFontName());
        item.fontSize = box->GetPlaceholderFontSize();
        item.color = Tint(box->GetPlaceholderFontColor(), box->GetColor(), v.opacity);
        item.caretAtStart = true;
    } else {
        item.text = shown;
        item.font = FontOr(box->GetFontName());
        item.fontSize = box->GetFontSize();
        item.color = Tint(box->GetFontColor(), box->GetColor(), v.opacity);
    }
    item.hAlign = TextHAlignment::kLeft;
    item.vAlign = multiLine ? TextVAlignment::kTop : TextVAlignment::kCenter;
    item.wrapWidth = multiLine ? item.local.size.width : 0.0f;
    item.keepEndVisible = editing;
    item.composition = composition;
    item.caret = editing && m_pEditing->caretVisible;
    // The caret takes the colour of typed text even while the placeholder is shown in its own
    // colour.
    item.caretColor = Tint(box->GetFontColor(), box->GetColor(), v.opacity);
}

}  // namespace kavro::engine::render
