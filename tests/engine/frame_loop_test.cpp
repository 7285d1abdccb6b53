// The frame loop at rest: it sleeps while nothing is going on, no longer than until the next
// scheduled callback is due, runs frame after frame while something is going on, and wakes at
// once for a post to the UI-thread queue or End(). The sleeps are observed through the loop's
// idle-wait hook, which here returns at once (or waits on the queue itself), so no test
// depends on how long anything takes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/action.h"
#include "engine/node.h"
#include "engine/ui_thread_queue.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

using Clock = std::chrono::steady_clock;

class FrameLoopTest : public EngineTest {
  protected:
    void TearDown() override {
        Director::Instance().SetIdleWait(nullptr);
        EngineTest::TearDown();
    }

    // Runs the loop for `frames` frames; every sleep it would take is recorded (in seconds)
    // and skipped.
    std::vector<double> SleepsOver(uint64_t frames) {
        Director& director = Director::Instance();
        std::vector<double> sleeps;
        director.SetIdleWait([&sleeps](Clock::time_point deadline) {
            sleeps.push_back(std::chrono::duration<double>(deadline - Clock::now()).count());
        });
        uint64_t ran = 0;
        director.SetFrameCallback([&] {
            if (++ran >= frames) {
                director.End();
            }
        });
        director.MainLoop();  // resets the Director at its end
        return sleeps;
    }
};

TEST_F(FrameLoopTest, AtRestItSleepsUntilTheNextScheduledCallbackIsDue) {
    Director::Instance().SetLoopMode(Director::LoopMode::kIdle);
    int refreshes = 0;
    Director::Instance().GetScheduler().Schedule([&](float) { ++refreshes; }, this, "refresh",
                                                 0.1f);
    const std::vector<double> sleeps = SleepsOver(20);
    ASSERT_FALSE(sleeps.empty()) << "the loop never slept";
    for (double s : sleeps) {
        EXPECT_LE(s, 0.1 + 1e-3);  // never past the refresh
        EXPECT_GT(s, 0.0);
    }
}

TEST_F(FrameLoopTest, WithNothingScheduledItSleepsTheLongestItMay) {
    Director::Instance().SetLoopMode(Director::LoopMode::kIdle);
    const std::vector<double> sleeps = SleepsOver(5);
    ASSERT_FALSE(sleeps.empty());
    EXPECT_NEAR(sleeps.back(), Director::kMaxIdleWait, 0.02);
}

TEST_F(FrameLoopTest, RunningActionsFramesAskedForAndTheFixedLoopNeverSleep) {
    struct Case {
        const char* what;
        std::function<void()> setUp;
    };
    const Case cases[] = {
        {"a running action",
         [this] {
             Director::Instance().SetLoopMode(Director::LoopMode::kIdle);
             Node* node = Node::Create();
             m_pScene->AddChild(node);
             node->RunAction(MoveTo::Create(1000.0f, Vec2(100, 100)));
         }},
        {"a frame asked for in every frame",
         [] { Director::Instance().SetLoopMode(Director::LoopMode::kIdle); }},
        {"the fixed-rate loop",
         [] { Director::Instance().SetLoopMode(Director::LoopMode::kFixedRate); }},
    };
    for (const Case& c : cases) {
        SetUp();
        c.setUp();
        Director& director = Director::Instance();
        const bool askEveryFrame = std::string(c.what).find("asked") != std::string::npos;
        std::vector<double> sleeps;
        director.SetIdleWait([&sleeps](Clock::time_point deadline) {
            sleeps.push_back(std::chrono::duration<double>(deadline - Clock::now()).count());
        });
        uint64_t ran = 0;
        director.SetFrameCallback([&] {
            if (askEveryFrame) {
                director.RequestFrame();
            }
            if (++ran >= 5) {
                director.End();
            }
        });
        director.MainLoop();
        EXPECT_TRUE(sleeps.empty()) << c.what << ": slept " << sleeps.size() << " times";
        TearDown();
    }
}

// The real sleep on the queue, with a deadline far away: a post from another thread ends it
// long before, and the posted closure runs in the next frame.
TEST_F(FrameLoopTest, APostFromAnotherThreadEndsTheSleep) {
    Director& director = Director::Instance();
    director.SetLoopMode(Director::LoopMode::kIdle);
    std::mutex m;
    std::condition_variable cv;
    bool sleeping = false;         // guarded by m
    std::vector<bool> wokenEarly;  // UI thread
    director.SetIdleWait([&](Clock::time_point) {
        const Clock::time_point far = Clock::now() + std::chrono::seconds(60);
        {
            std::lock_guard<std::mutex> lock(m);
            sleeping = true;
        }
        cv.notify_all();
        UiThreadQueue::Instance().WaitUntil(far);
        wokenEarly.push_back(Clock::now() < far);
    });
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return sleeping; });
        lock.unlock();
        PerformInUiThread([&] {
            ran = true;
            // End() from the UI thread; the loop must not sleep again before it ends.
            Director::Instance().End();
        });
    });
    director.MainLoop();
    worker.join();
    EXPECT_TRUE(ran.load());
    ASSERT_EQ(wokenEarly.size(), 1u);
    EXPECT_TRUE(wokenEarly[0]) << "the post did not end the sleep";
}

TEST_F(FrameLoopTest, EndFromAnotherThreadEndsTheSleep) {
    Director& director = Director::Instance();
    director.SetLoopMode(Director::LoopMode::kIdle);
    std::mutex m;
    std::condition_variable cv;
    bool sleeping = false;    // guarded by m
    bool wokenEarly = false;  // UI thread
    director.SetIdleWait([&](Clock::time_point) {
        const Clock::time_point far = Clock::now() + std::chrono::seconds(60);
        {
            std::lock_guard<std::mutex> lock(m);
            sleeping = true;
        }
        cv.notify_all();
        UiThreadQueue::Instance().WaitUntil(far);
        wokenEarly = Clock::now() < far;
    });
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return sleeping; });
        Director::Instance().End();
    });
    director.MainLoop();
    worker.join();
    EXPECT_TRUE(wokenEarly);
}

// Step stays the deterministic frame of tests and scripts whatever the loop does.
TEST_F(FrameLoopTest, StepRunsQueueSchedulerAndActionsWithoutSleeping) {
    int refreshes = 0;
    Director::Instance().GetScheduler().Schedule([&](float) { ++refreshes; }, this, "refresh",
                                                 0.1f);
    bool posted = false;
    PerformInUiThread([&] { posted = true; });
    StepFrames(10, 0.05f);
    EXPECT_TRUE(posted);
    EXPECT_EQ(refreshes, 5);
    EXPECT_EQ(Director::Instance().GetIdleWaitCount(), 0u);
}

}  // namespace
}  // namespace kavro::engine::test
