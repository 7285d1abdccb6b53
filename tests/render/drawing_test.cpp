// What the headless renderer draws, read back pixel by pixel at the design resolution.
#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "engine/render/scene_renderer.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/progress_bar.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/text.h"
#include "render_test_env.h"

namespace kavro::engine::render::test {
namespace {

const Rgba kBlack{0, 0, 0, 255};
const Rgba kWhite{255, 255, 255, 255};

class DrawingTest : public RenderTest {};

TEST_F(DrawingTest, DesignCoordinatesRunUpFromTheBottomLeft) {
    ImageView* image = AddImage(m_pScene, "Textures/Img_White.png", 0, 0, 100, 50);
    image->SetAnchorPoint(Vec2(0.5f, 0.5f));
    image->SetPosition(360, 100);  // centre at (360, 100): box (310, 75)-(410, 125)
    const RgbaImage frame = Capture();
    ASSERT_EQ(frame.width, 720);
    ASSERT_EQ(frame.height, 1280);
    EXPECT_EQ(frame.AtFromBottom(360, 100), kWhite);
    EXPECT_EQ(frame.AtFromBottom(312, 77), kWhite);
    EXPECT_EQ(frame.AtFromBottom(408, 123), kWhite);
    EXPECT_EQ(frame.AtFromBottom(305, 100), kBlack);
    EXPECT_EQ(frame.AtFromBottom(360, 130), kBlack);
    // Row 1279 of the picture is design y 0: the box is near the bottom of the PNG.
    EXPECT_EQ(frame.At(360, 1279 - 100), kWhite);
    EXPECT_EQ(frame.At(360, 100), kBlack);
}

TEST_F(DrawingTest, ColourOpacityAndVisibility) {
    ImageView* tinted = AddImage(m_pScene, "Textures/Img_White.png", 0, 0, 50, 50);
    tinted->SetColor(Color3B(25, 25, 25));
    ImageView* half = AddImage(m_pScene, "Textures/Img_White.png", 100, 0, 50, 50);
    half->SetOpacity(128);
    ImageView* hidden = AddImage(m_pScene, "Textures/Img_White.png", 200, 0, 50, 50);
    hidden->SetVisible(false);
    const RgbaImage frame = Capture();
    EXPECT_TRUE(Near(frame.AtFromBottom(25, 25), Rgba{25, 25, 25, 255}))
        << Describe(frame.AtFromBottom(25, 25));
    EXPECT_TRUE(Near(frame.AtFromBottom(125, 25), Rgba{128, 128, 128, 255}))
        << Describe(frame.AtFromBottom(125, 25));
    EXPECT_EQ(frame.AtFromBottom(225, 25), kBlack);
}

TEST_F(DrawingTest, SemiTransparentPicturesBlendOverWhatIsBelow) {
    ImageView* below = AddImage(m_pScene, "Textures/Img_White.png", 0, 0, 200, 200);
    below->SetColor(Color3B(255, 0, 0));
    AddImage(m_pScene, "Textures/Img_Border_White_F.png", 0, 0, 200, 200);
    const Rgba fill = PicturePixel("Textures/Img_Border_White_F.png", 8, 8);
    ASSERT_GT(fill.a, 0);
    ASSERT_LT(fill.a, 255);
    // White at the picture's alpha over red: red stays full, green and blue rise to alpha.
    const Rgba p = Capture().AtFromBottom(100, 100);
    EXPECT_TRUE(Near(p, Rgba{255, fill.a, fill.a, 255}, 3)) << Describe(p);
}

TEST_F(DrawingTest, RotationSkewTurnsThePicture) {
    // 200 x 20 turned a quarter: it stands 20 wide and 200 tall about its centre.
    ImageView* bar = AddImage(m_pScene, "Textures/Img_Button_N.png", 0, 0, 200, 20);
    bar->SetAnchorPoint(Vec2(0.5f, 0.5f));
    bar->SetPosition(360, 640);
    bar->SetRotationSkewX(90);
    bar->SetRotationSkewY(90);
    const RgbaImage frame = Capture();
    const Rgba black{0, 0, 0, 255};
    EXPECT_NE(frame.AtFromBottom(360, 720), black);
    EXPECT_NE(frame.AtFromBottom(360, 560), black);
    EXPECT_EQ(frame.AtFromBottom(440, 640), black);
    EXPECT_EQ(frame.AtFromBottom(280, 640), black);
}

TEST_F(DrawingTest, NineSliceKeepsTheBorderThinWhereStretchingWouldWidenIt) {
    const Rgba border = PicturePixel("Textures/Img_Button_N.png", 0, 0);
    const Rgba fill = PicturePixel("Textures/Img_Button_N.png", 8, 8);
    ASSERT_FALSE(Near(border, fill));
    ImageView* sliced = AddImage(m_pScene, "Textures/Img_Button_N.png", 0, 100, 600, 96);
    sliced->SetScale9Enabled(true);
    sliced->SetCapInsets(Insets{4, 4, 4, 4});
    AddImage(m_pScene, "Textures/Img_Button_N.png", 0, 300, 600, 96);  // plain stretch
    const RgbaImage frame = Capture();
    // 10 units in: the fill when sliced (the border stays 2 units), the border when stretched
    // (it grew to 600 / 16 * 2 = 75 units).
    EXPECT_TRUE(Near(frame.AtFromBottom(10, 148), fill)) << Describe(frame.AtFromBottom(10, 148));
    EXPECT_TRUE(Near(frame.AtFromBottom(0, 148), border));
    EXPECT_TRUE(Near(frame.AtFromBottom(10, 348), border)) << Describe(frame.AtFromBottom(10, 348));
}

// A 9-slice picture that names no cap insets (the list rows made by code) is cut into thirds:
// its 2-unit border stays 2 units at every edge and corner, and everything inside is the plain
// fill, with no blend of border into fill where the slices meet.
TEST_F(DrawingTest, NineSliceWithoutCapInsetsKeepsBorderAndCornersAsDrawn) {
    const Rgba border = PicturePixel("Textures/Img_Gray_Light.png", 0, 0);
    const Rgba fill = PicturePixel("Textures/Img_Gray_Light.png", 8, 8);
    ASSERT_FALSE(Near(border, fill));
    ImageView* row = AddImage(m_pScene, "Textures/Img_Gray_Light.png", 10, 100, 700, 60);
    row->SetScale9Enabled(true);
    const RgbaImage frame = Capture();
    int wrong = 0;
    std::string first;
    for (int y = 100; y < 160; ++y) {
        for (int x = 10; x < 710; ++x) {
            const bool edge = x < 12 || x >= 708 || y < 102 || y >= 158;
            const Rgba p = frame.AtFromBottom(x, y);
            if (!Near(p, edge ? border : fill)) {
                if (wrong++ == 0) {
                    first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + Describe(p);
                }
            }
        }
    }
    EXPECT_EQ(wrong, 0) << "first wrong pixel " << first;
}

TEST_F(DrawingTest, KoreanLabelIsDrawnInItsArea) {
    Text* label = Text::Create("상담원명 홍길동", "Fonts/System_Medium.ttf", 40);
    label->SetAnchorPoint(Vec2(0, 0));
    label->SetPosition(100, 600);
    label->SetTextColor(Color3B(255, 255, 0));
    m_pScene->AddChild(label);
    // Measured with the real font: a wide, one-line label.
    const Size size = label->GetContentSize();
    EXPECT_GT(size.width, 200.0f);
    EXPECT_GT(size.height, 30.0f);
    EXPECT_LT(size.height, 80.0f);

    const RgbaImage frame = Capture();
    int lit = 0;
    for (int y = 600; y < 600 + static_cast<int>(size.height); ++y) {
        for (int x = 100; x < 100 + static_cast<int>(size.width); ++x) {
            const Rgba p = frame.AtFromBottom(x, y);
            if (p.r > 128 && p.g > 128 && p.b < 64) {
                ++lit;
            }
        }
    }
    EXPECT_GT(lit, 200) << "glyph pixels in the label's area";
    // Nothing yellow outside it.
    for (int x = 0; x < 720; x += 3) {
        EXPECT_EQ(frame.AtFromBottom(x, 590), kBlack) << x;
    }
}

// Server texts reach labels as the bytes the server sent; bytes that are not UTF-8 (a stray
// byte, a cut character at the end of a wrapped line or of the text) are drawn as whatever the
// font shows for them, next to the valid characters, and never read past the text.
TEST_F(DrawingTest, TextThatIsNotUtf8IsDrawnWithoutFailing) {
    const std::string broken = "\xff\xfe고객 \xea\xb0 \x80홍길동 \xc3(\xed\xa0\x80 끝\xea\xb0";
    Text* wrapped = Text::Create(broken, "Fonts/System_Medium.ttf", 40);
    wrapped->SetAnchorPoint(Vec2(0, 0));
    wrapped->SetPosition(100, 600);
    wrapped->SetTextAreaSize(Size(150, 300));  // forces line breaks inside the broken runs
    wrapped->SetTextColor(Color3B(255, 255, 0));
    m_pScene->AddChild(wrapped);
    Text* line = Text::Create(broken, "Fonts/System_Medium.ttf", 30);
    line->SetAnchorPoint(Vec2(0, 0));
    line->SetPosition(100, 200);
    m_pScene->AddChild(line);
    EXPECT_GT(line->GetContentSize().width, 100.0f);

    const RgbaImage frame = Capture();
    int lit = 0;
    for (int y = 600; y < 900; ++y) {
        for (int x = 100; x < 250; ++x) {
            const Rgba p = frame.AtFromBottom(x, y);
            if (p.r > 128 && p.g > 128 && p.b < 64) {
                ++lit;
            }
        }
    }
    EXPECT_GT(lit, 200) << "the valid characters are drawn";
}

TEST_F(DrawingTest, ScrollViewClipsItsContentToItsRectangle) {
    ScrollView* scroll = ScrollView::Create();
    scroll->SetAnchorPoint(Vec2(0, 0));
    scroll->SetPosition(100, 100);
    scroll->SetContentSize(Size(200, 200));
    scroll->SetInnerContainerSize(Size(200, 600));
    scroll->SetScrollBarEnabled(false);
    m_pScene->AddChild(scroll);
    // A child much larger than the view, reaching out on every side.
    AddImage(scroll, "Textures/Img_White.png", -100, -100, 500, 900);
    RgbaImage frame = Capture();
    EXPECT_EQ(frame.AtFromBottom(150, 150), kWhite);
    EXPECT_EQ(frame.AtFromBottom(299, 299), kWhite);
    EXPECT_EQ(frame.AtFromBottom(95, 150), kBlack);
    EXPECT_EQ(frame.AtFromBottom(305, 150), kBlack);
    EXPECT_EQ(frame.AtFromBottom(150, 95), kBlack);
    EXPECT_EQ(frame.AtFromBottom(150, 305), kBlack);

    // Scrolled, the clip stays where the view is.
    scroll->JumpToBottom();
    frame = Capture();
    EXPECT_EQ(frame.AtFromBottom(150, 150), kWhite);
    EXPECT_EQ(frame.AtFromBottom(150, 305), kBlack);
}

TEST_F(DrawingTest, HigherGlobalZDrawsOverLaterSiblings) {
    ImageView* first = AddImage(m_pScene, "Textures/Img_White.png", 0, 0, 100, 100);
    first->SetGlobalZOrder(1);
    ImageView* second = AddImage(m_pScene, "Textures/Img_White.png", 0, 0, 100, 100);
    second->SetColor(Color3B(255, 0, 0));
    EXPECT_EQ(Capture().AtFromBottom(50, 50), kWhite);
    first->SetGlobalZOrder(0);
    EXPECT_EQ(Capture().AtFromBottom(50, 50), (Rgba{255, 0, 0, 255}));
}

TEST_F(DrawingTest, ButtonShowsPressedAndDisabledPictures) {
    Button* button = Button::Create("Textures/Img_Button_N.png", "Textures/Img_Button_P.png",
                                    "Textures/Img_Button_D.png");
    button->SetAnchorPoint(Vec2(0, 0));
    button->SetPosition(100, 100);
    button->SetContentSize(Size(200, 100));
    button->SetScale9Enabled(true);
    button->SetCapInsets(Insets{4, 4, 4, 4});
    button->SetTitleText("로그인");
    m_pScene->AddChild(button);
    const Vec2 corner(110, 110);  // inside, away from the centred title
    EXPECT_TRUE(
        Near(Capture().AtFromBottom(110, 110), PicturePixel("Textures/Img_Button_N.png", 8, 8)));
    // The title is drawn in the middle.
    std::set<uint32_t> colours;
    const RgbaImage frame = Capture();
    for (int x = 150; x < 250; ++x) {
        const Rgba p = frame.AtFromBottom(x, 150);
        colours.insert(p.r << 16 | p.g << 8 | p.b);
    }
    EXPECT_GT(colours.size(), 3u);

    PushMouse(SDL_MOUSEBUTTONDOWN, Vec2(200, 150));
    m_pRenderer->ProcessEvents();
    EXPECT_TRUE(
        Near(Capture().AtFromBottom(110, 110), PicturePixel("Textures/Img_Button_P.png", 8, 8)));
    PushMouse(SDL_MOUSEBUTTONUP, Vec2(200, 150));
    m_pRenderer->ProcessEvents();
    button->SetEnabled(false);
    EXPECT_TRUE(Near(Capture().AtFromBottom(corner.x, corner.y),
                     PicturePixel("Textures/Img_Button_D.png", 8, 8)));
}

TEST_F(DrawingTest, ProgressBarFillsItsPercent) {
    ProgressBar* bar = ProgressBar::Create("Textures/Img_White.png", 50);
    bar->SetAnchorPoint(Vec2(0, 0));
    bar->SetPosition(100, 100);
    bar->SetContentSize(Size(400, 20));
    m_pScene->AddChild(bar);
    RgbaImage frame = Capture();
    EXPECT_EQ(frame.AtFromBottom(290, 110), kWhite);
    EXPECT_EQ(frame.AtFromBottom(310, 110), kBlack);
    bar->SetPercent(100);
    frame = Capture();
    EXPECT_EQ(frame.AtFromBottom(490, 110), kWhite);
}

TEST_F(DrawingTest, FocusedEditBoxBlinksItsCaret) {
    struct Delegate : EditBoxDelegate {
        void editBoxReturn(EditBox*) override {}
    } delegate;
    EditBox* box = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
    box->SetAnchorPoint(Vec2(0, 0));
    box->SetPosition(100, 500);
    box->SetDelegate(&delegate);
    box->SetFontColor(Color3B(255, 255, 255));
    box->SetInputMode(EditBox::InputMode::kSingleLine);
    m_pScene->AddChild(box);
    // The caret stands at the start of an empty box, 6 units in, centred in its height.
    auto caretLit = [this] {
        const RgbaImage frame = Capture();
        int lit = 0;
        for (int x = 104; x < 110; ++x) {
            lit += frame.AtFromBottom(x, 540).r > 200 ? 1 : 0;
        }
        return lit > 0;
    };
    EXPECT_FALSE(caretLit());
    box->OpenKeyboard();
    EXPECT_TRUE(caretLit());
    m_fNow += 0.6;
    EXPECT_FALSE(caretLit());
    m_fNow += 0.5;
    EXPECT_TRUE(caretLit());
    box->CloseKeyboard(EditBox::EndAction::kUnknown);
    EXPECT_FALSE(caretLit());
}

TEST_F(DrawingTest, NonsenseGeometryDrawsNothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    AddImage(m_pScene, "Textures/Img_White.png", nan, 0, 100, 100);
    AddImage(m_pScene, "Textures/Img_White.png", 1e30f, 0, 100, 100);
    AddImage(m_pScene, "Textures/Img_White.png", 0, 0, inf, 100);
    ImageView* skewed = AddImage(m_pScene, "Textures/Img_Button_N.png", 0, nan, 100, 100);
    skewed->SetRotationSkewX(30);
    ImageView* sliced = AddImage(m_pScene, "Textures/Img_Button_N.png", 0, 0, 100, 100);
    sliced->SetScale9Enabled(true);
    sliced->SetCapInsets(Insets{nan, 4, inf, 4});
    sliced->SetVisible(false);
    Capture();
    sliced->SetVisible(true);
    const RgbaImage frame = Capture();
    // Only the sliced picture with its nonsense caps (taken as none) shows, stretched.
    EXPECT_TRUE(Near(frame.AtFromBottom(50, 50), PicturePixel("Textures/Img_Button_N.png", 8, 8)));
    EXPECT_EQ(frame.AtFromBottom(300, 300), kBlack);
}

TEST_F(DrawingTest, LetterboxBarsAreBlackBesideTheDesignArea) {
    Open(1000, 1000);  // square: the 9:16 design area is 562.5 wide, centred
    AddImage(m_pScene, "Textures/Img_White.png", 0, 0, 720, 1280);
    std::optional<RgbaImage> window = m_pRenderer->CaptureWindow();
    ASSERT_TRUE(window.has_value());
    ASSERT_EQ(window->width, 1000);
    ASSERT_EQ(window->height, 1000);
    EXPECT_EQ(window->At(500, 500), kWhite);
    EXPECT_EQ(window->At(225, 10), kWhite);
    EXPECT_EQ(window->At(775, 990), kWhite);
    for (int y = 0; y < 1000; y += 50) {
        EXPECT_EQ(window->At(5, y), kBlack) << y;
        EXPECT_EQ(window->At(210, y), kBlack) << y;
        EXPECT_EQ(window->At(790, y), kBlack) << y;
        EXPECT_EQ(window->At(995, y), kBlack) << y;
    }
    // The screenshot is still the design-resolution picture.
    const RgbaImage frame = Capture();
    EXPECT_EQ(frame.width, 720);
    EXPECT_EQ(frame.height, 1280);
}

}  // namespace
}  // namespace kavro::engine::render::test
