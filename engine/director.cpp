/*
 * Runs frames and decides how long to sleep between them. MainLoop samples the scheduler and write
 * counters, calls the frame callback and Step, then lets StepWasBusy compare the samples with the
 * new state: a busy frame is followed by the next one after the animation interval, a quiet one by
 * a longer wait. RunWithScene and Reset hold the running scene by a reference count, and MainLoop
 * finishes through Reset.
 */
#include "engine/director.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/surface.h"
#include "engine/thread_check.h"
#include "engine/ui_thread_queue.h"
#include "engine/write_stats.h"

namespace kavro::engine {

Director& Director::Instance() {
    static Director director;
    return director;
}

void Director::SetSurface(Surface* surface) {
    if (surface == m_pSurface) {
        return;
    }
    // The new surface is retained before the old one is released, so the release cannot take its
    // last reference.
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
    // Running the current scene again does nothing: no onExit or onEnter is called.
    if (scene == nullptr || scene == m_pRunningScene) {
        return;
    }
    // The thread that runs the scene is the UI thread from now on.
    BindUiThread();
    scene->Retain();
    Scene* previous = m_pRunningScene;
    // Switched before the old scene's onExit, so code called from there already gets the new scene
    // from GetRunningScene. Touches are cancelled while the old scene is still retained.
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
    m_nLastClosures = UiThreadQueue::Instance().RunPending();
    m_scheduler.Update(dt);
    m_actionManager.Update(dt);
    // Last, so that objects autoreleased by closures, callbacks or actions live to the end of the
    // frame.
    AutoreleasePool::Instance().Drain();
}

void Director::End() {
    // The flag is set before the wake-up, so the woken loop finds it.
    m_bEndRequested.store(true);
    UiThreadQueue::Instance().Wake();
}

void Director::RequestFrameWithin(double seconds) {
    seconds = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    // The earliest request of a frame wins: 0.5 then 0.2 gives 0.2. The -1 for no request is
    // tested first, as min would keep it.
    m_dFrameWithin = m_dFrameWithin < 0.0 ? seconds : std::min(m_dFrameWithin, seconds);
}

bool Director::StepWasBusy(size_t ranClosures, size_t entriesBefore, uint64_t writesBefore) const {
    // A scheduled callback that fired and changed nothing (the screen refresh at rest) is not
    // work: the frame that draws its changes is needed only when it wrote, (un)scheduled or
    // started something.
    return ranClosures > 0 || m_scheduler.Count() != entriesBefore || m_actionManager.Count() > 0 ||
           GetGlobalWriteCounts().Total() != writesBefore || m_dFrameWithin == 0.0;
}

int Director::MainLoop() {
    using Clock = std::chrono::steady_clock;
    // The environment counts only when SetLoopMode was not called.
    if (!m_bLoopModeSet) {
        const char* mode = std::getenv("KAVRO_FRAME_LOOP");
        m_eLoopMode = mode != nullptr && std::strcmp(mode, "fixed") == 0 ? LoopMode::kFixedRate
                                                                         : LoopMode::kIdle;
    }
    auto last = Clock::now();
    while (!m_bEndRequested.load()) {
        const auto frameStart = Clock::now();
        const float dt = std::chrono::duration<float>(frameStart - last).count();
        last = frameStart;
        // Sampled before the frame callback, so its writes and scheduling count as work too.
        const size_t entriesBefore = m_scheduler.Count();
        const uint64_t writesBefore = GetGlobalWriteCounts().Total();
        m_dFrameWithin = -1.0;
        if (m_frameCallback) {
            m_frameCallback();
        }
        // Step may be skipped below; a count left from an earlier frame would then keep the loop
        // busy.
        m_nLastClosures = 0;
        if (m_bAnimating) {
            Step(dt);
        }
        const auto next = frameStart + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(m_dAnimationInterval));
        if (m_eLoopMode == LoopMode::kFixedRate ||
            StepWasBusy(m_nLastClosures, entriesBefore, writesBefore)) {
            // Measured from the frame's start: with a 16 ms interval, a frame that took 5 ms
            // sleeps about 11 ms.
            std::this_thread::sleep_until(next);
            continue;
        }
        // Nothing going on: sleep until something is due.
        double wait = kMaxIdleWait;
        // While the animation is stopped Step does not run, so a due callback is no reason to
        // wake.
        if (m_bAnimating) {
            wait = std::min(wait, m_scheduler.SecondsUntilNextCall());
        }
        if (m_dFrameWithin >= 0.0) {
            wait = std::min(wait, m_dFrameWithin);
        }
        // The wait never ends before the next animation interval: with 10 ms of it left, a
        // callback due in 2 ms waits the 10 ms, one due in 500 ms sets the deadline itself.
        const auto deadline =
            std::max(next, Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                              std::chrono::duration<double>(wait)));
        if (m_bEndRequested.load()) {
            break;
        }
        ++m_nIdleWaits;
        if (m_idleWait) {
            m_idleWait(deadline);
        } else if (m_bAnimating) {
            UiThreadQueue::Instance().WaitUntil(deadline);
        } else {
            // In the background the queue is not run: its closures must not end the sleep.
            std::this_thread::sleep_until(deadline);
        }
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
        // Cleared before onExit, so GetRunningScene returns nullptr during the teardown; the local
        // pointer carries the reference until Release.
        m_pRunningScene = nullptr;
        scene->onExit();
        scene->Cleanup();
        scene->Release();
    }
    // After the scene's teardown, so that actions and callbacks its onExit or Cleanup added are
    // dropped as well.
    m_actionManager.RemoveAllActions();
    m_scheduler.UnscheduleAll();
    AutoreleasePool::Instance().Drain();
    SetSurface(nullptr);
    m_dAnimationInterval = 1.0 / 60.0;
    m_bDisplayStats = false;
    m_bAnimating = true;
    m_nFrames = 0;
    m_frameCallback = nullptr;
    m_eLoopMode = LoopMode::kIdle;
    m_bLoopModeSet = false;
    m_dFrameWithin = -1.0;
    m_nIdleWaits = 0;
    // Cleared so that a later MainLoop does not end at once.
    m_bEndRequested.store(false);
}

}  // namespace kavro::engine
