// The application frame: launch, background and foreground events, the surface's letterbox
// mapping, and the scene callbacks the Director delivers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/surface.h"
#include "engine/widgets/button.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

using ApplicationTest = EngineTest;

// Writes scene callbacks into a log it does not own. The pointer must be set before the scene runs
// and stay valid until onExit, because neither callback checks it.
struct RecordingScene : Scene {
    std::vector<std::string>* log = nullptr;
    void onEnterTransitionDidFinish() override {
        Scene::onEnterTransitionDidFinish();
        log->push_back("entered");
    }
    void onExit() override {
        Scene::onExit();
        log->push_back("exit");
    }
};

// Records the order of the application hooks. Its scene writes to the same log, so the application
// has to outlive that scene's exit.
struct TestApp : Application {
    std::vector<std::string> log;
    void initGLContextAttrs() override {
        log.push_back("attrs");
        SurfaceAttributes a;
        a.depth = 24;
        a.stencil = 8;
        Surface::SetAttributes(a);
    }
    bool applicationDidFinishLaunching() override {
        log.push_back("launched");
        // 1080 / 720 and 1920 / 1280 are both 1.5, so the design area fills this surface without
        // bars.
        Surface* surface = Surface::Create("KAVRO_MOBILE_V3", Size(1080, 1920));
        surface->SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
        Director::Instance().SetSurface(surface);
        Director::Instance().SetAnimationInterval(1.0 / 60);
        auto* scene = new RecordingScene();
        scene->log = &log;
        // The scene is not in the autorelease pool yet, so a failed init is cleaned up with a
        // plain delete; after Autorelease that would free it twice.
        if (!scene->init()) {
            delete scene;
            return false;
        }
        scene->Autorelease();
        Director::Instance().RunWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override {
        log.push_back("background");
        Director::Instance().StopAnimation();
    }
    void applicationWillEnterForeground() override {
        log.push_back("foreground");
        Director::Instance().StartAnimation();
    }
};

TEST_F(ApplicationTest, LaunchSetsUpTheSurfaceAndRunsTheFirstScene) {
    // The fixture has already installed a surface and a scene; they go first so that the launch
    // starts from an empty Director.
    Director::Instance().Reset();
    TestApp app;
    EXPECT_EQ(Application::GetInstance(), &app);
    ASSERT_TRUE(app.Launch());
    // The scene has entered by the time Launch returns, without a Step.
    EXPECT_EQ(app.log, (std::vector<std::string>{"attrs", "launched", "entered"}));
    EXPECT_EQ(Director::Instance().GetVisibleSize(), Size(720, 1280));
    ASSERT_NE(Director::Instance().GetRunningScene(), nullptr);
    EXPECT_EQ(Director::Instance().GetRunningScene()->GetContentSize(), Size(720, 1280));
    // Reset here, while app still exists: the scene's onExit writes to app.log, and by the time of
    // TearDown that log would be destroyed.
    Director::Instance().Reset();
    EXPECT_EQ(app.log.back(), "exit");
}

TEST_F(ApplicationTest, BackgroundCancelsTouchesAndStopsTheAnimation) {
    // This application is not launched; it only receives the two events, and the button sits in
    // the fixture's scene.
    TestApp app;
    Button* button = Button::Create();
    button->SetAnchorPoint(Vec2(0, 0));
    button->SetContentSize(Size(100, 100));
    m_pScene->AddChild(button);
    std::vector<Widget::TouchEventType> events;
    button->SetTouchEventListener([&](Ref*, Widget::TouchEventType t) { events.push_back(t); });
    // The touch is left down on purpose, so that going to the background has something to cancel.
    Director::Instance().DispatchTouch(TouchPhase::kBegan, 0, Vec2(10, 10));
    app.EnterBackground();
    EXPECT_FALSE(Director::Instance().IsAnimating());
    EXPECT_EQ(events, (std::vector<Widget::TouchEventType>{Widget::TouchEventType::kBegan,
                                                           Widget::TouchEventType::kCanceled}));
    app.EnterForeground();
    EXPECT_TRUE(Director::Instance().IsAnimating());
    EXPECT_EQ(app.log, (std::vector<std::string>{"background", "foreground"}));
}

TEST_F(ApplicationTest, ShowAllFitsTheWholeDesignAreaAndLetterboxesTheRest) {
    struct Case {
        Size frame;
        Rect viewport;
        float scale;
    };
    // The smaller of the two ratios is the scale. For 1080 x 2400 these are 1.5 and 1.875: at 1.5
    // the picture is 1920 high, and the remaining 480 is split into two bars of 240. For 1280 x
    // 1280 the scale is 1, which leaves 560 of width, 280 a side.
    const Case cases[] = {
        {Size(720, 1280), Rect(0, 0, 720, 1280), 1.0f},
        {Size(1080, 1920), Rect(0, 0, 1080, 1920), 1.5f},
        {Size(1080, 2400), Rect(0, 240, 1080, 1920), 1.5f},  // tall phone: bars above and below
        {Size(1280, 1280), Rect(280, 0, 720, 1280), 1.0f},   // wide window: bars at the sides
    };
    for (const Case& c : cases) {
        Surface surface("s", c.frame);
        surface.SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
        EXPECT_EQ(surface.GetViewport(), c.viewport);
        EXPECT_FLOAT_EQ(surface.GetScale(), c.scale);
    }
    // Frame pixels (top-left origin) to design coordinates (bottom-left origin).
    Surface tall("s", Size(1080, 2400));
    tall.SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
    // Frame y 2160 is 240 above the bottom edge, which is exactly the height of the lower bar, so
    // design y is 0. At frame y 240 the distance is 2160, and (2160 - 240) / 1.5 gives 1280.
    EXPECT_EQ(tall.ConvertFramePointToDesign(Vec2(0, 2400 - 240)), Vec2(0, 0));
    EXPECT_EQ(tall.ConvertFramePointToDesign(Vec2(1080, 240)), Vec2(720, 1280));
    // Points on a bar are not clamped: (1 - 240) / 1.5 is about -159.
    EXPECT_LT(tall.ConvertFramePointToDesign(Vec2(540, 2399)).y, 0.0f);  // on the bottom bar
}

}  // namespace
}  // namespace kavro::engine::test
