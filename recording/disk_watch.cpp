#include "recording/disk_watch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "foundation/wake_list.h"
#include "recording/sweep_host.h"
#include "recording/sweep_timings.h"

namespace kavro::recording {

namespace {

using Clock = std::chrono::steady_clock;

// The detached watch still waits at the process's end: never destroyed.
struct CWatchState {
    std::mutex mutex;
    std::condition_variable wake;                // the watch's wait
    Clock::time_point lastCheck = Clock::now();  // g_CheckDisk; guarded by mutex
    uint64_t nWakes = 0;                         // guarded by mutex: moved by every wake-up
};
CWatchState& State() {
    static CWatchState* state = new CWatchState;
    return *state;
}
std::once_flag s_Started;

void WakeWatch() {
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        ++State().nWakes;
    }
    State().wake.notify_all();
}

// Sleeps until the next check is due (at the latest after one step), or a wake-up.
void WaitForNextLook() {
    CWatchState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    const uint64_t wakes = state.nWakes;
    const auto step = std::chrono::milliseconds(SweepTimings().nDiskCheckStepMs.load());
    const auto due = state.lastCheck + std::chrono::hours(SweepTimings().nDiskCheckHours.load());
    state.wake.wait_until(lock, std::min(due, Clock::now() + step),
                          [&] { return state.nWakes != wakes; });
}

}  // namespace

void ResetDiskCheck() {
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().lastCheck =
            Clock::now() - std::chrono::hours(SweepTimings().nDiskCheckHours.load());
    }
    WakeWatch();
}

bool CheckDiskOnce(const std::function<bool()>& isLoggedIn) {
    if (!g_bAlarmDisk.load()) {
        return false;
    }
    const auto now = Clock::now();
    const auto hours = std::chrono::hours(SweepTimings().nDiskCheckHours.load());
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        if (now - State().lastCheck < hours) {
            return false;
        }
    }
    // Asked only when a check is due: at most once an hour, or after a login.
    if (!isLoggedIn || !isLoggedIn()) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        State().lastCheck = now;
    }
    const auto host = SweepHost().Get();
    const int result = host->CheckDiskSpace ? host->CheckDiskSpace(g_nFreeDiskSpace.load()) : -1;
    if (result >= 0) {
        AddLog("Warning free space (%d%%)", result);
    }
    return true;
}

void StartFreeDiskWatch(std::function<bool()> isLoggedIn) {
    std::call_once(s_Started, [&isLoggedIn] {
        kavro::foundation::SessionChanges().Add(&WakeWatch);
        std::thread([loggedIn = std::move(isLoggedIn)] {
            for (;;) {
                CheckDiskOnce(loggedIn);
                WaitForNextLook();
            }
        }).detach();
    });
}

}  // namespace kavro::recording
