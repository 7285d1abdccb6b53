/*
 * Builds widgets from the JSON objects of a layout. BuildNode looks the kind up in a table,
 * creates the widget, has the kind's own properties read before the common ones, and then does the
 * same for each child. Values pass through a PropertyReader, which accepts an absent key, refuses
 * a wrong type and records the keys it was asked for, so that leftovers can be reported as
 * unknown. The first failure puts a message in the shared context and ends the whole build.
 */
#include "engine/layout/layout_widgets.h"

#include <cmath>
#include <limits>
#include <map>

#include "engine/file_utils.h"
#include "engine/node.h"
#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/list_view.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"

namespace kavro::engine::layout_detail {

using nlohmann::json;

// ---- PropertyReader --------------------------------------------------------------------

bool PropertyReader::Fail(const std::string& problem) {
    // The first message wins, as it is the closest to the cause. The result is false in every
    // case, so a caller can report and leave in one statement.
    if (m_ctx.error.empty()) {
        m_ctx.error = m_ctx.file + ": " + m_strWhere + ": " + problem;
    }
    return false;
}

// Marks the key as used even when it is absent or turns out to have the wrong type; NoUnknownKeys
// relies on this record. The pointer leads into m_object and is null for an absent key.
const json* PropertyReader::Get(const char* key) {
    m_used.insert(key);
    auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
}

// Does not mark the key as used: one that is only tested here is still reported as unknown, so it
// has to be read as well.
bool PropertyReader::Has(const char* key) {
    return m_object.contains(key);
}

// For values whose shape the caller checks itself, such as lists. The key counts as used from here
// on.
const json* PropertyReader::Raw(const char* key) {
    return Get(key);
}

// An absent key is a success that leaves out alone, so whatever the caller put there serves as the
// default. The other typed readers keep the same rule.
bool PropertyReader::String(const char* key, std::string& out) {
    const json* v = Get(key);
    if (v == nullptr) {
        return true;
    }
    if (!v->is_string()) {
        return Fail(std::string("property \"") + key + "\" must be a text");
    }
    out = v->get<std::string>();
    return true;
}

// An empty name means no picture: it succeeds and leaves out unchanged, just like an absent key.
// Any other name must be among the resources, so a missing picture shows up at load time and not
// when it is drawn.
bool PropertyReader::Picture(const char* key, std::string& out) {
    std::string value;
    if (!String(key, value)) {
        return false;
    }
    if (value.empty()) {
        return true;
    }
    if (!FileUtils::IsResourceFile(value)) {
        return Fail(std::string("picture \"") + value + "\" of property \"" + key +
                    "\" is not among the resources");
    }
    out = value;
    return true;
}

bool PropertyReader::Bool(const char* key, bool& out) {
    const json* v = Get(key);
    if (v == nullptr) {
        return true;
    }
    if (!v->is_boolean()) {
        return Fail(std::string("property \"") + key + "\" must be true or false");
    }
    out = v->get<bool>();
    return true;
}

bool PropertyReader::Int(const char* key, int& out) {
    const json* v = Get(key);
    if (v == nullptr) {
        return true;
    }
    // A whole number written as 5.0 is refused too, since JSON parsing keeps it as a fraction.
    if (!v->is_number_integer()) {
        return Fail(std::string("property \"") + key + "\" must be a whole number");
    }
    // Goes through 64 bits so that a value like 3000000000 is reported as out of range and not cut
    // down to some other int.
    const auto value = v->get<int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return Fail(std::string("property \"") + key + "\" is out of range");
    }
    out = static_cast<int>(value);
    return true;
}

namespace {
bool ToFloat(const json& v, float& out) {
    if (!v.is_number()) {
        return false;
    }
    const double d = v.get<double>();
    // The limit is tested on the double, before precision is lost. Up to 1e7 a float still tells
    // neighbouring whole numbers apart, as it holds them exactly up to 16777216.
    if (!std::isfinite(d) || std::fabs(d) > 1e7) {
        return false;
    }
    out = static_cast<float>(d);
    return true;
}
}  // namespace

bool PropertyReader::Float(const char* key, float& out) {
    const json* v = Get(key);
    if (v == nullptr) {
        return true;
    }
    if (!ToFloat(*v, out)) {
        return Fail(std::string("property \"") + key + "\" must be a number");
    }
    return true;
}

bool PropertyReader::FloatPair(const char* key, float& first, float& second) {
    const json* v = Get(key);
    if (v == nullptr) {
        return true;
    }
    // Both numbers go into locals first, so [1, "x"] fails without having changed first.
    float a = 0, b = 0;
    if (!v->is_array() || v->size() != 2 || !ToFloat((*v)[0], a) || !ToFloat((*v)[1], b)) {
        return Fail(std::string("property \"") + key + "\" must be a pair of numbers [a, b]");
    }
    first = a;
    second = b;
    return true;
}

bool PropertyReader::Color(const char* key, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t* a) {
    const json* v = Get(key);
    if (v == nullptr) {
        return true;
    }
    // Without a place for alpha the list must have exactly three parts; with one, three or four.
    const size_t allowed = a != nullptr ? 4 : 3;
    bool good = v->is_array() && (v->size() == 3 || v->size() == allowed);
    // The 255 at the end is the alpha of a three-part colour: [10, 20, 30] comes out opaque,
    // whatever *a held before.
    int parts[4] = {0, 0, 0, 255};
    // good has to stay in the condition: it keeps a value that is no list from being indexed, and
    // a list longer than four from running past parts.
    for (size_t i = 0; good && i < v->size(); ++i) {
        const json& p = (*v)[i];
        good = p.is_number_integer() && p.get<int64_t>() >= 0 && p.get<int64_t>() <= 255;
        if (good) {
            parts[i] = static_cast<int>(p.get<int64_t>());
        }
    }
    if (!good) {
        return Fail(std::string("property \"") + key + "\" must be [r, g, b" +
                    (a != nullptr ? "(, a)" : "") + "] with values 0 to 255");
    }
    r = static_cast<uint8_t>(parts[0]);
    g = static_cast<uint8_t>(parts[1]);
    b = static_cast<uint8_t>(parts[2]);
    if (a != nullptr) {
        *a = static_cast<uint8_t>(parts[3]);
    }
    return true;
}

bool PropertyReader::Insets4(const char* key, float& l, float& t, float& r, float& b) {
    const json* v = Get(key);
    if (v == nullptr) {
        return true;
    }
    float p[4] = {0, 0, 0, 0};
    bool good = v->is_array() && v->size() == 4;
    // As in Color, good stops the loop before a value of the wrong shape is indexed. [4, 4, 4, -1]
    // fails at its last number, and the four outputs keep their old values.
    for (size_t i = 0; good && i < 4; ++i) {
        good = ToFloat((*v)[i], p[i]) && p[i] >= 0;
    }
    if (!good) {
        return Fail(std::string("property \"") + key +
                    "\" must be [left, top, right, bottom], none negative");
    }
    l = p[0];
    t = p[1];
    r = p[2];
    b = p[3];
    return true;
}

// Call it after every property has been asked for; a key read later would be reported as unknown.
// The object is sorted by key, so of several unknown keys the alphabetically first is named.
bool PropertyReader::NoUnknownKeys() {
    for (auto it = m_object.begin(); it != m_object.end(); ++it) {
        if (m_used.count(it.key()) == 0) {
            return Fail("unknown property \"" + it.key() + "\"");
        }
    }
    return true;
}

// ---- widget builders -------------------------------------------------------------------

namespace {

// Turns a text into one of the values of a map. The map also supplies the list of expected names
// for the error message, so the two cannot drift apart.
template <typename E>
bool EnumProperty(PropertyReader& in, const char* key, const std::map<std::string, E>& values,
                  E& out) {
    std::string text;
    if (!in.String(key, text)) {
        return false;
    }
    // Tells an absent key, which keeps the default in out, from an empty text, which goes on to
    // the lookup and is refused unless the map has an empty name.
    if (!in.Has(key)) {
        return true;
    }
    auto it = values.find(text);
    if (it == values.end()) {
        std::string allowed;
        for (const auto& [name, value] : values) {
            allowed += (allowed.empty() ? "\"" : ", \"") + name + "\"";
        }
        return in.Fail(std::string("property \"") + key + "\" is \"" + text + "\"; expected " +
                       allowed);
    }
    out = it->second;
    return true;
}

// Starts from the node's current values, so a property the file leaves out is written back
// unchanged. All values are read and checked before the first setter runs.
bool ReadNodeProperties(PropertyReader& in, Node& node) {
    std::string name = node.GetName();
    int tag = node.GetTag();
    int z = node.GetLocalZOrder();
    float globalZ = node.GetGlobalZOrder();
    bool visible = node.IsVisible();
    Vec2 position = node.GetPosition();
    Size size = node.GetContentSize();
    Vec2 anchor = node.GetAnchorPoint();
    Vec2 skew(node.GetRotationSkewX(), node.GetRotationSkewY());
    Color3B color = node.GetColor();
    int opacity = node.GetOpacity();
    // Has is needed because the value alone cannot show whether it came from the file. Without
    // "size" in the layout, SetContentSize is not called here at all.
    const bool hasSize = in.Has("size");
    const bool ok = in.String("name", name) && in.Int("tag", tag) && in.Int("z", z) &&
                    in.Float("globalZ", globalZ) && in.Bool("visible", visible) &&
                    in.FloatPair("position", position.x, position.y) &&
                    in.FloatPair("size", size.width, size.height) &&
                    in.FloatPair("anchor", anchor.x, anchor.y) &&
                    in.FloatPair("rotationSkew", skew.x, skew.y) &&
                    in.Color("color", color.r, color.g, color.b, nullptr) &&
                    in.Int("opacity", opacity);
    if (!ok) {
        return false;
    }
    if (size.width < 0 || size.height < 0) {
        return in.Fail("property \"size\" must not be negative");
    }
    // Opacity is read as an int so that this check sees the real number; cast straight to uint8_t,
    // 256 would turn into 0.
    if (opacity < 0 || opacity > 255) {
        return in.Fail("property \"opacity\" must be 0 to 255");
    }
    node.SetName(name);
    node.SetTag(tag);
    node.SetLocalZOrder(z);
    node.SetGlobalZOrder(globalZ);
    node.SetVisible(visible);
    node.SetPosition(position);
    if (hasSize) {
        node.SetContentSize(size);
    }
    node.SetAnchorPoint(anchor);
    node.SetRotationSkewX(skew.x);
    node.SetRotationSkewY(skew.y);
    node.SetColor(color);
    node.SetOpacity(static_cast<uint8_t>(opacity));
    return true;
}

// Reads the switches that every kind except the plain node accepts. ReadAs runs it ahead of the
// kind's own reader.
bool ReadWidgetProperties(PropertyReader& in, Widget& widget) {
    bool touch = widget.IsTouchEnabled();
    bool swallow = widget.IsSwallowTouches();
    bool enabled = widget.IsEnabled();
    if (!in.Bool("touchEnabled", touch) || !in.Bool("swallowTouches", swallow) ||
        !in.Bool("enabled", enabled)) {
        return false;
    }
    widget.SetTouchEnabled(touch);
    widget.SetSwallowTouches(swallow);
    widget.SetEnabled(enabled);
    return true;
}

// The insets are accepted without "scale9" as well; they are then passed on while the switch keeps
// its default.
bool ReadScale9(PropertyReader& in, bool& scale9, Insets& insets) {
    return in.Bool("scale9", scale9) &&
           in.Insets4("capInsets", insets.left, insets.top, insets.right, insets.bottom);
}

// Also reads the panel part of scroll views and list views, so a property added here becomes valid
// for these kinds too.
bool ReadPanel(PropertyReader& in, Panel& panel) {
    Color3B color;
    uint8_t alpha = 255;
    std::string picture;
    bool scale9 = panel.IsBackgroundImageScale9Enabled();
    Insets insets = panel.GetBackgroundImageCapInsets();
    bool clipping = panel.IsClippingEnabled();
    // The background colour is applied only if the file gives one. The alpha of 255 above is never
    // used alone: Color fills it in together with the other three parts.
    const bool hasColor = in.Has("backgroundColor");
    if (!in.Color("backgroundColor", color.r, color.g, color.b, &alpha) ||
        !in.Picture("backgroundImage", picture) || !ReadScale9(in, scale9, insets) ||
        !in.Bool("clipping", clipping)) {
        return false;
    }
    if (hasColor) {
        panel.SetBackgroundColor(color, alpha);
    }
    panel.SetBackgroundImage(picture);
    panel.SetBackgroundImageScale9Enabled(scale9);
    panel.SetBackgroundImageCapInsets(insets);
    panel.SetClippingEnabled(clipping);
    return true;
}

// Reads in layers: the panel part is read and applied first, then the scrolling part. If the
// second fails, the view is left half set, but BuildNode then gives up the whole tree.
bool ReadScrollView(PropertyReader& in, ScrollView& view) {
    static const std::map<std::string, ScrollView::Direction> kDirections = {
        {"none", ScrollView::Direction::kNone},
        {"vertical", ScrollView::Direction::kVertical},
        {"horizontal", ScrollView::Direction::kHorizontal},
        {"both", ScrollView::Direction::kBoth}};
    ScrollView::Direction direction = view.GetDirection();
    Size inner = view.GetInnerContainerSize();
    bool scrollBar = view.IsScrollBarEnabled();
    if (!ReadPanel(in, view) || !EnumProperty(in, "direction", kDirections, direction) ||
        !in.FloatPair("innerSize", inner.width, inner.height) || !in.Bool("scrollBar", scrollBar)) {
        return false;
    }
    view.SetDirection(direction);
    view.SetInnerContainerSize(inner);
    view.SetScrollBarEnabled(scrollBar);
    return true;
}

// Adds one property on top of the scroll view, which in turn includes the panel, so a list view
// accepts the keys of all three.
bool ReadListView(PropertyReader& in, ListView& list) {
    float margin = list.GetItemsMargin();
    if (!ReadScrollView(in, list) || !in.Float("itemsMargin", margin)) {
        return false;
    }
    list.SetItemsMargin(margin);
    return true;
}

bool ReadButton(PropertyReader& in, Button& button) {
    // The title font begins with the widget's own name, while pictures and title begin empty.
    // Those that the file leaves out are handed to the button as empty texts.
    std::string normal, pressed, disabled, title, font = button.GetTitleFontName();
    float fontSize = button.GetTitleFontSize();
    Color3B color = button.GetTitleColor();
    bool scale9 = false;
    Insets insets;
    if (!in.Picture("normal", normal) || !in.Picture("pressed", pressed) ||
        !in.Picture("disabled", disabled) || !ReadScale9(in, scale9, insets) ||
        !in.String("title", title) || !in.String("titleFont", font) ||
        !in.Float("titleFontSize", fontSize) ||
        !in.Color("titleColor", color.r, color.g, color.b, nullptr)) {
        return false;
    }
    // An empty font name skips the lookup. Unlike an empty picture name it does replace the
    // default, because String stores whatever text the file gives.
    if (!font.empty() && !FileUtils::IsResourceFile(font)) {
        return in.Fail("font \"" + font + "\" is not among the resources");
    }
    button.LoadTextures(normal, pressed, disabled);
    button.SetScale9Enabled(scale9);
    button.SetCapInsets(insets);
    button.SetTitleText(title);
    button.SetTitleFontName(font);
    button.SetTitleFontSize(fontSize);
    button.SetTitleColor(color);
    return true;
}

bool ReadText(PropertyReader& in, Text& text) {
    static const std::map<std::string, TextHAlignment> kH = {{"left", TextHAlignment::kLeft},
                                                             {"center", TextHAlignment::kCenter},
                                                             {"right", TextHAlignment::kRight}};
    static const std::map<std::string, TextVAlignment> kV = {{"top", TextVAlignment::kTop},
                                                             {"center", TextVAlignment::kCenter},
                                                             {"bottom", TextVAlignment::kBottom}};
    std::string value, font = text.GetFontName();
    float fontSize = text.GetFontSize();
    Color3B color = text.GetTextColor();
    TextHAlignment h = text.GetHorizontalAlignment();
    TextVAlignment v = text.GetVerticalAlignment();
    if (!in.String("text", value) || !in.String("font", font) || !in.Float("fontSize", fontSize) ||
        !in.Color("textColor", color.r, color.g, color.b, nullptr) ||
        !EnumProperty(in, "hAlign", kH, h) || !EnumProperty(in, "vAlign", kV, v)) {
        return false;
    }
    // The checks on values stand between reading and setting, so a text that fails here still has
    // its old font, size and content.
    if (!font.empty() && !FileUtils::IsResourceFile(font)) {
        return in.Fail("font \"" + font + "\" is not among the resources");
    }
    // Zero is refused as well. The check covers the value that will be set, whether it came from
    // the file or from the widget.
    if (fontSize <= 0) {
        return in.Fail("property \"fontSize\" must be above 0");
    }
    text.SetFontName(font);
    text.SetFontSize(fontSize);
    text.SetText(value);
    text.SetTextColor(color);
    text.SetHorizontalAlignment(h);
    text.SetVerticalAlignment(v);
    return true;
}

bool ReadImage(PropertyReader& in, ImageView& image) {
    std::string picture;
    // The default is fixed here and not taken from the widget, so scale9 is off unless the layout
    // asks for it.
    bool scale9 = false;
    Insets insets;
    if (!in.Picture("picture", picture) || !ReadScale9(in, scale9, insets)) {
        return false;
    }
    image.LoadTexture(picture);
    image.SetScale9Enabled(scale9);
    image.SetCapInsets(insets);
    return true;
}

bool ReadCheckBox(PropertyReader& in, CheckBox& box) {
    std::string background, cross;
    bool selected = false;
    if (!in.Picture("background", background) || !in.Picture("cross", cross) ||
        !in.Bool("selected", selected)) {
        return false;
    }
    // Both pictures go in with one call; one that the layout leaves out is an empty name.
    box.LoadTextures(background, cross);
    box.SetSelected(selected);
    return true;
}

bool ReadSlider(PropertyReader& in, Slider& slider) {
    std::string bar, progress, ball;
    // A slider takes whole percents only: 12.5 is refused here, while the progress bar reads its
    // percent as a float and accepts it.
    int percent = 0;
    if (!in.Picture("bar", bar) || !in.Picture("progressBar", progress) ||
        !in.Picture("ball", ball) || !in.Int("percent", percent)) {
        return false;
    }
    slider.LoadBarTexture(bar);
    slider.LoadProgressBarTexture(progress);
    slider.LoadSlidBallTexture(ball);
    slider.SetPercent(percent);
    return true;
}

bool ReadProgressBar(PropertyReader& in, ProgressBar& bar) {
    static const std::map<std::string, ProgressBar::Direction> kDirections = {
        {"left", ProgressBar::Direction::kLeft}, {"right", ProgressBar::Direction::kRight}};
    std::string picture;
    float percent = 0;
    ProgressBar::Direction direction = bar.GetDirection();
    bool scale9 = false;
    Insets insets;
    if (!in.Picture("picture", picture) || !in.Float("percent", percent) ||
        !EnumProperty(in, "direction", kDirections, direction) || !ReadScale9(in, scale9, insets)) {
        return false;
    }
    bar.LoadTexture(picture);
    bar.SetPercent(percent);
    bar.SetDirection(direction);
    bar.SetScale9Enabled(scale9);
    bar.SetCapInsets(insets);
    return true;
}

// What a widget kind is made of and how its own properties are read. Kind-specific properties
// come before the common ones (BuildNode): a scroll view's inner size must be set before its own
// size can grow it.
struct CKind {
    const char* name;
    Node* (*create)();
    // nullptr: a plain node, which has only the common node properties.
    bool (*read)(PropertyReader& in, Node& node);
};

// Gives a typed reader the signature that CKind::read needs. Read is a template argument, so each
// kind gets an ordinary function whose address can stand in the table. The cast is unchecked: the
// node must really be a W, which holds as long as the table entry creates the same type.
template <typename W, bool (*Read)(PropertyReader&, W&)>
bool ReadAs(PropertyReader& in, Node& node) {
    auto& widget = static_cast<W&>(node);
    return ReadWidgetProperties(in, widget) && Read(in, widget);
}

// Gives all factories the return type Node*. The wrapper is needed because a pointer to a function
// returning a derived pointer does not convert to Node* (*)().
template <typename W>
Node* CreateAs() {
    return W::Create();
}

// Each entry must name the same type in its create and its read. The plain node has no reader, so
// "touchEnabled" on a "node" is reported as an unknown property.
constexpr CKind kKinds[] = {
    {"node", &CreateAs<Node>, nullptr},
    {"panel", &CreateAs<Panel>, &ReadAs<Panel, ReadPanel>},
    {"button", &CreateAs<Button>, &ReadAs<Button, ReadButton>},
    {"text", &CreateAs<Text>, &ReadAs<Text, ReadText>},
    {"image", &CreateAs<ImageView>, &ReadAs<ImageView, ReadImage>},
    {"checkbox", &CreateAs<CheckBox>, &ReadAs<CheckBox, ReadCheckBox>},
    {"slider", &CreateAs<Slider>, &ReadAs<Slider, ReadSlider>},
    {"progressbar", &CreateAs<ProgressBar>, &ReadAs<ProgressBar, ReadProgressBar>},
    {"scrollview", &CreateAs<ScrollView>, &ReadAs<ScrollView, ReadScrollView>},
    {"listview", &CreateAs<ListView>, &ReadAs<ListView, ReadListView>},
};

// The match is exact, so "Button" is not found. The result points into the static table and is
// never to be deleted.
const CKind* FindKind(const std::string& kind) {
    for (const CKind& entry : kKinds) {
        if (kind == entry.name) {
            return &entry;
        }
    }
    return nullptr;
}

}  // namespace

// Prefers a name that is not empty, then the tag, then the place among the siblings: {"name":
// "ok", "tag": 7} gives "ok", {"tag": 7} gives "#7", and a third child with neither gives "[2]".
// It runs before the widget has been checked, so it has to cope with values of any type.
std::string PathSegment(const json& spec, size_t index) {
    if (spec.is_object()) {
        auto name = spec.find("name");
        if (name != spec.end() && name->is_string() && !name->get<std::string>().empty()) {
            return name->get<std::string>();
        }
        auto tag = spec.find("tag");
        if (tag != spec.end() && tag->is_number_integer()) {
            return "#" + std::to_string(tag->get<int64_t>());
        }
    }
    return "[" + std::to_string(index) + "]";
}

// A null result means the whole tree is given up, with the reason in ctx.error. The parent is
// created and read completely before its children are looked at.
Node* BuildNode(const json& spec, const std::string& path, int depth, BuildContext& ctx) {
    const std::string where = "widget \"" + path + "\"";
    if (!spec.is_object()) {
        ctx.error = ctx.file + ": " + where + ": a widget must be a JSON object";
        return nullptr;
    }
    // Bounds the recursion, and with it the use of the stack, for deeply nested files. The root
    // has depth 0, so a widget at depth kMaxDepth itself still passes.
    if (depth > kMaxDepth) {
        ctx.error = ctx.file + ": " + where + ": widgets nested deeper than " +
                    std::to_string(kMaxDepth) + " levels";
        return nullptr;
    }
    PropertyReader in(spec, where, ctx);
    std::string kind;
    if (!in.String("kind", kind)) {
        return nullptr;
    }
    if (kind.empty()) {
        in.Fail("property \"kind\" is missing");
        return nullptr;
    }
    const CKind* entry = FindKind(kind);
    Node* node = entry != nullptr ? entry->create() : nullptr;
    if (node == nullptr) {
        in.Fail("unknown widget kind \"" + kind + "\"");
        return nullptr;
    }
    // Both steps share one reader, so the keys used by either are known when leftovers are looked
    // for. A kind without a reader goes straight to the common properties.
    if ((entry->read != nullptr && !entry->read(in, *node)) || !ReadNodeProperties(in, *node)) {
        return nullptr;
    }
    const json* children = in.Raw("children");
    if (children != nullptr && !children->is_array()) {
        in.Fail("property \"children\" must be a list of widgets");
        return nullptr;
    }
    // Has to follow the reading of "children", which would otherwise count as unknown. Standing
    // before the loop, it reports a mistake in the parent ahead of any in the children.
    if (!in.NoUnknownKeys()) {
        return nullptr;
    }
    if (children != nullptr) {
        for (size_t i = 0; i < children->size(); ++i) {
            const json& childSpec = (*children)[i];
            // The path grows by one segment per level, as in "panel/list/#7", so a message leads
            // straight to the widget.
            Node* child =
                BuildNode(childSpec, path + "/" + PathSegment(childSpec, i), depth + 1, ctx);
            // The child has already stored its message, so nothing is added here. The siblings
            // after it are not built.
            if (child == nullptr) {
                return nullptr;
            }
            // A child is added only once its own subtree is complete, and in the order of the
            // list.
            node->AddChild(child);
        }
    }
    return node;
}

}  // namespace kavro::engine::layout_detail
