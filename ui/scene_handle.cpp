#include "ui/scene_handle.h"

#include <atomic>

#include "engine/thread_check.h"
#include "ui/scene_views.h"

namespace kavro::ui {

namespace {

std::atomic<uint64_t> g_nLastGeneration{0};  // the last generation handed out
std::atomic<uint64_t> g_nLiveGeneration{0};  // the running main scene's, 0 when none

}  // namespace

CSceneHandle CSceneHandle::Current() {
    KAVRO_CHECK_UI_THREAD();
    return CSceneHandle(MainScene() != nullptr ? g_nLiveGeneration.load() : 0);
}

CSceneViews* CSceneHandle::Get() const {
    KAVRO_CHECK_UI_THREAD();
    if (m_nGeneration == 0 || m_nGeneration != g_nLiveGeneration.load()) {
        return nullptr;
    }
    return MainScene();
}

uint64_t BeginSceneGeneration() {
    const uint64_t generation = g_nLastGeneration.fetch_add(1) + 1;
    g_nLiveGeneration.store(generation);
    return generation;
}

void EndSceneGeneration(uint64_t generation) {
    uint64_t expected = generation;
    g_nLiveGeneration.compare_exchange_strong(expected, 0);
}

}  // namespace kavro::ui
