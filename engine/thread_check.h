// Checks that code runs on the thread it belongs to, in debug and test builds.
//
// Most of the console's state has one owner: the UI thread (widgets, the scene's models, the call
// controller) or a named lock. A function that may only run there says so with
// KAVRO_CHECK_UI_THREAD() at its top, and a function that relies on a lock being held says so
// with KAVRO_CHECK_HELD(mutex) on a CCheckedMutex. With KAVRO_THREAD_CHECKS (every build that
// builds the tests, and Debug builds) a violation writes the function and both threads to the
// debug output and aborts, so a test that takes a wrong turn fails where it happens instead of
// racing quietly; without it the checks compile to nothing.
//
// The UI thread is the thread that made the running scene run (Director::RunWithScene binds it).
// Before any scene ran there is no UI thread and the UI-thread check passes.
//
// Threads: any thread.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace kavro::engine {

// Makes the calling thread the UI thread.
void BindUiThread();
// Forgets the UI thread (the engine's reset between tests).
void UnbindUiThread();
// True on the UI thread, and on every thread while none is bound.
bool IsUiThread();

// Writes the violation to the debug output and aborts.
[[noreturn]] void ThreadCheckFailed(const char* what, const char* function);

// A mutex that knows which thread holds it, so that a function can check that its caller took
// it. Same use as std::mutex (lock_guard, unique_lock, condition_variable_any).
class CCheckedMutex {
  public:
    void lock() {
        m_mutex.lock();
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    bool try_lock() {
        if (!m_mutex.try_lock()) {
            return false;
        }
        m_owner.store(std::this_thread::get_id(), std::memory_order_relaxed);
        return true;
    }
    void unlock() {
        m_owner.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }
    // True when the calling thread holds the mutex.
    bool HeldByThisThread() const {
        return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

  private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
};

}  // namespace kavro::engine

#if defined(KAVRO_THREAD_CHECKS) && KAVRO_THREAD_CHECKS
#define KAVRO_CHECK_UI_THREAD()                                                              \
    do {                                                                                     \
        if (!::kavro::engine::IsUiThread()) {                                                \
            ::kavro::engine::ThreadCheckFailed("not on the UI thread", __PRETTY_FUNCTION__); \
        }                                                                                    \
    } while (0)
#define KAVRO_CHECK_HELD(mutex)                                                                  \
    do {                                                                                         \
        if (!(mutex).HeldByThisThread()) {                                                       \
            ::kavro::engine::ThreadCheckFailed("lock " #mutex " not held", __PRETTY_FUNCTION__); \
        }                                                                                        \
    } while (0)
#else
#define KAVRO_CHECK_UI_THREAD() \
    do {                        \
    } while (0)
#define KAVRO_CHECK_HELD(mutex) \
    do {                        \
    } while (0)
#endif
