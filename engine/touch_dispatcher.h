// Delivers touches to widgets.
//
// On began, the candidates are the widgets of the scene that are visible (with every ancestor),
// touch-enabled, enabled and hit at the point (their world bounding box contains it, and so
// does every clipping ancestor: a row scrolled out of its list cannot be touched). They are
// offered the touch from the highest global z order down; on equal global z order, the one
// drawn later first. Each widget that accepts the touch receives its moved, ended or cancelled
// phases; a widget that swallows touches stops the offer at itself. So the touch blocker (a
// swallowing panel at global z 10000) takes every touch, except one on a widget lifted to 10001.
//
// A scroll view may take over a touch that a widget inside it accepted, once the finger has
// moved far enough to be a drag (the widget then gets a cancel). Widgets taking part in a touch
// are retained until it ends. UI thread only.
#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "engine/touch.h"

namespace kavro::engine {

class Node;
class Widget;

class TouchDispatcher {
  public:
    ~TouchDispatcher();

    // root: the running scene (nothing happens without one). Returns how many widgets accepted
    // a began touch (0 for other phases or when nothing accepted it).
    size_t Dispatch(Node* root, TouchPhase phase, int id, const Vec2& location);
    // Cancels every touch in progress (the application went to the background).
    void CancelAll();
    size_t ActiveTouchCount() const { return m_active.size(); }

    // The widgets that would be offered a touch at the point, in offer order.
    static std::vector<Widget*> CollectCandidates(Node* root, const Vec2& location);

  private:
    struct Active {
        Touch touch;
        std::vector<Widget*> claimers;  // retained
    };
    void Finish(Active& active, TouchPhase phase);

    std::map<int, Active> m_active;  // by touch id; UI thread
};

}  // namespace kavro::engine
