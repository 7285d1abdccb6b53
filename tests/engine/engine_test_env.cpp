/*
 * Puts the process-wide engine singletons into a known state around each test and drives them by
 * hand: SetUp installs a surface and a running scene, StepFrames and Tap feed in time and touches,
 * and TearDown empties Director, queue and pool again.
 */
#include "engine_test_env.h"

#include "engine/file_utils.h"
#include "engine/ref.h"
#include "engine/surface.h"
#include "engine/ui_thread_queue.h"
#include "engine/write_stats.h"

namespace kavro::engine::test {

void EngineTest::SetUp() {
    Director::Instance().Reset();
    UiThreadQueue::Instance().Clear();
    FileUtils::SetResourceRoot(KAVRO_TEST_RESOURCES);
    Surface* surface = Surface::Create("test", Size(720, 1280));
    surface->SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
    Director::Instance().SetSurface(surface);
    m_pScene = Scene::Create();
    Director::Instance().RunWithScene(m_pScene);
    // Drained once the Director holds the scene; a drain before RunWithScene could free it.
    AutoreleasePool::Instance().Drain();
    // Comes last so that the writes made by the setup itself are not counted.
    ResetGlobalWriteCounts();
}

void EngineTest::TearDown() {
    Director::Instance().Reset();
    UiThreadQueue::Instance().Clear();
    AutoreleasePool::Instance().Drain();
    m_pScene = nullptr;
}

void EngineTest::StepFrames(int n, float dt) {
    for (int i = 0; i < n; ++i) {
        Director::Instance().Step(dt);
    }
}

void EngineTest::Tap(const Vec2& at) {
    Director::Instance().DispatchTouch(TouchPhase::kBegan, 0, at);
    Director::Instance().DispatchTouch(TouchPhase::kEnded, 0, at);
}

}  // namespace kavro::engine::test
