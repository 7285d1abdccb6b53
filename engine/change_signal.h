// A change of something the screens show, made on any thread, that the UI thread is to pick
// up: a version number that Notify() moves on and the frame loop's wake-up.
//
// Whoever shows the value keeps the version it last showed and looks again only when the
// version has moved (Scheduler::ScheduleOnChange), so nothing looks periodically for changes
// that rarely come, and a change is seen in the next frame instead of at the next tick.
//
// Threads: Notify and Version from any thread.
#pragma once

#include <atomic>
#include <cstdint>

namespace kavro::engine {

class ChangeSignal {
  public:
    // Moves the version on and wakes the frame loop (UiThreadQueue::Wake).
    void Notify();
    uint64_t Version() const { return m_nVersion.load(std::memory_order_acquire); }

  private:
    std::atomic<uint64_t> m_nVersion{1};
};

}  // namespace kavro::engine
