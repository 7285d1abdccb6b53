// The shipped login layout drawn as the console composes it: dark background, the layout, the
// four login edit boxes made by code. The PNG is left in the build folder for a look.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/layout/layout_loader.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "engine/widgets/text.h"
#include "render_test_env.h"

namespace kavro::engine::render::test {
namespace {

struct LoginDelegate : EditBoxDelegate {
    void editBoxReturn(EditBox*) override {}
};

class LoginLayoutTest : public RenderTest {
  protected:
    // The ASSERTs here only leave this method, not the calling test. A missing layout therefore
    // leaves m_pPanel null, and the test has to check it again before going on.
    void Compose() {
        ImageView* bg = ImageView::Create("Textures/Img_White.png");
        bg->SetScale9Enabled(true);
        bg->SetAnchorPoint(Vec2(0, 0));
        bg->SetContentSize(Size(720, 1280));
        // The colour multiplies the white picture, so 255 becomes 25 in each channel. This is the
        // value the test later expects at (20, 20).
        bg->SetColor(Color3B(25, 25, 25));
        m_pScene->AddChild(bg, 0, 0);
        LayoutNodeResult login = LayoutLoader::CreateNode("csd/LoginScene.csb");
        ASSERT_TRUE(login.ok()) << login.error;
        m_pScene->AddChild(login.root);
        m_pPanel = login.root->GetChildByTag(0);
        ASSERT_NE(m_pPanel, nullptr);
        // Lower-left corners in the panel's coordinates, since each box is anchored at (0, 0).
        // Rows are 86 apart (830, 744, 658, 572), which leaves 6 units between boxes 80 high.
        const Vec2 at[] = {{260, 830}, {250, 744}, {250, 658}, {250, 572}};
        const char* placeholders[] = {"ID를 입력하세요.", "서비스 ID를 입력하세요.",
                                      "상담원명을 입력하세요.", "비밀번호를 입력하세요."};
        for (int i = 0; i < 4; ++i) {
            EditBox* box = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
            box->SetFontName("Fonts/System_Medium.ttf");
            box->SetFontSize(28);
            box->SetFontColor(Color3B::White());
            box->SetPlaceHolder(placeholders[i]);
            box->SetPlaceholderFontColor(Color3B::Gray());
            box->SetMaxLength(10);
            box->SetDelegate(&m_delegate);
            box->SetAnchorPoint(Vec2(0, 0));
            box->SetPosition(at[i]);
            box->SetInputMode(i == 1 ? EditBox::InputMode::kNumeric
                                     : EditBox::InputMode::kSingleLine);
            if (i == 3) {
                box->SetInputFlag(EditBox::InputFlag::kPassword);
            }
            // The tags run from 50 to 53 in the order of the arrays, and the test finds the boxes
            // by them.
            m_pPanel->AddChild(box, 0, 50 + i);
        }
        // Only the first and last boxes get text, both within the limit of 10 characters. Boxes 51
        // and 52 stay empty so that their placeholders are drawn.
        static_cast<EditBox*>(m_pPanel->GetChildByTag(50))->SetText("agent01");
        static_cast<EditBox*>(m_pPanel->GetChildByTag(53))->SetText("secret");
    }
    LoginDelegate m_delegate;
    Node* m_pPanel = nullptr;
};

TEST_F(LoginLayoutTest, RendersALoginScreen) {
    Compose();
    ASSERT_NE(m_pPanel, nullptr);
    Frame();
    const RgbaImage frame = Capture();
    std::string error;
    ASSERT_TRUE(SavePng(frame, KAVRO_TEST_OUTPUT_DIR "/LoginScene.png", &error)) << error;

    // Not blank: the background, the buttons' border and fill, text, grey placeholders...
    std::set<uint32_t> colours;
    // Every second pixel in both directions is enough for counting colours. Each is packed into 24
    // bits without alpha, so (25, 25, 25) becomes 0x191919.
    for (int y = 0; y < frame.height; y += 2) {
        for (int x = 0; x < frame.width; x += 2) {
            const Rgba p = frame.At(x, y);
            colours.insert(p.r << 16 | p.g << 8 | p.b);
        }
    }
    EXPECT_GT(colours.size(), 20u);
    EXPECT_TRUE(Near(frame.AtFromBottom(20, 20), Rgba{25, 25, 25, 255}));

    // The login button (tag 100) shows its picture's fill away from the title.
    Node* login = m_pPanel->GetChildByTag(100);
    ASSERT_NE(login, nullptr);
    // The sample lies 10 units in from the button's lower-left corner, clear of the centred title.
    // It is compared with another spot of the picture, so both must lie in the plain fill.
    const Rect box = login->GetBoundingBoxWorld();
    EXPECT_TRUE(Near(frame.AtFromBottom(static_cast<int>(box.GetMinX()) + 10,
                                        static_cast<int>(box.GetMinY()) + 10),
                     PicturePixel("Textures/Img_Button_N.png", 8, 8)));

    // Title, captions and box texts are drawn where their widgets are.
    auto hasInk = [&frame](const Rect& r, auto isInk) {
        // Scans the box up to but not including its right and top edges, and stops at the first
        // match. An empty box gives false. World units serve directly as pixels, which needs a
        // capture at design size.
        for (int y = static_cast<int>(r.GetMinY()); y < static_cast<int>(r.GetMaxY()); ++y) {
            for (int x = static_cast<int>(r.GetMinX()); x < static_cast<int>(r.GetMaxX()); ++x) {
                if (isInk(frame.AtFromBottom(x, y))) {
                    return true;
                }
            }
        }
        return false;
    };
    const auto white = [](const Rgba& p) { return p.r > 200 && p.g > 200 && p.b > 200; };
    // Accepts nearly neutral pixels with red from 91 to 199. The background at 25 is too dark and
    // full white too bright, so neither counts as a hint.
    const auto grey = [](const Rgba& p) {
        return p.r > 90 && p.r < 200 && std::abs(p.r - p.g) < 8 && std::abs(p.g - p.b) < 8;
    };
    Node* title = m_pPanel->GetChildByName("Txt_Title");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(hasInk(title->GetBoundingBoxWorld(), white));
    EXPECT_TRUE(hasInk(m_pPanel->GetChildByTag(50)->GetBoundingBoxWorld(), white));  // agent01
    EXPECT_TRUE(hasInk(m_pPanel->GetChildByTag(51)->GetBoundingBoxWorld(), grey));   // hint
    EXPECT_TRUE(hasInk(m_pPanel->GetChildByTag(53)->GetBoundingBoxWorld(), white));  // ●●●
}

}  // namespace
}  // namespace kavro::engine::render::test
