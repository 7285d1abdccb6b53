/*
 * Asks the host about free space at set intervals while an agent is logged in. One detached thread
 * calls CheckDiskOnce, which tests the option, then the elapsed time, then the login;
 * ResetDiskCheck moves the shared s_LastCheck back so that the next look is due.
 */
#include "recording/disk_watch.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "recording/sweep_host.h"
#include "recording/sweep_timings.h"

namespace kavro::recording {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex s_Mutex;
Clock::time_point s_LastCheck = Clock::now();  // g_CheckDisk; guarded by s_Mutex
std::once_flag s_Started;

}  // namespace

void ResetDiskCheck() {
    std::lock_guard<std::mutex> lock(s_Mutex);
    // With a setting of 1 hour the elapsed time is at once a full hour, so the "less than" test in
    // CheckDiskOnce no longer holds the check back.
    s_LastCheck = Clock::now() - std::chrono::hours(SweepTimings().nDiskCheckHours.load());
}

bool CheckDiskOnce(const std::function<bool()>& isLoggedIn) {
    if (!g_bAlarmDisk.load()) {
        return false;
    }
    const auto now = Clock::now();
    const auto hours = std::chrono::hours(SweepTimings().nDiskCheckHours.load());
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (now - s_LastCheck < hours) {
            return false;
        }
    }
    // Asked only when a check is due: at most once an hour, or after a login.
    if (!isLoggedIn || !isLoggedIn()) {
        // s_LastCheck stays as it was, so the check remains due and the login is asked about again
        // at the next look.
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_LastCheck = now;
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
        // The function is moved into the thread because the thread outlives this call. A later
        // call's function is ignored.
        std::thread([loggedIn = std::move(isLoggedIn)] {
            for (;;) {
                CheckDiskOnce(loggedIn);
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(SweepTimings().nDiskCheckStepMs.load()));
            }
        }).detach();
    });
}

}  // namespace kavro::recording
