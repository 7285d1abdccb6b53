// The renderer with a real window, on whatever display is there (the test command runs these
// under Xvfb; without a display they are skipped).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/ref.h"
#include "engine/render/scene_renderer.h"
#include "engine/scene.h"
#include "engine/widgets/button.h"
#include "engine/widgets/image_view.h"

namespace kavro::engine::render::test {
namespace {

// The design surface is 720 x 1280, so in a 600 x 600 window the height sets the scale: 600 / 1280
// = 0.46875. The picture is then 337.5 pixels wide, with a bar of about 131 on each side. A window
// manager may choose another size, so the checks below measure the captured image instead of
// assuming 600.
TEST(WindowMode, DrawsIntoAWindowLetterboxedAndTakesClicks) {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0') {
        GTEST_SKIP() << "no display";
    }
    Director::Instance().Reset();
    FileUtils::SetResourceRoot(KAVRO_TEST_RESOURCES);
    RendererOptions options;
    options.windowWidth = 600;
    options.windowHeight = 600;
    options.resizable = false;
    std::string error;
    std::unique_ptr<SceneRenderer> renderer = SceneRenderer::Create(options, &error);
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_FALSE(renderer->IsHeadless());
    EXPECT_STRNE(SDL_GetCurrentVideoDriver(), "dummy");

    Scene* scene = Scene::Create();
    Director::Instance().RunWithScene(scene);
    ImageView* bg = ImageView::Create("Textures/Img_White.png");
    bg->SetAnchorPoint(Vec2(0, 0));
    bg->SetContentSize(Size(720, 1280));
    scene->AddChild(bg);
    int taps = 0;
    Button* button = Button::Create("Textures/Img_Button_N.png");
    button->SetAnchorPoint(Vec2(0, 0));
    button->SetPosition(260, 590);
    button->SetContentSize(Size(200, 100));
    // Counting just kEnded makes one full click one tap, however many other touch events reach the
    // listener.
    button->SetTouchEventListener([&taps](Ref*, Widget::TouchEventType type) {
        taps += type == Widget::TouchEventType::kEnded ? 1 : 0;
    });
    scene->AddChild(button);

    // Let the window manager settle the window's size before looking at it.
    for (int i = 0; i < 10; ++i) {
        renderer->Frame();
        Director::Instance().Step(1.0f / 60.0f);
        SDL_Delay(10);
    }
    std::optional<RgbaImage> window = renderer->CaptureWindow();
    ASSERT_TRUE(window.has_value());
    const int w = window->width;
    const int h = window->height;
    ASSERT_GT(w, 0);
    // A square window: bars left and right, the white design area in the middle.
    EXPECT_EQ(window->At(2, h / 2), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(window->At(w - 3, h / 2), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(window->At(w / 2, 5), (Rgba{255, 255, 255, 255}));

    // The button covers x 260 to 460 and y 590 to 690, so this is its centre, and cutting the
    // coordinates to whole pixels below cannot move the click off it.
    const Vec2 at = renderer->DesignToWindow(Vec2(360, 640));
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = renderer->GetWindowId();
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = static_cast<int>(at.x);
    e.button.y = static_cast<int>(at.y);
    SDL_PushEvent(&e);
    // The release reuses the press's window, button and position. Both are queued before a single
    // Frame, which has to deliver them in order.
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    renderer->Frame();
    EXPECT_EQ(taps, 1);

    // The scene is let go and the pool drained while the renderer still exists, so nodes are
    // released before the renderer that drew them.
    Director::Instance().Reset();
    AutoreleasePool::Instance().Drain();
    renderer.reset();
}

}  // namespace
}  // namespace kavro::engine::render::test
