/*
 * Touches handed to a widget become listener calls, with the touch positions and the highlight
 * updated before the listener hears of the phase. A lift counts as a tap only if the widget can
 * still be hit at that moment; otherwise it is reported as a cancel. Subclasses build on these
 * handlers and on NotifyTouch.
 */
#include "engine/widgets/widget.h"

namespace kavro::engine {

Widget::Widget() {
    SetAnchorPoint(Vec2(0.5f, 0.5f));
}

Widget* Widget::Create() {
    return CreateAutoreleased<Widget>();
}

bool Widget::HitTest(const Vec2& worldPoint) const {
    if (!GetBoundingBoxWorld().ContainsPoint(worldPoint)) {
        return false;
    }
    // A child scrolled out of a clipping ancestor keeps its own bounding box, so the ancestors
    // have to be tested too, up to the root.
    for (const Node* p = GetParent(); p != nullptr; p = p->GetParent()) {
        if (p->ClipsChildren() && !p->GetBoundingBoxWorld().ContainsPoint(worldPoint)) {
            return false;
        }
    }
    return true;
}

bool Widget::OnTouchBegan(const Touch& touch) {
    m_touchBegan = touch.location;
    // Starts at the landing point, so the move position is valid even if the finger never moves.
    m_touchMoved = touch.location;
    m_bHighlighted = true;
    NotifyTouch(TouchEventType::kBegan);
    return true;
}

void Widget::OnTouchMoved(const Touch& touch) {
    m_touchMoved = touch.location;
    // The pressed look goes off when the finger slides away and comes back when it returns.
    m_bHighlighted = HitTest(touch.location);
    NotifyTouch(TouchEventType::kMoved);
}

void Widget::OnTouchEnded(const Touch& touch) {
    m_touchEnded = touch.location;
    // Lifted elsewhere than over the widget, or the widget was hidden, disabled or taken out
    // of the scene while the finger was down: no tap.
    const bool inside = IsRunning() && IsVisibleInTree() && IsEnabled() && HitTest(touch.location);
    m_bHighlighted = false;
    if (!inside) {
        NotifyTouch(TouchEventType::kCanceled);
        return;
    }
    // NotifyTouch holds the widget only during its own call; this reference keeps it alive for
    // OnClicked if the listener removed it.
    Retain();
    NotifyTouch(TouchEventType::kEnded);
    OnClicked();
    Release();
}

void Widget::OnTouchCancelled(const Touch& touch) {
    m_touchEnded = touch.location;
    m_bHighlighted = false;
    NotifyTouch(TouchEventType::kCanceled);
}

bool Widget::InterceptTouch(TouchPhase, Widget*, const Touch&) {
    return false;
}

void Widget::NotifyTouch(TouchEventType type) {
    if (!m_listener) {
        return;
    }
    Retain();
    // A copy: the listener may replace itself.
    TouchEventListener listener = m_listener;
    listener(this, type);
    Release();
}

}  // namespace kavro::engine
