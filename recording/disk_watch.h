// The free-space watch (CheckDisk): one thread per process from the scene's start. While the
// agent is logged in and the free-space option is on, it asks the host once an hour whether the
// phone runs out of space (threshold g_nFreeDiskSpace) and logs "Warning free space (%d%%)" when
// the host answers with a percentage; a negative answer means nothing to report. The host shows
// any warning itself.
//
// Login puts the last check one hour back (ResetDiskCheck), which wakes the watch: the first
// check follows at once. Between checks the thread sleeps until the next one is due, woken
// early by ResetDiskCheck and by the session opening or closing (foundation/wake_list.h); the
// free-space option, which tells nobody when it changes, is looked at again at the latest
// after SweepTimings().nDiskCheckStepMs (a minute).
#pragma once

#include <functional>

namespace kavro::recording {

// Starts the watch once; isLoggedIn tells whether an agent is logged in (any thread).
void StartFreeDiskWatch(std::function<bool()> isLoggedIn);

// Login: the next look checks at once.
void ResetDiskCheck();

// One look of the watch (the thread calls it at each wake-up; tests call it directly).
// isLoggedIn is asked only when a check is due. True when the host was asked.
bool CheckDiskOnce(const std::function<bool()>& isLoggedIn);

}  // namespace kavro::recording
