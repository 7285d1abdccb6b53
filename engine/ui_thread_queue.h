// The run-on-UI-thread queue of the engine layer.
//
// Any thread may post a closure; the UI thread runs everything posted so far, in order, once
// per frame (Director) or when a test steps it. Closures run without the queue's lock held, so
// a closure may post further closures (they run on the next drain).
#pragma once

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

  private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;  // guarded by m_mutex
};

// Shorthand for UiThreadQueue::Instance().Post(fn).
void PerformInUiThread(std::function<void()> fn);

}  // namespace kavro::engine
