// Closures posted from many threads run on the thread that steps the Director, each thread's
// in the order it posted them. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/ui_thread_queue.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

using UiThreadQueueTest = EngineTest;

TEST_F(UiThreadQueueTest, PostsFromManyThreadsRunInOrderOnTheSteppingThread) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    const std::thread::id uiThread = std::this_thread::get_id();
    // Touched only by the closures, which all run on this (the stepping) thread.
    std::vector<std::vector<int>> seen(kThreads);
    int offThread = 0;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            ready.fetch_add(1);
            while (!go.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPerThread; ++i) {
                PerformInUiThread([&, t, i] {
                    if (std::this_thread::get_id() != uiThread) {
                        ++offThread;
                    }
                    seen[t].push_back(i);
                });
            }
        });
    }
    while (ready.load() < kThreads) {
        std::this_thread::yield();
    }
    go.store(true);
    // Step while the workers post: draining and posting overlap.
    for (int frame = 0; frame < 100000; ++frame) {
        Director::Instance().Step(1.0f / 60.0f);
        bool done = true;
        for (const auto& v : seen) {
            done = done && v.size() == static_cast<size_t>(kPerThread);
        }
        if (done) {
            break;
        }
        std::this_thread::yield();
    }
    for (auto& w : workers) {
        w.join();
    }
    Director::Instance().Step(1.0f / 60.0f);  // whatever arrived after the last check
    EXPECT_EQ(offThread, 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kPerThread)) << "thread " << t;
        for (int i = 0; i < kPerThread; ++i) {
            ASSERT_EQ(seen[t][i], i) << "thread " << t;
        }
    }
}

TEST_F(UiThreadQueueTest, AClosurePostedByAClosureRunsInTheNextStep) {
    int runs = 0;
    PerformInUiThread([&] {
        ++runs;
        PerformInUiThread([&] { ++runs; });
    });
    Director::Instance().Step(0.0f);
    EXPECT_EQ(runs, 1);
    Director::Instance().Step(0.0f);
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace kavro::engine::test
