#include "foundation/task_runner.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "engine/debug_log.h"
#include "engine/thread_check.h"

namespace kavro::foundation {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct CTaskHandle::CState {
    enum : int { kPending = 0, kStarted = 1, kCancelled = 2 };
    std::atomic<int> state{kPending};
    std::weak_ptr<CTaskRunner::CShared> runner;  // to take the task out of the runner at once
};

struct CTaskRunner::CShared {
    struct CTask {
        std::string name;
        std::function<void()> run;
        std::shared_ptr<CTaskHandle::CState> handle;  // delayed tasks only
    };

    kavro::engine::CCheckedMutex mutex;
    std::condition_variable_any wake;                 // with mutex: work came, or a time
    std::condition_variable_any idle;                 // with mutex: nothing left
    std::deque<CTask> queue;                          // guarded by mutex
    std::multimap<Clock::time_point, CTask> delayed;  // guarded by mutex
    size_t nRunning = 0;                              // guarded by mutex
    bool bStopping = false;                           // guarded by mutex

    bool Idle() const {
        KAVRO_CHECK_HELD(mutex);
        return queue.empty() && delayed.empty() && nRunning == 0;
    }
    // Moves delayed tasks whose time has come into the queue.
    void PromoteDueTasks(Clock::time_point now) {
        KAVRO_CHECK_HELD(mutex);
        while (!delayed.empty() && delayed.begin()->first <= now) {
            queue.push_back(std::move(delayed.begin()->second));
            delayed.erase(delayed.begin());
        }
    }
    // Takes a cancelled delayed task out and returns its closure, for the caller to destroy
    // after the lock.
    std::function<void()> Remove(const CTaskHandle::CState* handle) {
        KAVRO_CHECK_HELD(mutex);
        for (auto it = delayed.begin(); it != delayed.end(); ++it) {
            if (it->second.handle.get() == handle) {
                std::function<void()> run = std::move(it->second.run);
                delayed.erase(it);
                return run;
            }
        }
        return nullptr;
    }
};

bool CTaskHandle::Cancel() {
    if (!m_pState) {
        return false;
    }
    int expected = CState::kPending;
    if (!m_pState->state.compare_exchange_strong(expected, CState::kCancelled)) {
        return false;
    }
    if (const std::shared_ptr<CTaskRunner::CShared> shared = m_pState->runner.lock()) {
        std::function<void()> closure;
        std::lock_guard<kavro::engine::CCheckedMutex> lock(shared->mutex);
        closure = shared->Remove(m_pState.get());
        if (shared->Idle()) {
            shared->idle.notify_all();
        }
        // The closure (and what it captured) is destroyed after the lock: it is declared first.
        (void)closure;
    }
    return true;
}

bool CTaskHandle::Started() const {
    return m_pState && m_pState->state.load() == CState::kStarted;
}

CTaskRunner::CTaskRunner(std::string name, size_t nThreads)
    : m_strName(std::move(name)), m_pShared(std::make_shared<CShared>()) {
    if (nThreads == 0) {
        nThreads = 1;
    }
    m_threads.reserve(nThreads);
    for (size_t i = 0; i < nThreads; ++i) {
        // At most 15 characters: the kernel's limit for a thread name.
        std::string thread = (m_strName + "-" + std::to_string(i + 1)).substr(0, 15);
        m_threads.emplace_back([shared = m_pShared, thread = std::move(thread)] {
#if defined(__linux__)
            pthread_setname_np(pthread_self(), thread.c_str());
#endif
            Loop(shared);
        });
    }
}

CTaskRunner::~CTaskRunner() {
    Shutdown();
}

bool CTaskRunner::Post(const std::string& name, std::function<void()> task) {
    {
        std::lock_guard<kavro::engine::CCheckedMutex> lock(m_pShared->mutex);
        if (!m_pShared->bStopping && m_pShared->queue.size() < kMaxQueued) {
            m_pShared->queue.push_back(CShared::CTask{name, std::move(task), nullptr});
            m_pShared->wake.notify_one();
            return true;
        }
    }
    kavro::engine::DebugLog("%s: task %s dropped (queue full or stopped)", m_strName.c_str(),
                            name.c_str());
    return false;
}

CTaskHandle CTaskRunner::PostDelayed(const std::string& name, std::chrono::milliseconds delay,
                                     std::function<void()> task) {
    auto state = std::make_shared<CTaskHandle::CState>();
    state->runner = m_pShared;
    {
        std::lock_guard<kavro::engine::CCheckedMutex> lock(m_pShared->mutex);
        if (!m_pShared->bStopping) {
            const Clock::time_point due =
                Clock::now() + std::max(delay, std::chrono::milliseconds(0));
            m_pShared->delayed.emplace(due, CShared::CTask{name, std::move(task), state});
            // A sleeping thread may wait for a later time: it must look again.
            m_pShared->wake.notify_all();
            return CTaskHandle(std::move(state));
        }
    }
    kavro::engine::DebugLog("%s: delayed task %s dropped (stopped)", m_strName.c_str(),
                            name.c_str());
    return CTaskHandle();
}

size_t CTaskRunner::CancelPending() {
    std::deque<CShared::CTask> queued;
    std::multimap<Clock::time_point, CShared::CTask> delayed;
    {
        std::lock_guard<kavro::engine::CCheckedMutex> lock(m_pShared->mutex);
        queued.swap(m_pShared->queue);
        delayed.swap(m_pShared->delayed);
        if (m_pShared->Idle()) {
            m_pShared->idle.notify_all();
        }
    }
    for (auto& entry : delayed) {
        entry.second.handle->state.store(CTaskHandle::CState::kCancelled);
    }
    // The closures (and what they captured) are destroyed here, outside the lock.
    return queued.size() + delayed.size();
}

bool CTaskRunner::WaitIdle(std::chrono::milliseconds limit) {
    std::unique_lock<kavro::engine::CCheckedMutex> lock(m_pShared->mutex);
    return m_pShared->idle.wait_for(lock, limit, [this] { return m_pShared->Idle(); });
}

size_t CTaskRunner::Busy() const {
    std::lock_guard<kavro::engine::CCheckedMutex> lock(m_pShared->mutex);
    return m_pShared->queue.size() + m_pShared->delayed.size() + m_pShared->nRunning;
}

void CTaskRunner::Shutdown() {
    {
        std::lock_guard<kavro::engine::CCheckedMutex> lock(m_pShared->mutex);
        m_pShared->bStopping = true;
        m_pShared->wake.notify_all();
    }
    CancelPending();
    std::lock_guard<std::mutex> join(m_joinMutex);
    for (std::thread& t : m_threads) {
        if (!t.joinable()) {
            continue;
        }
        if (t.get_id() == std::this_thread::get_id()) {
            // A task of the runner let its last owner go: the runner would be destroyed under
            // the task. A programming error, reported where it happens.
            kavro::engine::DebugLog("%s: shut down from its own task", m_strName.c_str());
            std::abort();
        }
        t.join();
    }
    m_threads.clear();
}

void CTaskRunner::Loop(const std::shared_ptr<CShared>& shared) {
    std::unique_lock<kavro::engine::CCheckedMutex> lock(shared->mutex);
    for (;;) {
        shared->PromoteDueTasks(Clock::now());
        if (shared->bStopping) {
            return;
        }
        if (shared->queue.empty()) {
            if (shared->delayed.empty()) {
                shared->wake.wait(lock);
            } else {
                // A copy: the entry may go while the lock is released.
                const Clock::time_point due = shared->delayed.begin()->first;
                shared->wake.wait_until(lock, due);
            }
            continue;
        }
        CShared::CTask task = std::move(shared->queue.front());
        shared->queue.pop_front();
        if (task.handle) {
            int expected = CTaskHandle::CState::kPending;
            if (!task.handle->state.compare_exchange_strong(expected,
                                                            CTaskHandle::CState::kStarted)) {
                continue;  // cancelled while it waited
            }
        }
        ++shared->nRunning;
        lock.unlock();
        task.run();
        task = CShared::CTask{};  // its captures go before the task counts as done
        lock.lock();
        --shared->nRunning;
        if (shared->Idle()) {
            shared->idle.notify_all();
        }
    }
}

}  // namespace kavro::foundation
