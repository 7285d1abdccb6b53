// Threads beside the scene that wait for long on a deadline of their own (the result-count
// poll, the free-space watch) and must wake when a shared value they depend on changes: the
// session opening or closing, the time of the last result-count poll moving. The value's
// change function (CWatchedAtomic, CSharedTime) calls Notify(), which calls every listener;
// a listener only wakes its thread's wait (it takes that wait's lock and notifies), so nobody
// looks at the value every second to learn that it changed.
//
// Threads: any thread. Listeners are called on the thread that changed the value.
#pragma once

#include <mutex>
#include <vector>

namespace kavro::foundation {

class CWakeList {
  public:
    using Listener = void (*)();

    // Adds listener once (adding the same function again does nothing).
    void Add(Listener listener);
    // Calls every listener, outside the list's lock.
    void Notify() const;

  private:
    mutable std::mutex m_mutex;
    std::vector<Listener> m_listeners;  // guarded by m_mutex
};

// The session opened or closed (the scene's m_bLoggedIn, ui/session_flag.h).
CWakeList& SessionChanges();
// g_ResCountTime moved (a login, a registration that asks for a poll at once).
CWakeList& ResultCountTimeChanges();

// The change functions of those values.
void NotifySessionChanged();
void NotifyResultCountTimeChanged();

}  // namespace kavro::foundation
