// Runs the actions of all nodes; stepped by the Director after the scheduler.
//
// While an action runs, the manager holds a reference to the action and to its node, so a node
// removed from the tree keeps moving until it is cleaned up (RemoveChild with cleanup stops its
// actions). Finished actions are stopped and dropped. An action added during an Update is first
// stepped by the next Update. UI thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace kavro::engine {

class Action;
class Node;

class ActionManager {
  public:
    ~ActionManager();

    void AddAction(Action* action, Node* target);
    void RemoveAction(Action* action);
    void RemoveAllActionsFromTarget(const Node* target);
    void RemoveAllActions();
    size_t GetNumberOfRunningActionsInTarget(const Node* target) const;
    size_t Count() const;

    void Update(float dt);

  private:
    struct Entry {
        Action* action = nullptr;  // retained
        Node* target = nullptr;    // retained
        bool removed = false;
        bool fresh = false;  // added during the current Update
    };
    void Purge();

    std::vector<Entry> m_entries;  // UI thread
    bool m_bUpdating = false;      // UI thread
};

}  // namespace kavro::engine
