// A small pool of named worker threads with a bounded queue and cancellable delayed tasks.
//
// The console's server requests block for up to the exchange's time limits, so they run off the
// UI thread. Instead of a detached thread per request, the application owns one runner: its
// threads are named ("<name>-<n>", as the debugger and the crash reports show them), it holds at
// most kMaxQueued tasks (a burst of taps cannot grow it without bound), and it is stopped and
// joined when its owner goes. A task is a closure that copies what it needs; it never holds a
// reference to the scene (its reply reaches the UI thread through a handle, workflow/ui_steps.h).
//
// Delayed tasks wait on the runner's condition variable for their time (no thread sleeps), and a
// CTaskHandle cancels one until it starts: the pause between two automatic calls ends when the
// agent hangs up or logs out.
//
//   Post(name, task)              queued, run by the next free thread
//   PostDelayed(name, ms, task)   queued when its time comes; the handle cancels it
//   CancelPending()               drops what is queued and delayed; running tasks finish
//   WaitIdle(limit)               until nothing is queued, delayed or running
//   Shutdown()                    CancelPending, then joins the threads after their task
//
// Threads: every operation may be called from any thread, Shutdown and the destructor not from a
// task of the runner itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavro::foundation {

// Cancels one delayed task. An empty handle (default, or a task that could not be queued)
// cancels nothing. Copies share the task.
class CTaskHandle {
  public:
    CTaskHandle() = default;
    // True when the task had not started and will not run.
    bool Cancel();
    // The task ran or is running.
    bool Started() const;
    bool Empty() const { return !m_pState; }

    struct CState;

  private:
    friend class CTaskRunner;
    explicit CTaskHandle(std::shared_ptr<CState> state) : m_pState(std::move(state)) {}
    std::shared_ptr<CState> m_pState;
};

class CTaskRunner {
  public:
    static constexpr size_t kMaxQueued = 64;

    // Starts nThreads threads named name-1 ... name-N.
    CTaskRunner(std::string name, size_t nThreads);
    ~CTaskRunner();  // Shutdown()
    CTaskRunner(const CTaskRunner&) = delete;
    CTaskRunner& operator=(const CTaskRunner&) = delete;

    // False, and the task dropped with a debug line naming it, when the queue is full or the
    // runner shut down.
    bool Post(const std::string& name, std::function<void()> task);
    // Runs task on a runner thread once delay has passed, unless the handle cancelled it first.
    // An empty handle when the runner shut down.
    CTaskHandle PostDelayed(const std::string& name, std::chrono::milliseconds delay,
                            std::function<void()> task);
    // Drops every queued and delayed task (they never run); returns how many.
    size_t CancelPending();
    // Waits until no task is queued, delayed or running, at most limit; true when idle.
    bool WaitIdle(std::chrono::milliseconds limit);
    // Tasks queued, delayed or running.
    size_t Busy() const;
    // No task is accepted any more, queued and delayed ones are dropped, and the threads are
    // joined once their running task has returned.
    void Shutdown();

    // What the threads and the handles share (a handle may outlive the runner).
    struct CShared;

  private:
    static void Loop(const std::shared_ptr<CShared>& shared);

    const std::string m_strName;
    const std::shared_ptr<CShared> m_pShared;
    std::mutex m_joinMutex;
    std::vector<std::thread> m_threads;  // started by the constructor, joined by Shutdown
                                         // (under m_joinMutex)
};

}  // namespace kavro::foundation
