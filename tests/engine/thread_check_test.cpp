// The thread checks are on in every test build: a UI-thread function called from another thread
// stops the program where it happens, and so does a function whose lock the caller did not take.
#include "engine/thread_check.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

namespace {

using kavro::engine::BindUiThread;
using kavro::engine::CCheckedMutex;
using kavro::engine::UnbindUiThread;

void OnlyOnTheUiThread() {
    KAVRO_CHECK_UI_THREAD();
}

CCheckedMutex g_mutex;
void OnlyUnderTheLock() {
    KAVRO_CHECK_HELD(g_mutex);
}

TEST(ThreadCheck, ChecksAreOnInTestBuilds) {
#if !defined(KAVRO_THREAD_CHECKS) || !KAVRO_THREAD_CHECKS
    FAIL() << "the tests are built without KAVRO_THREAD_CHECKS";
#endif
}

TEST(ThreadCheckDeathTest, AUiThreadFunctionOnAnotherThreadStops) {
    // Fork only: the cross stage runs the tests under an emulator that cannot exec them again.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(
        {
            BindUiThread();
            std::thread([] { OnlyOnTheUiThread(); }).join();
        },
        "not on the UI thread in void .*OnlyOnTheUiThread");
}

TEST(ThreadCheckDeathTest, AFunctionWithoutItsLockStops) {
    // Fork only: the cross stage runs the tests under an emulator that cannot exec them again.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_DEATH(OnlyUnderTheLock(), "lock g_mutex not held");
}

TEST(ThreadCheck, TheRightThreadAndTheHeldLockPass) {
    BindUiThread();
    OnlyOnTheUiThread();
    {
        std::lock_guard<CCheckedMutex> lock(g_mutex);
        OnlyUnderTheLock();
    }
    UnbindUiThread();
    // No UI thread yet: any thread may call.
    std::thread([] { OnlyOnTheUiThread(); }).join();
}

}  // namespace
