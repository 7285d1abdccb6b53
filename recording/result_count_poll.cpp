#include "recording/result_count_poll.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/my_time.h"
#include "foundation/session_globals.h"
#include "foundation/wake_list.h"
#include "protocol/work_exchange.h"

namespace kavro::recording {

namespace {

using Clock = std::chrono::steady_clock;

// Detached polls may still wait at the process's end: never destroyed.
struct CPollState {
    std::mutex mutex;
    std::condition_variable wake;
    uint64_t nGeneration = 0;  // guarded by mutex: the poll of the latest login
    uint64_t nWakes = 0;       // guarded by mutex: moved by every change a poll must look at
    int nRunning = 0;          // guarded by mutex: polls that have not ended
};
CPollState& State() {
    static CPollState* state = new CPollState;
    return *state;
}

// The session opened or closed, or g_ResCountTime moved (wake_list.h).
void WakePolls() {
    CPollState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ++state.nWakes;
    }
    state.wake.notify_all();
}

// Seconds until the next poll is due: the interval after g_ResCountTime, in whole seconds as
// the time is kept; 0 when it is due now. A clock set back never makes it longer than the
// interval.
int SecondsUntilDue(int intervalSeconds) {
    const int since = g_ResCountTime.SecondsUntilNow();
    if (since >= intervalSeconds) {
        return 0;
    }
    return since < 0 ? intervalSeconds : intervalSeconds - since;
}

void CheckResCountTimer(CResultCountSession session, uint64_t generation) {
    const int intervalSeconds = static_cast<int>(g_fLoopTime.load());
    CPollState& state = State();
    for (;;) {
        {
            // Asleep until the poll is due, the session closes, a newer login starts its own
            // poll or g_ResCountTime moves (a registration asks for a poll at once).
            std::unique_lock<std::mutex> lock(state.mutex);
            const uint64_t wakes = state.nWakes;
            const int seconds = SecondsUntilDue(intervalSeconds);
            if (seconds > 0) {
                state.wake.wait_for(lock, std::chrono::seconds(seconds), [&] {
                    return state.nGeneration != generation || state.nWakes != wakes;
                });
            }
            if (state.nGeneration != generation || !session.IsLoggedIn()) {
                --state.nRunning;
                state.wake.notify_all();
                return;
            }
            if (SecondsUntilDue(intervalSeconds) > 0) {
                continue;
            }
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
        g_ResCountTime.SetNow();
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
    static std::once_flag listening;
    std::call_once(listening, [] {
        kavro::foundation::SessionChanges().Add(&WakePolls);
        kavro::foundation::ResultCountTimeChanges().Add(&WakePolls);
    });
    // The first poll at once.
    CMyTime last;
    last.AddSecond(-static_cast<int32_t>(g_fLoopTime.load()));
    g_ResCountTime.Set(last);
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        generation = ++State().nGeneration;
        ++State().nRunning;
    }
    State().wake.notify_all();
    std::thread(&CheckResCountTimer, std::move(session), generation).detach();
}

bool WaitForResultCountPollsToEnd(int timeoutMs) {
    CPollState& state = State();
    std::unique_lock<std::mutex> lock(state.mutex);
    return state.wake.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return state.nRunning == 0; });
}

void StopResultCountPoll() {
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        ++State().nGeneration;
    }
    State().wake.notify_all();
}

}  // namespace kavro::recording
