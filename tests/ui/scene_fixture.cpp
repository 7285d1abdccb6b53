#include "scene_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/debug_log.h"
#include "engine/file_utils.h"
#include "engine/ref.h"
#include "engine/settings_store.h"
#include "engine/surface.h"
#include "engine/ui_thread_queue.h"
#include "engine/write_stats.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/session_reset.h"
#include "host/entry_handlers.h"
#include "ui/deferred_actions.h"
#include "ui/host_port.h"
#include "ui/scene_hooks.h"

namespace kavro::ui::test {

using namespace kavro::engine;

// LOG_TXT_DIR is not among these keys; SetUp and TearDown look after it.
void ResetConsoleGlobals() {
    SetBackground(false);
    ClearAllDeferred();
    ResetSessionGlobals();
    g_strDBServerIP.Set("");
    for (const char* key : {"APP_VERSION_NAME", "PHONE_NUMBER", "DEVICE_NAME", "OS_VERSION"}) {
        SetHostConfigValue(key, "");
    }
}

void SceneTest::SetUp() {
    SetDebugToStderr(false);
    Director::Instance().Reset();
    UiThreadQueue::Instance().Clear();
    SettingsStore::Instance().Clear();
    ResetConsoleGlobals();
    kavro::host::EntryHandlers().Uninstall();

    char dir[] = "/tmp/kavro-ui-test-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    m_strLogDir = dir;
    SetHostConfigValue("LOG_TXT_DIR", m_strLogDir);

    CHostPort port;
    port.IsIdle = [this] { return m_bIdle; };
    port.CheckPermission = [this] { ++m_nPermissionChecks; };
    port.ShowToastMsg = [](const std::string&, int) {};
    HostPort().Install(port);
    SceneHooks().Uninstall();
    // The scene's own workers (the version check, the update's digest) need the application's
    // runner; the workflows are not installed here.
    kavro::foundation::InstallAppTasks(
        std::make_shared<kavro::foundation::CTaskRunner>("kavro-ui-test", 2));

    Surface* surface = Surface::Create("test", Size(720, 1280));
    surface->SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
    Director::Instance().SetSurface(surface);

    BeforeScene();
    m_pScene = kavro_mobile::createScene(KAVRO_TEST_RESOURCES);
    ASSERT_NE(m_pScene, nullptr) << kavro_mobile::StartupError();
    Director::Instance().RunWithScene(m_pScene);
    Step();
    ResetGlobalWriteCounts();
}

void SceneTest::TearDown() {
    EXPECT_TRUE(kavro::foundation::WaitForAppTasks(std::chrono::seconds(20)));
    if (const auto tasks = kavro::foundation::AppTasks()) {
        kavro::foundation::InstallAppTasks(nullptr);
        tasks->Shutdown();
    }
    Director::Instance().Reset();
    UiThreadQueue::Instance().Clear();
    ClearAllDeferred();
    AutoreleasePool::Instance().Drain();
    SetBackground(false);
    SetHostConfigValue("LOG_TXT_DIR", "");
    SceneHooks().Uninstall();
    HostPort().Uninstall();
    if (!m_strLogDir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_strLogDir, ignored);
    }
    m_pScene = nullptr;
}

void SceneTest::Step(float dt) {
    Director::Instance().Step(dt);
}

size_t SceneTest::TapAt(const Vec2& at) {
    // The count is that of the began phase; ended just completes the tap.
    const size_t taken = Director::Instance().DispatchTouch(TouchPhase::kBegan, 0, at);
    Director::Instance().DispatchTouch(TouchPhase::kEnded, 0, at);
    return taken;
}

size_t SceneTest::Tap(const Node* widget) {
    const Rect box = widget->GetBoundingBoxWorld();
    return TapAt(Vec2(box.origin.x + box.size.width * 0.5f, box.origin.y + box.size.height * 0.5f));
}

// Opens the file anew each time; a missing one gives an empty string.
std::string SceneTest::LogText() const {
    std::ifstream in(CurrentLogFilePath());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace kavro::ui::test
