// The Director owns the frame loop and the running scene.
//
// One frame is Step(dt): run the UI-thread queue (UiThreadQueue::RunPending), then the
// scheduler, then the actions; finally the autorelease pool is drained. Nothing else happens in
// a step, so tests drive the whole engine deterministically with Step. MainLoop calls the frame
// callback and Step with the real elapsed time while the animation runs (it is stopped in the
// background), until End() is requested.
//
// The loop sleeps while nothing is going on (LoopMode::kIdle, the default): after a frame in
// which nothing happened (no closure ran, nothing was scheduled or unscheduled, no action runs,
// no widget write was counted, nobody asked for a frame at once), it blocks until the UI-thread
// queue gets a post or a wake-up (a ChangeSignal: the status the lobby shows), End() is called,
// the next scheduled callback is due or a frame was asked for within some time
// (RequestFrameWithin: a blinking caret, a scenario's sleep), at most kMaxIdleWait. Busy, it
// runs a frame per animation interval. LoopMode::kFixedRate is the
// plain loop that runs a frame per animation interval always (the environment variable
// KAVRO_FRAME_LOOP=fixed chooses it for a comparison).
//
// Threads: everything is UI thread, except End(), which any thread may call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "engine/action_manager.h"
#include "engine/geometry.h"
#include "engine/scheduler.h"
#include "engine/touch.h"
#include "engine/touch_dispatcher.h"

namespace kavro::engine {

class Scene;
class Surface;

class Director {
  public:
    static Director& Instance();

    // The surface (retained); its design resolution is the size of every scene.
    void SetSurface(Surface* surface);
    Surface* GetSurface() const { return m_pSurface; }
    // Design resolution of the surface; 0 x 0 without one.
    Size GetVisibleSize() const;

    void SetAnimationInterval(double seconds);
    double GetAnimationInterval() const { return m_dAnimationInterval; }
    void SetDisplayStats(bool show) { m_bDisplayStats = show; }
    bool IsDisplayStats() const { return m_bDisplayStats; }

    // Makes scene the running scene (retained) at once: a previous running scene gets onExit
    // and is released; the new one gets onEnter and onEnterTransitionDidFinish (there are no
    // transitions). nullptr is ignored.
    void RunWithScene(Scene* scene);
    Scene* GetRunningScene() const { return m_pRunningScene; }

    enum class LoopMode { kIdle, kFixedRate };
    // Longest sleep of the idle loop. Whatever the loop is to act on wakes it or asks for its
    // frame (a post, a wake-up, End, RequestFrameWithin); this bound only keeps a flag that
    // nobody wakes the loop for from being missed for good.
    static constexpr double kMaxIdleWait = 10.0;
    void SetLoopMode(LoopMode mode) {
        m_eLoopMode = mode;
        m_bLoopModeSet = true;
    }
    LoopMode GetLoopMode() const { return m_eLoopMode; }
    // The idle loop runs the next frame no later than `seconds` from now (0: at the next
    // animation interval). For the frame callback: a caret that blinks, input being handled, a
    // bounded run. UI thread.
    void RequestFrameWithin(double seconds);
    void RequestFrame() { RequestFrameWithin(0.0); }
    // Replaces the idle loop's sleep (a window system's event wait that also returns on
    // UiThreadQueue's wake listener); empty: UiThreadQueue::WaitUntil. Kept by Reset: its
    // owner (the renderer) removes it when it goes.
    using IdleWait = std::function<void(std::chrono::steady_clock::time_point deadline)>;
    void SetIdleWait(IdleWait wait) { m_idleWait = std::move(wait); }
    // Frames the loop slept before (for benchmarks and tests).
    uint64_t GetIdleWaitCount() const { return m_nIdleWaits; }

    void StartAnimation() { m_bAnimating = true; }
    void StopAnimation() { m_bAnimating = false; }
    bool IsAnimating() const { return m_bAnimating; }

    // One frame (see above). dt in seconds; negative values count as 0.
    void Step(float dt);
    uint64_t GetFrameCount() const { return m_nFrames; }

    // Frame loop of the desktop runner: calls the frame callback (input, drawing), then Step,
    // once per animation interval, until End(). Returns 0.
    int MainLoop();
    void SetFrameCallback(std::function<void()> callback) { m_frameCallback = std::move(callback); }
    // Asks the loop to end after the current frame (waking it); any thread.
    void End();
    bool IsEndRequested() const { return m_bEndRequested.load(); }

    // Touch input in design coordinates, delivered to the running scene.
    size_t DispatchTouch(TouchPhase phase, int id, const Vec2& location);

    Scheduler& GetScheduler() { return m_scheduler; }
    ActionManager& GetActionManager() { return m_actionManager; }
    TouchDispatcher& GetTouchDispatcher() { return m_touchDispatcher; }

    // Back to the state of a fresh process: the running scene exits and is released, touches,
    // scheduled callbacks and actions are dropped, the surface is released, the pool drained,
    // settings return to their defaults. For tests and for the end of MainLoop.
    void Reset();

  private:
    Director() = default;
    // Whether a frame did anything that may lead to more (see the class comment).
    bool StepWasBusy(size_t ranClosures, size_t entriesBefore, uint64_t writesBefore) const;

    // All UI thread except m_bEndRequested.
    Surface* m_pSurface = nullptr;
    Scene* m_pRunningScene = nullptr;
    double m_dAnimationInterval = 1.0 / 60.0;
    bool m_bDisplayStats = false;
    bool m_bAnimating = true;
    uint64_t m_nFrames = 0;
    std::function<void()> m_frameCallback;
    LoopMode m_eLoopMode = LoopMode::kIdle;
    bool m_bLoopModeSet = false;
    double m_dFrameWithin = -1.0;  // seconds asked for by RequestFrameWithin; -1 none
    IdleWait m_idleWait;
    uint64_t m_nIdleWaits = 0;
    size_t m_nLastClosures = 0;  // closures run by the last Step
    std::atomic<bool> m_bEndRequested{false};
    Scheduler m_scheduler;
    ActionManager m_actionManager;
    TouchDispatcher m_touchDispatcher;
};

}  // namespace kavro::engine
