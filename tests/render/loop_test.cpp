// The frame loop with the Director: bounded headless runs, screenshots, and a desktop-style
// application run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/surface.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/image_view.h"
#include "render_test_env.h"

namespace kavro::engine::render::test {
namespace {

std::string TempPng(const std::string& name) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return (std::filesystem::temp_directory_path() /
            (std::string("kavro_render_") + info->name() + "_" + name + ".png"))
        .string();
}

class LoopTest : public RenderTest {};

TEST_F(LoopTest, HeadlessRunStepsTheDirectorAndSavesTheLastFrame) {
    AddImage(m_pScene, "Textures/Img_White.png", 0, 0, 360, 640);
    int steps = 0;
    float elapsed = 0.0f;
    m_pScene->Schedule(
        [&](float dt) {
            ++steps;
            elapsed += dt;
        },
        "count");
    const std::string path = TempPng("loop");
    std::filesystem::remove(path);
    LoopOptions loop;
    loop.maxFrames = 3;
    loop.screenshotPath = path;
    EXPECT_EQ(m_pRenderer->Run(loop), 0);
    EXPECT_EQ(steps, 3);
    EXPECT_GE(elapsed, 0.0f);
    EXPECT_EQ(m_pRenderer->GetStats().frames, 3u);

    std::string error;
    const std::optional<RgbaImage> png = LoadPicture(path, &error);
    ASSERT_TRUE(png.has_value()) << error;
    EXPECT_EQ(png->width, 720);
    EXPECT_EQ(png->height, 1280);
    EXPECT_EQ(png->AtFromBottom(100, 100), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(png->AtFromBottom(500, 100), (Rgba{0, 0, 0, 255}));
    std::filesystem::remove(path);
}

// The loop sleeps while nothing goes on; the renderer keeps it awake for what needs frames: a
// run of a given number of frames, and the caret of the box being edited, which changes
// every half second. The sleeps are recorded by the loop's idle-wait hook and skipped.
TEST_F(LoopTest, ABoundedRunNeverSleepsAndABlinkingCaretShortensTheSleep) {
    Director& director = Director::Instance();
    std::vector<double> sleeps;
    const auto record = [&sleeps](std::chrono::steady_clock::time_point deadline) {
        sleeps.push_back(
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count());
    };
    director.SetLoopMode(Director::LoopMode::kIdle);
    director.SetIdleWait(record);
    LoopOptions loop;
    loop.maxFrames = 5;
    EXPECT_EQ(m_pRenderer->Run(loop), 0);
    EXPECT_TRUE(sleeps.empty()) << "a bounded run slept " << sleeps.size() << " times";

    // An open keyboard: the loop sleeps no longer than until the caret's next change.
    Open(720, 1280);
    struct Delegate : EditBoxDelegate {
        void editBoxReturn(EditBox*) override {}
    } delegate;
    EditBox* box = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
    box->SetDelegate(&delegate);
    m_pScene->AddChild(box);
    box->OpenKeyboard();
    director.SetLoopMode(Director::LoopMode::kIdle);
    director.SetIdleWait(record);
    sleeps.clear();
    int frames = 0;
    director.SetFrameCallback([&] {
        m_pRenderer->Frame();
        m_fNow += 0.4;  // the caret's clock moves on 0.4 s a frame
        if (++frames >= 4) {
            director.End();
        }
    });
    director.MainLoop();
    ASSERT_GE(sleeps.size(), 2u);
    for (size_t i = 0; i < sleeps.size(); ++i) {
        // After frame i + 1 the caret is 0.4 i s into its blinking: the next change is due in
        // what is left of the current half second.
        const double due = 0.5 - std::fmod(0.4 * static_cast<double>(i), 0.5);
        EXPECT_LE(sleeps[i], std::min(due, Director::kMaxIdleWait) + 1e-3)
            << "sleep " << i << " outlasts the caret's phase";
    }
    EXPECT_LE(sleeps[1], 0.1 + 1e-3);
    director.SetIdleWait(nullptr);
}

TEST_F(LoopTest, UnwritableScreenshotFailsTheRun) {
    LoopOptions loop;
    loop.maxFrames = 1;
    loop.screenshotPath = "/nonexistent-dir/shot.png";
    EXPECT_EQ(m_pRenderer->Run(loop), 1);
}

// An application as the console's: it finds the renderer's surface and sets the design
// resolution, then runs its scene.
struct DesktopApp : Application {
    bool applicationDidFinishLaunching() override {
        Surface* surface = Director::Instance().GetSurface();
        if (surface == nullptr) {
            return false;
        }
        surfaceName = surface->GetName();
        surface->SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
        Scene* scene = Scene::Create();
        ImageView* bg = ImageView::Create("Textures/Img_White.png");
        bg->SetAnchorPoint(Vec2(0, 0));
        bg->SetContentSize(Size(720, 1280));
        bg->SetColor(Color3B(25, 25, 25));
        scene->AddChild(bg);
        Director::Instance().RunWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    std::string surfaceName;
};

TEST_F(LoopTest, RunApplicationLaunchesOnTheRenderersSurface) {
    Close();  // RunApplication opens its own renderer
    Director::Instance().Reset();
    DesktopApp app;
    RendererOptions options;
    options.headless = true;
    options.windowWidth = 360;
    options.windowHeight = 640;
    LoopOptions loop;
    loop.maxFrames = 2;
    loop.screenshotPath = TempPng("app");
    EXPECT_EQ(RunApplication(app, options, loop), 0);
    EXPECT_EQ(app.surfaceName, "KAVRO_MOBILE_V3");
    std::string error;
    const std::optional<RgbaImage> png = LoadPicture(loop.screenshotPath, &error);
    ASSERT_TRUE(png.has_value()) << error;
    EXPECT_EQ(png->width, 720);
    EXPECT_TRUE(Near(png->AtFromBottom(360, 640), Rgba{25, 25, 25, 255}));
    std::filesystem::remove(loop.screenshotPath);
}

TEST(RendererSession, OnlyOneRendererAtATime) {
    RendererOptions options;
    options.headless = true;
    std::string error;
    std::unique_ptr<SceneRenderer> first = SceneRenderer::Create(options, &error);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(SceneRenderer::Create(options, &error), nullptr);
    EXPECT_FALSE(error.empty());
    first.reset();
    EXPECT_NE(SceneRenderer::Create(options, &error), nullptr) << error;
    Director::Instance().Reset();
}

}  // namespace
}  // namespace kavro::engine::render::test
