// SIGINT and SIGTERM as a stop request, taken by a thread of their own with sigwait instead
// of an asynchronous handler.
//
// An asynchronous handler can run on any thread at any moment; a runtime that defers and
// re-delivers signals itself (ThreadSanitizer does) could hold one back until the thread that
// took it made another library call, and a loop thread idle in its poll makes none: the stop
// was lost. Here both signals are blocked in every thread from the start of main, so one that
// arrives early (during start-up, before the loops run) stays pending in the kernel, and the
// waiter takes it whenever it comes.
#pragma once

#include <pthread.h>

#include <atomic>
#include <functional>

namespace kavro::sim {

class StopSignals {
  public:
    // Blocks SIGINT and SIGTERM in the calling thread and in every thread it starts later.
    // Call first thing in main, before any thread exists.
    static void Block();

    // Starts the waiter: onSignal runs on it once, at the first SIGINT or SIGTERM.
    explicit StopSignals(std::function<void()> onSignal);
    // Ends the waiter (when no signal came) and joins it; onSignal does not run after this.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool Started() const { return m_bStarted; }

  private:
    static void* Wait(void* self);

    std::function<void()> m_onSignal;    // read by the waiter only
    std::atomic<bool> m_bEnding{false};  // set by the destructor: its wake-up is no stop request
    pthread_t m_thread{};
    bool m_bStarted = false;  // owned by the thread that made the object
};

}  // namespace kavro::sim
