/*
 * Each login gets a detached thread that requests the result count at intervals and turns the
 * reply into g_bResImage. A shared generation number decides which thread may go on: starting or
 * stopping a poll raises it under the mutex and wakes the waiters, and a thread whose own number
 * no longer matches returns. Between requests the thread sleeps in short steps, so it also notices
 * a session that ended without a stop call.
 */
#include "recording/result_count_poll.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "protocol/request_process.h"
#include "recording/sweep_timings.h"

namespace kavro::recording {

namespace {

using Clock = std::chrono::steady_clock;

// Detached polls may still wait at the process's end: never destroyed.
struct CPollState {
    std::mutex mutex;
    std::condition_variable wake;
    uint64_t nGeneration = 0;  // guarded by mutex: the poll of the latest login
};
CPollState& State() {
    static CPollState* state = new CPollState;
    return *state;
}

void CheckResCountTimer(CResultCountSession session, uint64_t generation) {
    CRequestProcess request;
    // Read once per thread, so a changed g_fLoopTime takes effect with the next login; 180 gives
    // 180000 ms.
    const auto interval =
        std::chrono::milliseconds(static_cast<long long>(g_fLoopTime.load() * 1000.0f));
    // The first poll at once.
    Clock::time_point last = Clock::now() - interval;
    for (;;) {
        {
            // The lock ends with this block, so starting or stopping a poll does not wait for a
            // request under way.
            CPollState& state = State();
            std::unique_lock<std::mutex> lock(state.mutex);
            const auto step = std::chrono::milliseconds(SweepTimings().nIdleStepMs.load());
            state.wake.wait_until(lock, std::min(last + interval, Clock::now() + step),
                                  [&] { return state.nGeneration != generation; });
            if (state.nGeneration != generation) {
                return;
            }
        }
        if (!session.IsLoggedIn()) {
            return;
        }
        // The wait also ends after an idle step; only a full interval since `last` lets a request
        // through.
        if (Clock::now() - last < interval) {
            continue;
        }
        request.m_strResult.clear();
        request.m_eReq = CRequestProcess::REQ_RESULT_COUNT;
        if (!request.Query()) {
            AddLog("CheckResCountTimer Query error");
        } else if (request.m_strResult != "0000") {
            AddLog("CheckResCountTimer Result(%s)", request.m_strResult.c_str());
        } else {
            g_bResImage = NextResultIndicator(g_bResImage.load(), request.m_strParam17,
                                              session.StoredCount());
        }
        // Counted from the end of the request, failed ones included: with a 180 s interval, a 5 s
        // request puts 185 s between two starts.
        last = Clock::now();
    }
}

}  // namespace

bool NextResultIndicator(bool current, const std::string& count, const std::string& stored) {
    // Compared as text: "5" against "5" keeps the indicator, "6" against "5" lights it, "0"
    // against "5" clears it.
    if (count == stored) {
        return current;
    }
    return count != "0";
}

void StartResultCountPoll(CResultCountSession session) {
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        generation = ++State().nGeneration;
    }
    State().wake.notify_all();
    std::thread(&CheckResCountTimer, std::move(session), generation).detach();
}

void StopResultCountPoll() {
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        ++State().nGeneration;
    }
    State().wake.notify_all();
}

}  // namespace kavro::recording
