// Base of every touchable screen element.
//
// A widget accepts touches when it is touch-enabled and enabled (and, as the dispatcher checks,
// visible with its ancestors and hit). It reports the phases to its touch-event listener as
// (sender, type): began when the finger lands; moved while it moves; ended when it is lifted
// over the widget; canceled when it is lifted elsewhere or the touch is taken away (by a
// scroll view that starts dragging, or the application going to the background). The scene
// binds its touchEvent here. By default widgets swallow touches, so a widget below gets none.
//
// UI thread only.
#pragma once

#include <functional>

#include "engine/node.h"
#include "engine/touch.h"

namespace kavro::engine {

class Widget : public Node {
  public:
    enum class TouchEventType { kBegan, kMoved, kEnded, kCanceled };
    using TouchEventListener = std::function<void(Ref* sender, TouchEventType type)>;

    Widget();
    static Widget* Create();

    void SetTouchEnabled(bool enabled) { m_bTouchEnabled = enabled; }
    bool IsTouchEnabled() const { return m_bTouchEnabled; }
    void SetSwallowTouches(bool swallow) { m_bSwallowTouches = swallow; }
    bool IsSwallowTouches() const { return m_bSwallowTouches; }
    // A disabled widget takes no touches (they fall through to what lies below) and a button
    // shows its disabled picture.
    virtual void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    bool IsEnabled() const { return m_bEnabled; }
    // Pressed look while a finger is down on the widget.
    bool IsHighlighted() const { return m_bHighlighted; }

    // One listener; a later call replaces it (nullptr removes it).
    void SetTouchEventListener(TouchEventListener listener) { m_listener = std::move(listener); }

    // World bounding box contains the point, and so does that of every clipping ancestor.
    virtual bool HitTest(const Vec2& worldPoint) const;

    // Called by the TouchDispatcher. OnTouchBegan returns true to accept the touch.
    virtual bool OnTouchBegan(const Touch& touch);
    virtual void OnTouchMoved(const Touch& touch);
    virtual void OnTouchEnded(const Touch& touch);
    virtual void OnTouchCancelled(const Touch& touch);
    // Offered to the scroll views above a widget that accepted a touch; true takes it over.
    virtual bool InterceptTouch(TouchPhase phase, Widget* child, const Touch& touch);

    const Vec2& GetTouchBeganPosition() const { return m_touchBegan; }
    const Vec2& GetTouchMovePosition() const { return m_touchMoved; }
    const Vec2& GetTouchEndPosition() const { return m_touchEnded; }

  protected:
    // A tap completed on the widget, after the listener heard kEnded (a check box flips here,
    // an edit box opens its keyboard).
    virtual void OnClicked() {}
    // Calls the listener with this widget as sender; the widget stays alive during the call.
    void NotifyTouch(TouchEventType type);
    void SetHighlighted(bool highlighted) { m_bHighlighted = highlighted; }

  private:
    // All UI thread.
    bool m_bTouchEnabled = false;
    bool m_bSwallowTouches = true;
    bool m_bEnabled = true;
    bool m_bHighlighted = false;
    TouchEventListener m_listener;
    Vec2 m_touchBegan;
    Vec2 m_touchMoved;
    Vec2 m_touchEnded;
};

}  // namespace kavro::engine
