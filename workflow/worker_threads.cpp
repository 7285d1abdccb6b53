/*
 * Keeps one process-wide count of detached threads, raised before a thread starts and lowered when
 * its work returns, so that a waiter can sleep until it reaches zero.
 */
#include "workflow/worker_threads.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kavro::workflow {

namespace {

struct CWorkerCount {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;  // guarded by mutex
};

CWorkerCount& Count() {
    static CWorkerCount count;
    return count;
}

void Finished() {
    CWorkerCount& count = Count();
    std::lock_guard<std::mutex> lock(count.mutex);
    --count.running;
    count.done.notify_all();
}

}  // namespace

void StartWorker(std::function<void()> work) {
    {
        std::lock_guard<std::mutex> lock(Count().mutex);
        // Counted before the thread exists, or WaitForWorkers could see 0 while a worker is just
        // starting.
        ++Count().running;
    }
    try {
        std::thread([work = std::move(work)] {
            work();
            Finished();
        }).detach();
    } catch (...) {
        // The thread never ran, so its count is taken back here.
        Finished();
        throw;
    }
}

int RunningWorkers() {
    std::lock_guard<std::mutex> lock(Count().mutex);
    return Count().running;
}

bool WaitForWorkers(std::chrono::milliseconds timeout) {
    CWorkerCount& count = Count();
    std::unique_lock<std::mutex> lock(count.mutex);
    return count.done.wait_for(lock, timeout, [&count] { return count.running == 0; });
}

}  // namespace kavro::workflow
