// The free-space watch (CheckDisk): one thread per process from the scene's start. While the
// agent is logged in and the free-space option is on, it asks the host once an hour whether the
// phone runs out of space (threshold g_nFreeDiskSpace) and logs "Warning free space (%d%%)" when
// the host answers with a percentage; a negative answer means nothing to report. The host shows
// any warning itself.
//
// Login puts the last check one hour back (ResetDiskCheck), so the first check follows within a
// second. The thread waits on a deadline of one second at a time.
#pragma once

#include <functional>

namespace kavro::recording {

// Starts the watch once; isLoggedIn tells whether an agent is logged in (any thread).
void StartFreeDiskWatch(std::function<bool()> isLoggedIn);

// Login: the next look checks at once.
void ResetDiskCheck();

// One look of the watch (the thread calls it every second; tests call it directly). isLoggedIn
// is asked only when a check is due. True when the host was asked.
bool CheckDiskOnce(const std::function<bool()>& isLoggedIn);

}  // namespace kavro::recording
