// What threads other than the UI thread may know of the session without reaching the scene.
//
// Threads: any thread.
#pragma once

#include "foundation/shared_text.h"
#include "foundation/watched_atomic.h"

namespace kavro::ui {

// A session is open (the scene's m_bLoggedIn): set when the login's last step has started the
// session's work, cleared by the logout and the scene's end. The result-count poll and the
// free-space watch read it on their threads; every change wakes them (SessionChanges,
// foundation/wake_list.h).
CWatchedAtomic<bool>& SessionOpenFlag();
// The result count the lobby shows in its first count row, kept beside the scene's model for the
// result-count poll's thread.
CSharedText& SharedResultCount();

}  // namespace kavro::ui
