// The result-count poll of one login (CheckResCountTimer): work request "1016" every g_fLoopTime
// seconds (180), the first at once; a count that differs from the lobby's first count row lights
// the new-result indicator g_bResImage (or clears it for "0"), which the status refresh shows.
//
// One thread per login. It waits on a deadline (one interval after its last poll, on the steady
// clock) and wakes early when the session opens or closes or another thread sets
// g_ResCountTime (foundation/wake_list.h): a registration that puts the time back by one
// interval gets its poll at once, and the poll
// ends as soon as the session closes or a newer login started its own poll, so two logins
// never leave two polls running. At rest it wakes once an interval.
#pragma once

#include <functional>
#include <string>

namespace kavro::recording {

struct CResultCountSession {
    std::function<bool()> IsLoggedIn;          // the session flag m_bLoggedIn
    std::function<std::string()> StoredCount;  // the lobby's first count value
};

// Starts this login's poll (ending any earlier one).
void StartResultCountPoll(CResultCountSession session);

// Logout: the running poll ends now instead of at its next look (any thread).
void StopResultCountPoll();

// Waits up to timeoutMs until no poll runs any more (tests); true when none does.
bool WaitForResultCountPollsToEnd(int timeoutMs);

// What one poll did with a reply, for the tests: the indicator after a "0000" reply with count
// when the lobby shows stored (unchanged when they are equal).
bool NextResultIndicator(bool current, const std::string& count, const std::string& stored);

}  // namespace kavro::recording
