// What the display list holds for a tree, and which changes alter a frame's fingerprint.
// No SDL here: the list is built from the node tree alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/ref.h"
#include "engine/render/display_list.h"
#include "engine/render/frame_stamp.h"
#include "engine/scene.h"
#include "engine/surface.h"
#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/slider.h"
#include "engine/widgets/text.h"

namespace kavro::engine::render::test {
namespace {

// Each test builds a node tree under a fresh scene, turns it into a display list and checks the
// items' order, boxes, clips, colours and text, or compares the fingerprints computed from two
// builds. The tests share one scene, one builder, one list and one editing state through this
// fixture. Setup registers the surface and runs the scene before a test adds nodes; a test then
// changes the tree and builds again to see the effect. Every build writes into the same list, so
// results of an earlier build must be read before the next one.
class DisplayListTest : public ::testing::Test {
  protected:
    // The surface has the same 720 x 1280 size as the design resolution. The pool is drained only
    // once the director runs the scene, because the raw pointer kept here is used throughout the
    // test and needs the director to hold the scene by then.
    void SetUp() override {
        Director::Instance().Reset();
        FileUtils::SetResourceRoot(KAVRO_TEST_RESOURCES);
        Surface* surface = Surface::Create("test", Size(720, 1280));
        surface->SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
        Director::Instance().SetSurface(surface);
        m_pScene = Scene::Create();
        Director::Instance().RunWithScene(m_pScene);
        AutoreleasePool::Instance().Drain();
    }
    // After the reset and the drain the scene pointer must not be used; the next test gets its own
    // scene from setup.
    void TearDown() override {
        Director::Instance().Reset();
        AutoreleasePool::Instance().Drain();
    }
    // Hands out a reference to the one shared list, which the next call rebuilds in place. Item
    // references and pointers taken from it are therefore good only until then.
    const DisplayList& Build() {
        m_builder.Build(m_pScene, m_editing, m_list);
        return m_list;
    }
    // Builds first, so the fingerprint always describes the tree as it stands at the call, and any
    // list reference still held shows the new contents too.
    uint64_t Stamp() { return ComputeFrameStamp(Build()); }
    // With the anchor at (0, 0) the position is the lower left corner of the box, so tests can
    // state boxes directly. The size is set explicitly, which keeps the expected numbers
    // independent of the picture file. The parent holds the image afterwards, so the returned
    // pointer stays usable while the image remains in the tree.
    ImageView* Image(Node* parent, float x, float y, float w, float h) {
        ImageView* image = ImageView::Create("Textures/Img_White.png");
        image->SetAnchorPoint(Vec2(0, 0));
        image->SetPosition(x, y);
        image->SetContentSize(Size(w, h));
        parent->AddChild(image);
        return image;
    }

    Scene* m_pScene = nullptr;
    DisplayListBuilder m_builder{"Fonts/System_Medium.ttf"};
    // Left at its defaults, this means that no box is being edited; a test fills it in by hand
    // instead of going through keyboard focus.
    EditingState m_editing;
    DisplayList m_list;
};

struct NullDelegate : EditBoxDelegate {
    void editBoxReturn(EditBox*) override {}
};

TEST_F(DisplayListTest, HiddenSubtreesAndTransparentNodesDrawNothing) {
    Node* hidden = Node::Create();
    hidden->SetVisible(false);
    m_pScene->AddChild(hidden);
    Image(hidden, 0, 0, 10, 10);
    ImageView* faded = Image(m_pScene, 0, 0, 10, 10);
    faded->SetOpacity(0);
    // This child has full opacity of its own and must still vanish, since its parent's zero
    // cascades: a share of nothing is nothing.
    Image(faded, 0, 0, 5, 5);
    EXPECT_TRUE(Build().items.empty());
}

TEST_F(DisplayListTest, WorldPlacementFollowsAnchorsAndParents) {
    Node* parent = Node::Create();
    parent->SetPosition(100, 200);
    m_pScene->AddChild(parent);
    ImageView* image = Image(parent, 50, 60, 40, 20);
    // Replaces the corner anchor the helper set. The position stays the same, so the box moves
    // left and down by half its size: 100 + 50 - 20 = 130 and 200 + 60 - 10 = 250.
    image->SetAnchorPoint(Vec2(0.5f, 0.5f));
    const DisplayList& list = Build();
    ASSERT_EQ(list.items.size(), 1u);
    const DrawItem& item = list.items[0];
    // The anchor (centre) sits at (150, 260): the box runs from (130, 250) to (170, 270).
    EXPECT_EQ(item.world.ApplyToRect(item.local), Rect(130, 250, 40, 20));
}

TEST_F(DisplayListTest, NegativeLocalZDrawsBeforeTheParentAndSiblingsSortByZ) {
    ImageView* parent = Image(m_pScene, 0, 0, 100, 100);
    parent->SetTag(1);
    // Added before its sibling with the lower z, so plain insertion order would give the wrong
    // sequence.
    ImageView* high = Image(parent, 0, 0, 10, 10);
    high->SetLocalZOrder(5);
    ImageView* low = Image(parent, 0, 0, 20, 20);
    low->SetLocalZOrder(1);
    ImageView* below = Image(parent, 0, 0, 30, 30);
    below->SetLocalZOrder(-1);
    const DisplayList& list = Build();
    ASSERT_EQ(list.items.size(), 4u);
    std::vector<float> widths;
    // The widths differ for each image and so serve as labels: 30 has z -1 and comes before its
    // parent of 100, then 20 with z 1 and 10 with z 5.
    for (const DrawItem& item : list.items) {
        widths.push_back(item.local.size.width);
    }
    EXPECT_EQ(widths, (std::vector<float>{30, 100, 20, 10}));
}

TEST_F(DisplayListTest, ClipsOfNestedClippingPanelsIntersect) {
    Panel* outer = Panel::Create();
    outer->SetAnchorPoint(Vec2(0, 0));
    outer->SetPosition(100, 100);
    outer->SetContentSize(Size(200, 200));
    outer->SetClippingEnabled(true);
    m_pScene->AddChild(outer);
    Panel* inner = Panel::Create();
    inner->SetAnchorPoint(Vec2(0, 0));
    inner->SetPosition(150, 150);
    inner->SetContentSize(Size(200, 200));
    inner->SetClippingEnabled(true);
    // The colour gives the inner panel an item of its own, which makes its clip visible in the
    // list. The outer panel has no background and adds no item, so two are expected: this fill and
    // the large image.
    inner->SetBackgroundColor(Color3B(1, 2, 3));
    outer->AddChild(inner);
    Image(inner, 0, 0, 500, 500);
    // A clipping panel placed entirely outside its clipping parent: nothing below it draws.
    Panel* away = Panel::Create();
    away->SetAnchorPoint(Vec2(0, 0));
    // In world units this panel starts at (1100, 1100), while the outer one ends at (300, 300), so
    // the two clips share no area.
    away->SetPosition(1000, 1000);
    away->SetContentSize(Size(10, 10));
    away->SetClippingEnabled(true);
    outer->AddChild(away);
    Image(away, 0, 0, 10, 10);

    const DisplayList& list = Build();
    ASSERT_EQ(list.items.size(), 2u);
    // The inner panel's own background is clipped by the outer panel only.
    EXPECT_EQ(list.items[0].kind, ItemKind::kFill);
    EXPECT_TRUE(list.items[0].clip.active);
    EXPECT_EQ(list.items[0].clip.rect, Rect(100, 100, 200, 200));
    // Its child by both: (250, 250) to (300, 300).
    EXPECT_EQ(list.items[1].clip.rect, Rect(250, 250, 50, 50));
}

TEST_F(DisplayListTest, OpacityCascadesAndColourTints) {
    ImageView* parent = Image(m_pScene, 0, 0, 10, 10);
    parent->SetOpacity(128);
    ImageView* child = Image(parent, 0, 0, 10, 10);
    child->SetOpacity(128);
    child->SetColor(Color3B(25, 25, 25));
    const DisplayList& list = Build();
    ASSERT_EQ(list.items.size(), 2u);
    EXPECT_EQ(list.items[0].color.a, 128);
    // The two opacities multiply: 128 * 128 / 255 is about 64.25, stored as 64. The red value
    // below stays 25, so opacity is carried in alpha alone and does not darken the tint.
    EXPECT_EQ(list.items[1].color.a, 64);
    EXPECT_EQ(list.items[1].color.r, 25);
}

TEST_F(DisplayListTest, EditBoxShowsPlaceholderMaskAndCaretOnlyWhenEditing) {
    NullDelegate delegate;
    EditBox* box = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
    box->SetDelegate(&delegate);
    box->SetPlaceHolder("비밀번호를 입력하세요.");
    box->SetInputFlag(EditBox::InputFlag::kPassword);
    m_pScene->AddChild(box);

    // Every call rebuilds the list, so the pointer it returns dies with the next call. That is why
    // the item is fetched again after the editing state changes.
    auto textItem = [this]() -> const DrawItem* {
        for (const DrawItem& item : Build().items) {
            if (item.kind == ItemKind::kText) {
                return &item;
            }
        }
        return nullptr;
    };
    const DrawItem* item = textItem();
    ASSERT_NE(item, nullptr);
    // The placeholder stays readable although the box is a password box; the mask applies to typed
    // text only.
    EXPECT_EQ(item->text, "비밀번호를 입력하세요.");
    EXPECT_FALSE(item->caret);

    // Three characters but five bytes in UTF-8, as the Korean syllable takes three. Masking by
    // bytes would give five dots instead of three.
    box->SetText("pw가");
    m_editing.box = box;
    m_editing.caretVisible = true;
    m_editing.composition = "ㅎ";
    item = textItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text, "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");  // three characters masked
    EXPECT_EQ(item->composition, "\xE2\x97\x8F");                   // the composition is masked too
    EXPECT_TRUE(item->caret);
    EXPECT_TRUE(item->keepEndVisible);
    // The text never leaves the box.
    EXPECT_TRUE(item->clip.active);
    EXPECT_EQ(item->clip.rect, box->GetBoundingBoxWorld());
}

TEST_F(DisplayListTest, SliderAndProgressBarDrawTheirShare) {
    Slider* slider = Slider::Create("Textures/Img_Slider_Bar.png", "Textures/Img_Slider_Ball.png");
    slider->LoadProgressBarTexture("Textures/Img_Slider_Progress.png");
    slider->SetAnchorPoint(Vec2(0, 0));
    slider->SetContentSize(Size(400, 20));
    slider->SetPercent(25);
    m_pScene->AddChild(slider);
    ProgressBar* bar = ProgressBar::Create("Textures/Img_Progress_Bar.png", 40);
    bar->SetAnchorPoint(Vec2(0, 0));
    bar->SetContentSize(Size(200, 10));
    bar->SetDirection(ProgressBar::Direction::kRight);
    m_pScene->AddChild(bar);
    const DisplayList& list = Build();
    // In drawing order these are the slider's bar, its progress part and its ball, then the
    // progress bar's single filled part.
    ASSERT_EQ(list.items.size(), 4u);
    EXPECT_EQ(list.items[1].local, Rect(0, 0, 100, 20));  // slider progress, a quarter
    EXPECT_FLOAT_EQ(list.items[1].u1, 0.25f);
    EXPECT_TRUE(list.items[2].naturalSize);  // the ball at the quarter mark
    EXPECT_EQ(list.items[2].local.origin, Vec2(100, 10));
    // 40 percent of 200 is 80 units, so filling from the right starts at 200 - 80 = 120. The
    // texture is cut at the same place, 120 / 200 = 0.6, so the picture is cropped and not
    // squeezed.
    EXPECT_EQ(list.items[3].local, Rect(120, 0, 80, 10));  // filled from the right
    EXPECT_FLOAT_EQ(list.items[3].u0, 0.6f);
}

// The scroll indicator shades every edge beyond which content lies along a direction the view
// scrolls in, whether or not its scroll bar is on; nothing when all is in view.
TEST_F(DisplayListTest, ScrollViewsShadeTheEdgesBeyondWhichContentLies) {
    ScrollView* scroll = ScrollView::Create();
    scroll->SetAnchorPoint(Vec2(0, 0));
    scroll->SetContentSize(Size(100, 100));
    // With the bar off, the bar itself adds no fills that could be mistaken for shade bands.
    scroll->SetScrollBarEnabled(false);
    m_pScene->AddChild(scroll);
    Image(scroll, 0, 0, 10, 10);
    // The edges that have a shade band: a fill as long as the edge, touching it.
    const auto shaded = [&] {
        std::string edges;
        for (const DrawItem& item : Build().items) {
            const Rect& r = item.local;
            if (item.kind != ItemKind::kFill) {
                continue;
            }
            // The search for the letter keeps each edge to one entry, however many fills make up
            // its band.
            if (r.size.height == 100 && r.GetMinX() == 0 && edges.find('L') == std::string::npos) {
                edges += 'L';
            } else if (r.size.height == 100 && r.GetMaxX() == 100 &&
                       edges.find('R') == std::string::npos) {
                edges += 'R';
            } else if (r.size.width == 100 && r.GetMinY() == 0 &&
                       edges.find('B') == std::string::npos) {
                edges += 'B';
            } else if (r.size.width == 100 && r.GetMaxY() == 100 &&
                       edges.find('T') == std::string::npos) {
                edges += 'T';
            }
        }
        // Sorting makes the result independent of the order in which the bands are drawn, so the
        // expected strings are alphabetical.
        std::sort(edges.begin(), edges.end());
        return edges;
    };
    scroll->SetDirection(ScrollView::Direction::kBoth);
    EXPECT_EQ(shaded(), "");  // everything in view
    // The content is now 200 units larger than the view on both axes. At the top left the rest
    // lies below and to the right; at the bottom right it lies above and to the left.
    scroll->SetInnerContainerSize(Size(300, 300));
    scroll->JumpToTopLeft();
    EXPECT_EQ(shaded(), "BR");
    scroll->JumpToBottom();
    scroll->JumpToRight();
    EXPECT_EQ(shaded(), "LT");
    // Only the vertical position changes, to the middle, so content lies both above and below
    // while the view is still at the far right.
    scroll->JumpToPercentVertical(50);
    EXPECT_EQ(shaded(), "BLT");
    scroll->SetDirection(ScrollView::Direction::kVertical);
    EXPECT_EQ(shaded(), "BT");  // the hidden columns cannot be scrolled to
    scroll->SetScrollIndicatorEnabled(false);
    EXPECT_EQ(shaded(), "");
}

// Every change of what is shown changes the fingerprint; rewriting what is already shown does
// not.
TEST_F(DisplayListTest, EveryVisibleChangeAltersTheStamp) {
    ImageView* image = Image(m_pScene, 10, 10, 50, 50);
    Text* label = Text::Create("상담원", "Fonts/System_Medium.ttf", 26);
    m_pScene->AddChild(label);
    Button* button = Button::Create("Textures/Img_Button_N.png", "Textures/Img_Button_P.png",
                                    "Textures/Img_Button_D.png");
    button->SetContentSize(Size(100, 50));
    button->SetTitleText("로그인");
    m_pScene->AddChild(button);
    CheckBox* check = CheckBox::Create("Textures/Img_Check_Off.png", "Textures/Img_Check_On.png");
    check->SetContentSize(Size(30, 30));
    m_pScene->AddChild(check);
    ScrollView* scroll = ScrollView::Create();
    scroll->SetContentSize(Size(100, 100));
    scroll->SetInnerContainerSize(Size(100, 400));
    scroll->SetScrollBarEnabled(false);
    m_pScene->AddChild(scroll);
    Image(scroll, 0, 0, 10, 10);

    // The entries run in this order on the same nodes, and their effects add up. One that needs a
    // node must come before the entry that removes it, and each must set a value different from
    // the one left by earlier entries, or the fingerprint would not change.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"position", [&] { image->SetPosition(11, 10); }},
        {"size", [&] { image->SetContentSize(Size(51, 50)); }},
        {"colour", [&] { image->SetColor(Color3B(1, 2, 3)); }},
        {"opacity", [&] { image->SetOpacity(200); }},
        {"skew", [&] { image->SetRotationSkewX(10); }},
        {"picture", [&] { image->LoadTexture("Textures/Img_Frame.png"); }},
        {"global z", [&] { image->SetGlobalZOrder(3); }},
        {"local z", [&] { image->SetLocalZOrder(7); }},
        {"text", [&] { label->SetText("상담원명"); }},
        {"font size", [&] { label->SetFontSize(30); }},
        {"text colour", [&] { label->SetTextColor(Color3B(255, 0, 0)); }},
        {"title", [&] { button->SetTitleText("종료"); }},
        {"enabled", [&] { button->SetEnabled(false); }},
        {"selected", [&] { check->SetSelected(true); }},
        {"scroll position", [&] { scroll->JumpToBottom(); }},
        {"hidden", [&] { label->SetVisible(false); }},
        {"removed", [&] { check->RemoveFromParent(); }},
        {"replaced by an equal-looking node with other text",
         [&] {
             // Node addresses may be reused; the stamp must not rely on them.
             label->RemoveFromParent();
             // Size 30 and the red below repeat what the earlier entries gave the old label,
             // leaving the text as the difference in those properties.
             Text* again = Text::Create("다른", "Fonts/System_Medium.ttf", 30);
             again->SetTextColor(Color3B(255, 0, 0));
             m_pScene->AddChild(again);
         }},
    };
    for (const auto& [what, change] : changes) {
        // Taken anew for each entry, so a change is compared only with the state just before it.
        const uint64_t before = Stamp();
        change();
        EXPECT_NE(Stamp(), before) << what;
        // Draining may free nodes the entry took out of the tree, so their pointers must not be
        // used in later entries.
        AutoreleasePool::Instance().Drain();
    }

    // Setting the position and title to their current values must leave the fingerprint alone; one
    // that counted setter calls would fail here.
    const uint64_t before = Stamp();
    image->SetPosition(image->GetPosition());
    button->SetTitleText(button->GetTitleText());
    EXPECT_EQ(Stamp(), before);
}

}  // namespace
}  // namespace kavro::engine::render::test
