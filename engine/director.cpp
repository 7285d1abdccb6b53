#include "engine/director.h"

#include <chrono>
#include <thread>

#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/surface.h"
#include "engine/ui_thread_queue.h"

namespace kavro::engine {

Director& Director::Instance() {
    static Director director;
    return director;
}

void Director::SetSurface(Surface* surface) {
    if (surface == m_pSurface) {
        return;
    }
    if (surface != nullptr) {
        surface->Retain();
    }
    if (m_pSurface != nullptr) {
        m_pSurface->Release();
    }
    m_pSurface = surface;
}

Size Director::GetVisibleSize() const {
    return m_pSurface != nullptr ? m_pSurface->GetDesignResolutionSize() : Size();
}

void Director::SetAnimationInterval(double seconds) {
    if (seconds > 0.0) {
        m_dAnimationInterval = seconds;
    }
}

void Director::RunWithScene(Scene* scene) {
    if (scene == nullptr || scene == m_pRunningScene) {
        return;
    }
    scene->Retain();
    Scene* previous = m_pRunningScene;
    m_pRunningScene = scene;
    if (previous != nullptr) {
        m_touchDispatcher.CancelAll();
        previous->onExit();
        previous->Cleanup();
        previous->Release();
    }
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
}

void Director::Step(float dt) {
    if (dt < 0.0f) {
        dt = 0.0f;
    }
    ++m_nFrames;
    UiThreadQueue::Instance().RunPending();
    m_scheduler.Update(dt);
    m_actionManager.Update(dt);
    AutoreleasePool::Instance().Drain();
}

int Director::MainLoop() {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!m_bEndRequested.load()) {
        const auto frameStart = Clock::now();
        const float dt = std::chrono::duration<float>(frameStart - last).count();
        last = frameStart;
        if (m_frameCallback) {
            m_frameCallback();
        }
        if (m_bAnimating) {
            Step(dt);
        }
        const auto next = frameStart + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(m_dAnimationInterval));
        std::this_thread::sleep_until(next);
    }
    Reset();
    return 0;
}

size_t Director::DispatchTouch(TouchPhase phase, int id, const Vec2& location) {
    return m_touchDispatcher.Dispatch(m_pRunningScene, phase, id, location);
}

void Director::Reset() {
    m_touchDispatcher.CancelAll();
    if (m_pRunningScene != nullptr) {
        Scene* scene = m_pRunningScene;
        m_pRunningScene = nullptr;
        scene->onExit();
        scene->Cleanup();
        scene->Release();
    }
    m_actionManager.RemoveAllActions();
    m_scheduler.UnscheduleAll();
    AutoreleasePool::Instance().Drain();
    SetSurface(nullptr);
    m_dAnimationInterval = 1.0 / 60.0;
    m_bDisplayStats = false;
    m_bAnimating = true;
    m_nFrames = 0;
    m_frameCallback = nullptr;
    m_bEndRequested.store(false);
}

}  // namespace kavro::engine
