/*
 * Holds plain function pointers without duplicates and calls them in the order they were added;
 * each of the two process-wide lists is created on first use.
 */
#include "foundation/wake_list.h"

#include <algorithm>

namespace kavro::foundation {

void CWakeList::Add(Listener listener) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
        m_listeners.push_back(listener);
    }
}

void CWakeList::Notify() const {
    std::vector<Listener> listeners;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Copied so that a listener may call Add without deadlocking on m_mutex; one added
        // meanwhile is first called by the next Notify.
        listeners = m_listeners;
    }
    for (Listener listener : listeners) {
        listener();
    }
}

// Never destroyed: detached waiters may still be told at the process's end.
CWakeList& SessionChanges() {
    static CWakeList* list = new CWakeList;
    return *list;
}

CWakeList& ResultCountTimeChanges() {
    static CWakeList* list = new CWakeList;
    return *list;
}

void NotifySessionChanged() {
    SessionChanges().Notify();
}

void NotifyResultCountTimeChanged() {
    ResultCountTimeChanges().Notify();
}

}  // namespace kavro::foundation
