// The Director owns the frame loop and the running scene.
//
// One frame is Step(dt): run the UI-thread queue (UiThreadQueue::RunPending), then the
// scheduler, then the actions; finally the autorelease pool is drained. Nothing else happens in
// a step, so tests drive the whole engine deterministically with Step. MainLoop calls Step at
// the animation interval with the real elapsed time while the animation runs (it is stopped in
// the background), until End() is requested.
//
// Threads: everything is UI thread, except End(), which any thread may call.
#pragma once

#include <atomic>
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
    // Asks the loop to end after the current frame; any thread.
    void End() { m_bEndRequested.store(true); }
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

    // All UI thread except m_bEndRequested.
    Surface* m_pSurface = nullptr;
    Scene* m_pRunningScene = nullptr;
    double m_dAnimationInterval = 1.0 / 60.0;
    bool m_bDisplayStats = false;
    bool m_bAnimating = true;
    uint64_t m_nFrames = 0;
    std::function<void()> m_frameCallback;
    std::atomic<bool> m_bEndRequested{false};
    Scheduler m_scheduler;
    ActionManager m_actionManager;
    TouchDispatcher m_touchDispatcher;
};

}  // namespace kavro::engine
