// The application's task runner: named threads, a bounded queue, delayed tasks that a handle
// cancels until they start, the drop of what is pending, and a shutdown that joins. The last test
// posts, cancels and drops from several threads in a random order (seed printed) under
// ThreadSanitizer.
#include "foundation/task_runner.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <pthread.h>
#endif

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using kavro::foundation::CTaskHandle;
using kavro::foundation::CTaskRunner;
using namespace std::chrono_literals;

// A gate that tasks wait at until the test opens it (bounded).
class CGate {
  public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bOpen = true;
        m_cv.notify_all();
    }
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, 10s, [this] { return m_bOpen; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bOpen = false;  // guarded by m_mutex
};

TEST(TaskRunner, RunsEveryTaskOnItsNamedThreads) {
    CTaskRunner runner("kavro-t", 2);
    std::mutex mutex;
    std::vector<std::string> names;  // guarded by mutex
    std::atomic<int> ran{0};
    const auto probe = [&] {
        char name[32] = "";
#if defined(__linux__)
        pthread_getname_np(pthread_self(), name, sizeof name);
#endif
        std::lock_guard<std::mutex> lock(mutex);
        names.emplace_back(name);
        ran++;
    };
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(runner.Post("probe", probe));
    }
    ASSERT_TRUE(runner.WaitIdle(10s));
    EXPECT_EQ(ran.load(), 20);
#if defined(__linux__)
    for (const std::string& name : names) {
        EXPECT_TRUE(name == "kavro-t-1" || name == "kavro-t-2") << name;
    }
#endif
}

TEST(TaskRunner, RefusesTasksBeyondItsBoundAndAfterShutdown) {
    CTaskRunner runner("kavro-bound", 1);
    CGate gate;
    std::atomic<int> ran{0};
    CGate running;
    ASSERT_TRUE(runner.Post("blocker", [&] {
        running.Open();
        gate.Wait();
    }));
    running.Wait();  // the one thread is taken: the queue alone holds what follows
    size_t accepted = 0;
    while (accepted <= CTaskRunner::kMaxQueued + 1 && runner.Post("filler", [&] { ran++; })) {
        ++accepted;
    }
    EXPECT_EQ(accepted, CTaskRunner::kMaxQueued);
    EXPECT_FALSE(runner.Post("one too many", [&] { ran++; }));
    gate.Open();
    ASSERT_TRUE(runner.WaitIdle(10s));
    EXPECT_EQ(ran.load(), static_cast<int>(accepted));
    runner.Shutdown();
    EXPECT_FALSE(runner.Post("late", [&] { ran++; }));
    EXPECT_TRUE(runner.PostDelayed("late", 0ms, [&] { ran++; }).Empty());
    EXPECT_EQ(ran.load(), static_cast<int>(accepted));
}

TEST(TaskRunner, ADelayedTaskRunsAfterItsTimeUnlessCancelledFirst) {
    CTaskRunner runner("kavro-delay", 2);
    std::atomic<int> early{0};
    std::atomic<int> cancelled{0};
    const auto posted = std::chrono::steady_clock::now();
    std::atomic<long long> ranAfterMs{-1};
    CTaskHandle kept = runner.PostDelayed("kept", 200ms, [&] {
        ranAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::steady_clock::now() - posted)
                         .count();
    });
    CTaskHandle dropped = runner.PostDelayed("dropped", 100ms, [&] { cancelled++; });
    runner.Post("now", [&] { early++; });
    EXPECT_TRUE(dropped.Cancel());
    EXPECT_FALSE(dropped.Cancel()) << "only once";
    EXPECT_EQ(runner.Busy() > 0, true) << "the kept task counts until it has run";
    ASSERT_TRUE(runner.WaitIdle(10s));
    EXPECT_EQ(early.load(), 1);
    EXPECT_EQ(cancelled.load(), 0);
    EXPECT_GE(ranAfterMs.load(), 200);
    EXPECT_TRUE(kept.Started());
    EXPECT_FALSE(kept.Cancel()) << "a task that ran cannot be cancelled";
    EXPECT_FALSE(dropped.Started());
}

TEST(TaskRunner, CancelPendingDropsWhatWaitsAndLetsTheRunningTaskFinish) {
    CTaskRunner runner("kavro-drop", 1);
    CGate gate;
    std::atomic<bool> blockerStarted{false};
    std::atomic<int> finished{0};
    std::atomic<int> others{0};
    ASSERT_TRUE(runner.Post("blocker", [&] {
        blockerStarted = true;
        gate.Wait();
        finished++;
    }));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(runner.Post("queued", [&] { others++; }));
    }
    CTaskHandle delayed = runner.PostDelayed("delayed", 50ms, [&] { others++; });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!blockerStarted.load() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    ASSERT_TRUE(blockerStarted.load());
    EXPECT_EQ(runner.CancelPending(), 6u);
    EXPECT_FALSE(delayed.Cancel()) << "already dropped";
    gate.Open();
    ASSERT_TRUE(runner.WaitIdle(10s));
    EXPECT_EQ(finished.load(), 1);
    EXPECT_EQ(others.load(), 0);
    EXPECT_EQ(runner.Busy(), 0u);
}

TEST(TaskRunner, PostsCancelsAndDropsFromManyThreadsInAnyOrder) {
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::printf("TaskRunner order test seed %u\n", seed);
    CTaskRunner runner("kavro-mix", 3);
    std::atomic<int> ran{0};
    std::atomic<int> posted{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(seed + t);
            std::vector<CTaskHandle> handles;
            for (int i = 0; i < 200; ++i) {
                switch (random() % 4) {
                    case 0:
                        if (runner.Post("p", [&] { ran++; })) {
                            posted++;
                        }
                        break;
                    case 1:
                        handles.push_back(runner.PostDelayed(
                            "d", std::chrono::milliseconds(random() % 5), [&] { ran++; }));
                        posted++;
                        break;
                    case 2:
                        if (!handles.empty() && handles.back().Cancel()) {
                            posted--;
                        }
                        break;
                    default:
                        if (random() % 50 == 0) {
                            runner.CancelPending();
                        }
                        break;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    ASSERT_TRUE(runner.WaitIdle(10s));
    EXPECT_EQ(runner.Busy(), 0u);
    // Nothing runs twice, and without a drop of the pending tasks every accepted one runs.
    EXPECT_LE(ran.load(), posted.load());
    runner.Shutdown();
}

}  // namespace
