// The application lifecycle: launch and its surface, background and foreground, and the
// deferred screen actions replayed on the return.
#include <filesystem>

#include "app/app_lifecycle.h"
#include "engine/debug_log.h"
#include "engine/file_utils.h"
#include "engine/surface.h"
#include "engine/ui_thread_queue.h"
#include "engine/write_stats.h"
#include "foundation/session_globals.h"
#include "scene_fixture.h"
#include "tests/support/scene_probe.h"
#include "ui/deferred_actions.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;

// Starts from an empty director instead of SceneTest's ready scene, because launching has to
// create the surface and the scene itself. Each test begins and ends with the director reset and
// the resource root set to the test resources.
class LaunchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SetDebugToStderr(false);
        Director::Instance().Reset();
        ResetConsoleGlobals();
        FileUtils::SetResourceRoot(KAVRO_TEST_RESOURCES);
    }
    void TearDown() override {
        DestroyAppLifecycle();
        Director::Instance().Reset();
        // Set again here because one test points the root at an empty folder, which would break
        // the tests that run after it.
        FileUtils::SetResourceRoot(KAVRO_TEST_RESOURCES);
    }
};

TEST_F(LaunchTest, LaunchSetsUpTheSurfaceAndRunsTheMainScene) {
    AppLifecycle* app = CreateAppLifecycle();
    ASSERT_TRUE(app->Launch());
    EXPECT_EQ(Surface::GetAttributes(), (SurfaceAttributes{8, 8, 8, 8, 24, 8, 0}));
    Director& director = Director::Instance();
    // Asserted because the lines below dereference the surface.
    ASSERT_NE(director.GetSurface(), nullptr);
    EXPECT_EQ(director.GetSurface()->GetName(), "KAVRO_MOBILE_V3");
    EXPECT_EQ(director.GetSurface()->GetDesignResolutionSize(), Size(720, 1280));
    EXPECT_EQ(director.GetSurface()->GetResolutionPolicy(), ResolutionPolicy::kShowAll);
    EXPECT_DOUBLE_EQ(director.GetAnimationInterval(), 1.0 / 60.0);
    EXPECT_FALSE(director.IsDisplayStats());
    ASSERT_NE(g_pKavroMobile, nullptr);
    // The global pointer and the director must refer to the same scene object.
    EXPECT_EQ(director.GetRunningScene(), g_pKavroMobile);
    EXPECT_EQ(g_pKavroMobile->GetContentSize(), Size(720, 1280));
}

// A surface that is already set survives the launch with its own frame size, 1080x1920 here, but
// still receives the 720x1280 design resolution.
TEST_F(LaunchTest, AnExistingSurfaceIsKept) {
    Surface* surface = Surface::Create("desk", Size(1080, 1920));
    Director::Instance().SetSurface(surface);
    ASSERT_TRUE(CreateAppLifecycle()->Launch());
    EXPECT_EQ(Director::Instance().GetSurface(), surface);
    EXPECT_EQ(surface->GetDesignResolutionSize(), Size(720, 1280));
}

TEST_F(LaunchTest, ASecondInitialisationReplacesTheFirstInstance) {
    AppLifecycle* first = CreateAppLifecycle();
    EXPECT_EQ(Application::GetInstance(), first);
    // From here on the test leaves the first pointer alone, as the second instance has taken its
    // place.
    AppLifecycle* second = CreateAppLifecycle();
    EXPECT_EQ(Application::GetInstance(), second);
}

TEST_F(LaunchTest, LaunchFailsWithoutTheLayouts) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/kavro-ui-empty-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    FileUtils::SetResourceRoot(dir);
    EXPECT_FALSE(CreateAppLifecycle()->Launch());
    // A failed launch must not leave a half-built scene running; the reason is available from
    // StartupError.
    EXPECT_EQ(Director::Instance().GetRunningScene(), nullptr);
    EXPECT_NE(kavro_mobile::StartupError().find("csd/LoginScene.csb"), std::string::npos);
    std::filesystem::remove_all(dir);
}

// Calls the background and foreground callbacks directly on a lifecycle object of its own, while
// SceneTest supplies the running scene. Launch is not involved.
class BackgroundTest : public SceneTest {
  protected:
    void Leave() { m_app.applicationDidEnterBackground(); }
    void Return() { m_app.applicationWillEnterForeground(); }
    AppLifecycle m_app;
};

// Covers the plain round trip with nothing parked: the flag and the animation follow the
// callbacks, and the return writes to no widget and queues nothing.
TEST_F(BackgroundTest, BackgroundStopsDrawingAndTheForegroundRestartsIt) {
    Leave();
    EXPECT_TRUE(g_bBackground);
    EXPECT_FALSE(Director::Instance().IsAnimating());
    // With every slot empty the return only restarts the loop.
    ResetGlobalWriteCounts();
    Return();
    EXPECT_FALSE(g_bBackground);
    EXPECT_TRUE(Director::Instance().IsAnimating());
    EXPECT_EQ(GetGlobalWriteCounts().Total(), 0u);
    EXPECT_EQ(UiThreadQueue::Instance().Size(), 0u);
}

// Each slot holds one action. Replay follows a fixed order of slots, not the order of parking, and
// empties each slot as it goes.
TEST_F(BackgroundTest, ParkedActionsReplayInSlotOrderOnce) {
    std::vector<std::string> ran;
    Leave();
    // Parked in another order than they replay; a later park replaces the earlier one.
    ParkDeferred(g_pAddLobbyResultFunction, [&ran] { ran.push_back("lobby result"); });
    ParkDeferred(g_pScrollFunction, [&ran] { ran.push_back("scroll"); });
    ParkDeferred(g_pClearScreenFunction, [&ran] { ran.push_back("clear"); });
    ParkDeferred(g_pMessageBoxFunction, [&ran] { ran.push_back("old box"); });
    ParkDeferred(g_pMessageBoxFunction, [&ran] { ran.push_back("message box"); });
    ParkDeferred(g_pLoadingScreenFunction, [&ran] { ran.push_back("loading"); });
    ParkDeferred(g_pLastFunction, [&ran] { ran.push_back("last"); });
    Return();
    // "lobby result" was parked first but runs last, and "old box" is missing because the same
    // slot was filled again.
    EXPECT_EQ(ran, (std::vector<std::string>{"last", "loading", "message box", "clear", "scroll",
                                             "lobby result"}));
    for (const DeferredAction* slot :
         {&g_pLastFunction, &g_pLoadingScreenFunction, &g_pMessageBoxFunction,
          &g_pClearScreenFunction, &g_pScrollFunction, &g_pAddLobbyResultFunction}) {
        EXPECT_FALSE(HasDeferred(*slot));
    }
    // A second round trip must add nothing; a slot that was not emptied would push the count above
    // 6.
    Leave();
    Return();
    EXPECT_EQ(ran.size(), 6u);
}

TEST_F(BackgroundTest, OfTwoMessageBoxesParkedInTheBackgroundOnlyTheLaterShows) {
    Leave();
    m_pScene->CallbackMsg("9917");
    m_pScene->CallbackMsg("두 번째 메시지");
    // Runs a frame while in the background, to show that the box stays hidden even when the scene
    // is stepped.
    Step();
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    Return();
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), "두 번째 메시지");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, kavro_mobile::OK_CLOSE);
    // Another frame after the return, so that a late arrival of the first message would be
    // noticed.
    Step();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), "두 번째 메시지");
}

// Covers the gap between the flag changing and the replay. The newer message must empty the slot,
// otherwise the return would put the older text over it.
TEST_F(BackgroundTest, AMessageInTheForegroundDropsAnOlderParkedOne) {
    Leave();
    m_pScene->CallbackMsg("parked");
    // Changes just the flag, whereas Return() would also replay the parked message.
    SetBackground(false);  // back, but before the replay ran
    m_pScene->CallbackMsg("9917");
    EXPECT_FALSE(HasDeferred(g_pMessageBoxFunction));
    Step();
    // The code 9917 is shown as its message text, not as the number.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), "비밀번호가 잘못되었습니다.");
    Return();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), "비밀번호가 잘못되었습니다.");
}

TEST_F(BackgroundTest, ResetsInTheBackgroundChangeOnlyTheModelsUntilTheReturn) {
    m_pScene->SetConsultResults({"0000.상담완료"});
    for (size_t i = 0; i < kavro::ui::CSceneProbe::CountRows(*m_pScene); ++i) {
        kavro::ui::CSceneProbe::SetCountValue(*m_pScene, i, "7");
    }
    m_pScene->SetCallInfoText(1, "김고객");
    m_pScene->SetResultValue(3, "11시");
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    for (int i = 0; i < 2; ++i) {
        SceneWidgets(*m_pScene).m_pLobbyScroll->AddChild(Button::Create());
    }

    Leave();
    ResetGlobalWriteCounts();
    m_pScene->ClearScreen(true);
    Step();
    EXPECT_EQ(GetGlobalWriteCounts().Total(), 0u);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[1]->GetText(), "김고객");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[3]->GetText(), "11시");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[0]->GetText(), "7");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 2u);
    EXPECT_EQ(m_pScene->GetCallInfoText(1), "");
    EXPECT_EQ(m_pScene->GetResultValue(3), "00시");
    EXPECT_EQ(kavro::ui::CSceneProbe::GetCountValue(*m_pScene, 3), "00:00:00");
    EXPECT_TRUE(HasDeferred(g_pClearScreenFunction));

    Return();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 0u);
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[1]->GetText(), "");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[3]->GetText(), "00시");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[1]->GetText(), "0000.상담완료");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[0]->GetText(), "0");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[3]->GetText(), "00:00:00");
}

}  // namespace
}  // namespace kavro::ui::test
