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
    uint64_t nGeneration = 0;    // guarded by mutex: the poll of the latest login
    uint64_t nSessionMoves = 0;  // guarded by mutex: the session opened or closed
    uint64_t nTimeMoves = 0;     // guarded by mutex: g_ResCountTime was set
    int nRunning = 0;            // guarded by mutex: polls that have not ended
};
CPollState& State() {
    static CPollState* state = new CPollState;
    return *state;
}

void Moved(uint64_t CPollState::*counter) {
    CPollState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        ++(state.*counter);
    }
    state.wake.notify_all();
}
void SessionMoved() {
    Moved(&CPollState::nSessionMoves);
}
void TimeMoved() {
    Moved(&CPollState::nTimeMoves);
}

// The poll measures its interval on the steady clock. g_ResCountTime records each poll for the
// others; when one of them sets it (a registration puts it back by one interval), the poll is
// due at once. It never reads the calendar time back: converting it takes the C library's
// time-zone state, which other threads use at the same time.
void CheckResCountTimer(CResultCountSession session, uint64_t generation) {
    const auto interval = std::chrono::seconds(static_cast<long long>(g_fLoopTime.load()));
    CPollState& state = State();
    // The first poll at once.
    Clock::time_point due = Clock::now();
    uint64_t timeMoves = 0;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        timeMoves = state.nTimeMoves;
    }
    for (;;) {
        {
            // Asleep until the poll is due, the session opens or closes, a newer login starts
            // its own poll or someone else sets g_ResCountTime.
            std::unique_lock<std::mutex> lock(state.mutex);
            const uint64_t sessionMoves = state.nSessionMoves;
            state.wake.wait_until(lock, due, [&] {
                return state.nGeneration != generation || state.nSessionMoves != sessionMoves ||
                       state.nTimeMoves != timeMoves;
            });
            if (state.nGeneration != generation || !session.IsLoggedIn()) {
                --state.nRunning;
                state.wake.notify_all();
                return;
            }
            if (state.nTimeMoves != timeMoves) {
                timeMoves = state.nTimeMoves;
                due = Clock::now();
            }
            if (Clock::now() < due) {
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
        // After every attempt, successful or not. This poll's own setting is not a pull.
        g_ResCountTime.SetNow();
        due = Clock::now() + interval;
        std::lock_guard<std::mutex> lock(state.mutex);
        timeMoves = state.nTimeMoves;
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
    static std::once_flag listening;
    std::call_once(listening, [] {
        kavro::foundation::SessionChanges().Add(&SessionMoved);
        kavro::foundation::ResultCountTimeChanges().Add(&TimeMoved);
    });
    uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(State().mutex);
        generation = ++State().nGeneration;
        ++State().nRunning;
    }
    State().wake.notify_all();
    // The time of the last poll one interval back, as the others read it: the first poll runs
    // at once (an earlier login's poll has already been told to end).
    CMyTime last;
    last.AddSecond(-static_cast<int32_t>(g_fLoopTime.load()));
    g_ResCountTime.Set(last);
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
