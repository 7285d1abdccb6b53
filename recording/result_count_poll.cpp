#include "recording/result_count_poll.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/session_globals.h"
#include "protocol/work_exchange.h"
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
    const auto interval =
        std::chrono::milliseconds(static_cast<long long>(g_fLoopTime.load() * 1000.0f));
    // The first poll at once.
    Clock::time_point last = Clock::now() - interval;
    for (;;) {
        {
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
        if (Clock::now() - last < interval) {
            continue;
        }
        const kavro::protocol::CWorkReply reply =
            kavro::protocol::ExchangeWork(kavro::protocol::CResultCountRequest{});
        if (!reply.bExchanged) {
            AddLog("CheckResCountTimer Query error");
        } else if (reply.strResult != "0000") {
            AddLog("CheckResCountTimer Result(%s)", reply.strResult.c_str());
        } else {
            g_bResImage =
                NextResultIndicator(g_bResImage.load(), reply.strValue, session.StoredCount());
        }
        last = Clock::now();
    }
}

}  // namespace

bool NextResultIndicator(bool current, const std::string& count, const std::string& stored) {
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
