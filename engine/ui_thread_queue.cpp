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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.push_back(std::move(fn));
}

size_t UiThreadQueue::RunPending() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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
}

void PerformInUiThread(std::function<void()> fn) {
    UiThreadQueue::Instance().Post(std::move(fn));
}

}  // namespace kavro::engine
