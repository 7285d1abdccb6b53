/*
 * Keeps a list of running actions paired with their nodes and steps them in the order they were
 * added. Removing marks an entry and stops its action at once, but the entry and its two
 * references go only in Purge. Purge waits while an Update is running, so the list can grow but
 * not shrink under the loop, and the action being stepped keeps its reference.
 */
#include "engine/action_manager.h"

#include <algorithm>

#include "engine/action.h"
#include "engine/node.h"

namespace kavro::engine {

ActionManager::~ActionManager() {
    RemoveAllActions();
}

void ActionManager::AddAction(Action* action, Node* target) {
    if (action == nullptr || target == nullptr) {
        return;
    }
    // Running an action again restarts it (on its new target).
    RemoveAction(action);
    action->Retain();
    target->Retain();
    m_entries.push_back(Entry{action, target, false, m_bUpdating});
    action->StartWithTarget(target);
}

void ActionManager::RemoveAction(Action* action) {
    for (Entry& entry : m_entries) {
        if (!entry.removed && entry.action == action) {
            // Marked before Stop, so a removal called from within Stop skips this entry and does
            // not stop it twice.
            entry.removed = true;
            entry.action->Stop();
        }
    }
    if (!m_bUpdating) {
        Purge();
    }
}

void ActionManager::RemoveAllActionsFromTarget(const Node* target) {
    for (Entry& entry : m_entries) {
        if (!entry.removed && entry.target == target) {
            entry.removed = true;
            entry.action->Stop();
        }
    }
    if (!m_bUpdating) {
        Purge();
    }
}

void ActionManager::RemoveAllActions() {
    for (Entry& entry : m_entries) {
        if (!entry.removed) {
            entry.removed = true;
            entry.action->Stop();
        }
    }
    if (!m_bUpdating) {
        Purge();
    }
}

size_t ActionManager::GetNumberOfRunningActionsInTarget(const Node* target) const {
    // Entries marked during an Update stay in the list until Purge, so they have to be left out of
    // the count.
    return static_cast<size_t>(
        std::count_if(m_entries.begin(), m_entries.end(),
                      [&](const Entry& e) { return !e.removed && e.target == target; }));
}

size_t ActionManager::Count() const {
    return static_cast<size_t>(std::count_if(m_entries.begin(), m_entries.end(),
                                             [](const Entry& e) { return !e.removed; }));
}

void ActionManager::Purge() {
    // Releasing may destroy nodes whose destructors call back into the manager; take the
    // removed entries out first.
    std::vector<Entry> dropped;
    // The stable form keeps the remaining actions in their order of addition, which is also their
    // stepping order.
    auto keep = std::stable_partition(m_entries.begin(), m_entries.end(),
                                      [](const Entry& e) { return !e.removed; });
    dropped.assign(keep, m_entries.end());
    m_entries.erase(keep, m_entries.end());
    for (Entry& entry : dropped) {
        entry.action->Release();
        entry.target->Release();
    }
}

void ActionManager::Update(float dt) {
    if (m_bUpdating) {
        return;
    }
    m_bUpdating = true;
    // Index loop: actions started by a stepped action (a CallFunc) are appended and wait.
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count && i < m_entries.size(); ++i) {
        if (m_entries[i].removed || m_entries[i].fresh) {
            continue;
        }
        // Copied out because the step may append entries and move the vector's storage; a
        // reference to the entry could dangle, so it is looked up by index again afterwards.
        Action* action = m_entries[i].action;
        action->Step(dt);
        // The step may have removed or restarted this entry (or appended others).
        if (i < m_entries.size() && m_entries[i].action == action && !m_entries[i].removed &&
            action->IsDone()) {
            // If the step restarted the action, this entry is already marked and the new run has
            // its own entry at the end, so the new run is not stopped here.
            m_entries[i].removed = true;
            action->Stop();
        }
    }
    for (Entry& entry : m_entries) {
        entry.fresh = false;
    }
    // Cleared before Purge, so a removal made by a destructor during the releases purges its own
    // entries at once.
    m_bUpdating = false;
    Purge();
}

}  // namespace kavro::engine
