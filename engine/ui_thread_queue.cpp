/*
 * Hands closures from any thread to the UI thread through one locked deque. Post and Wake change
 * the state under the lock and then call NotifyWake, which ends WaitUntil and tells the listener;
 * RunPending drains the deque.
 */
#include "engine/ui_thread_queue.h"

namespace kavro::engine {

UiThreadQueue& UiThreadQueue::Instance() {
    static UiThreadQueue queue;
    return queue;
}

void UiThreadQueue::Post(std::function<void()> fn) {
    if (!fn) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(fn));
    }
    NotifyWake();
}

void UiThreadQueue::Wake() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWake = true;
    }
    NotifyWake();
}

void UiThreadQueue::NotifyWake() {
    std::function<void()> listener;
    {
        // Copied so that it can be called unlocked; a listener that calls Size would otherwise
        // lock the mutex twice.
        std::lock_guard<std::mutex> lock(m_mutex);
        listener = m_wakeListener;
    }
    m_cv.notify_all();
    if (listener) {
        listener();
    }
}

void UiThreadQueue::SetWakeListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wakeListener = std::move(listener);
}

void UiThreadQueue::WaitUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate covers spurious wake-ups and a Post or Wake that came before the wait.
    m_cv.wait_until(lock, deadline, [this] { return m_bWake || !m_queue.empty(); });
    m_bWake = false;
}

size_t UiThreadQueue::RunPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Swapping fixes the batch, so a closure that keeps reposting itself cannot hold this call
        // in its loop.
        batch.swap(m_queue);
    }
    for (auto& fn : batch) {
        fn();
    }
    return batch.size();
}

size_t UiThreadQueue::Size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

void UiThreadQueue::Clear() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_bWake = false;
}

void PerformInUiThread(std::function<void()> fn) {
    UiThreadQueue::Instance().Post(std::move(fn));
}

}  // namespace kavro::engine
