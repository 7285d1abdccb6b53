// The run-on-UI-thread queue of the engine layer.
//
// Any thread may post a closure; the UI thread runs everything posted so far, in order, once
// per frame (Director) or when a test steps it. Closures run without the queue's lock held, so
// a closure may post further closures (they run on the next drain). A post wakes the frame
// loop when it sleeps for want of work.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace kavro::engine {

class UiThreadQueue {
  public:
    static UiThreadQueue& Instance();

    void Post(std::function<void()> fn);
    // Runs the closures queued before the call; returns how many ran. UI thread only.
    size_t RunPending();
    size_t Size() const;
    void Clear();

    // The frame loop's sleep: returns when a closure is queued, Wake() is called or the
    // deadline passes, whichever comes first (at once when closures are waiting). UI thread.
    void WaitUntil(std::chrono::steady_clock::time_point deadline);
    // Ends a WaitUntil in progress (or the next one, at once); any thread.
    void Wake();
    // Called (on the posting thread, outside the queue's lock) after every Post and Wake, for a
    // frame loop that sleeps elsewhere (in a window system's event wait). Set it before other
    // threads post, and clear it before the listener goes away.
    void SetWakeListener(std::function<void()> listener);

  private:
    void NotifyWake();

    mutable std::mutex m_mutex;
    std::condition_variable m_cv;               // with m_mutex
    std::deque<std::function<void()>> m_queue;  // guarded by m_mutex
    bool m_bWake = false;                       // guarded by m_mutex
    std::function<void()> m_wakeListener;       // guarded by m_mutex
};

// Shorthand for UiThreadQueue::Instance().Post(fn).
void PerformInUiThread(std::function<void()> fn);

}  // namespace kavro::engine
