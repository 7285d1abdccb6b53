/*
 * Moves an inner panel behind a clipping view and reports the movement to a listener. Once init
 * has made the panel, children are added to it and looked up in it. Drags, jumps and timed scrolls
 * end in MoveInnerTo, which clamps the position and raises the edge events; a resize moves the
 * panel itself and raises only kContainerMoved. Positions run from a minimum of 0 or less up to 0:
 * y = 0 shows the bottom of the content, the minimum y its top. Direct touches and touches taken
 * over from a child share m_bDragging.
 */
#include "engine/widgets/scroll_view.h"

#include <algorithm>

namespace kavro::engine {

namespace {
const char* const kAutoScrollKey = "kavro.scrollview.autoscroll";
}  // namespace

ScrollView::ScrollView() {
    SetTouchEnabled(true);
    SetClippingEnabled(true);
}

ScrollView::~ScrollView() = default;

ScrollView* ScrollView::Create() {
    return CreateAutoreleased<ScrollView>();
}

bool ScrollView::init() {
    if (!Panel::init()) {
        return false;
    }
    m_pInner = Panel::Create();
    if (m_pInner == nullptr) {
        return false;
    }
    m_pInner->SetAnchorPoint(Vec2(0, 0));
    m_pInner->SetPosition(0, 0);
    m_pInner->SetContentSize(GetContentSize());
    // Calls the Node version explicitly: m_pInner is already set, so this class's InsertChild
    // would try to add the panel to itself.
    Node::InsertChild(m_pInner, 0);
    return true;
}

const Size& ScrollView::GetInnerContainerSize() const {
    // Static because the method returns a reference, which must outlive the call.
    static const Size kNone;
    return m_pInner != nullptr ? m_pInner->GetContentSize() : kNone;
}

const Vec2& ScrollView::GetInnerContainerPosition() const {
    static const Vec2 kNone;
    return m_pInner != nullptr ? m_pInner->GetPosition() : kNone;
}

Vec2 ScrollView::ClampPosition(const Vec2& position) const {
    const Size view = GetContentSize();
    const Size inner = GetInnerContainerSize();
    // A view 100 wide over content 300 wide gives -200, so x may run from -200 to 0. Content
    // smaller than the view gives 0, which pins it and keeps the lower bound of the clamp from
    // exceeding the upper.
    const float minX = std::min(0.0f, view.width - inner.width);
    const float minY = std::min(0.0f, view.height - inner.height);
    return Vec2(std::clamp(position.x, minX, 0.0f), std::clamp(position.y, minY, 0.0f));
}

ScrollView::HiddenContent ScrollView::GetHiddenContent() const {
    HiddenContent hidden;
    // An empty list hides nothing, however wide its container is kept for the rows to come.
    if (m_pInner == nullptr || m_pInner->GetChildren().empty()) {
        return hidden;
    }
    // An overhang of up to half a unit does not count as hidden content.
    constexpr float kSlack = 0.5f;
    const Size view = GetContentSize();
    const Size inner = m_pInner->GetContentSize();
    const Vec2 at = m_pInner->GetPosition();
    const bool horizontal =
        m_direction == Direction::kHorizontal || m_direction == Direction::kBoth;
    const bool vertical = m_direction == Direction::kVertical || m_direction == Direction::kBoth;
    if (horizontal) {
        hidden.left = at.x < -kSlack;
        hidden.right = at.x + inner.width > view.width + kSlack;
    }
    if (vertical) {
        hidden.bottom = at.y < -kSlack;
        hidden.top = at.y + inner.height > view.height + kSlack;
    }
    return hidden;
}

void ScrollView::SetInnerContainerSize(const Size& size) {
    if (m_pInner == nullptr) {
        return;
    }
    const Size view = GetContentSize();
    const Size old = m_pInner->GetContentSize();
    // The container is kept at least as large as the view, whatever size is asked for.
    const Size grown(std::max(size.width, view.width), std::max(size.height, view.height));
    const Vec2 position = m_pInner->GetPosition();
    // The top edge is what stays put. In a view 100 high, a container of height 200 at y = -100
    // has its top at 100; grown to 300 it moves to y = -200 and the top is still at 100.
    const float top = position.y + old.height;
    m_pInner->SetContentSize(grown);
    // Keep the content's top edge where the view shows it, then respect the new range.
    const Vec2 wanted(position.x, top - grown.height);
    const Vec2 clamped = ClampPosition(wanted);
    if (!(clamped == position)) {
        m_pInner->SetPosition(clamped);
        NotifyEvent(EventType::kContainerMoved);
    }
}

void ScrollView::SetInnerContainerPosition(const Vec2& position) {
    MoveInnerTo(position);
}

void ScrollView::SetContentSize(const Size& size) {
    // The base goes first because SetInnerContainerSize reads the new view size. Passing the
    // current inner size lets the container grow with the view, but a smaller view does not shrink
    // it.
    Panel::SetContentSize(size);
    if (m_pInner != nullptr) {
        SetInnerContainerSize(m_pInner->GetContentSize());
    }
}

void ScrollView::MoveInnerTo(const Vec2& position) {
    if (m_pInner == nullptr) {
        return;
    }
    const Vec2 old = m_pInner->GetPosition();
    const Vec2 now = ClampPosition(position);
    if (now == old) {
        return;
    }
    m_pInner->SetPosition(now);
    // Keeps the view alive through the notifications, since a listener may drop the last other
    // reference to it.
    Retain();
    NotifyEvent(EventType::kContainerMoved);
    // A position far below the range clamps to its minimum on both axes, which gives the top and
    // right limits.
    const Vec2 low = ClampPosition(Vec2(-1e9f, -1e9f));
    if (now.y != old.y) {
        if (now.y == low.y) {
            NotifyEvent(EventType::kScrollToTop);
        } else if (now.y == 0.0f) {
            NotifyEvent(EventType::kScrollToBottom);
        }
    }
    if (now.x != old.x) {
        // The axes run opposite ways: x = 0 is the left edge and the minimum x the right, whereas
        // the minimum y is the top.
        if (now.x == 0.0f) {
            NotifyEvent(EventType::kScrollToLeft);
        } else if (now.x == low.x) {
            NotifyEvent(EventType::kScrollToRight);
        }
    }
    Release();
}

void ScrollView::NotifyEvent(EventType type) {
    if (m_eventListener) {
        // Called through a copy, so a listener that replaces itself does not destroy the callable
        // that is running.
        EventListener listener = m_eventListener;
        listener(this, type);
    }
}

// ---- jumps and scrolls -----------------------------------------------------------------

void ScrollView::JumpToTop() {
    MoveInnerTo(Vec2(GetInnerContainerPosition().x, -1e9f));
}

void ScrollView::JumpToBottom() {
    MoveInnerTo(Vec2(GetInnerContainerPosition().x, 0.0f));
}

void ScrollView::JumpToLeft() {
    MoveInnerTo(Vec2(0.0f, GetInnerContainerPosition().y));
}

void ScrollView::JumpToRight() {
    MoveInnerTo(Vec2(-1e9f, GetInnerContainerPosition().y));
}

void ScrollView::JumpToTopLeft() {
    MoveInnerTo(Vec2(0.0f, -1e9f));
}

void ScrollView::JumpToPercentVertical(float percent) {
    const float low = ClampPosition(Vec2(0, -1e9f)).y;
    const float p = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    // 0 percent is the top and 100 the bottom: with a minimum of -200, 25 percent gives -150.
    MoveInnerTo(Vec2(GetInnerContainerPosition().x, low * (1.0f - p)));
}

void ScrollView::JumpToPercentHorizontal(float percent) {
    const float low = ClampPosition(Vec2(-1e9f, 0)).x;
    const float p = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    // Not inverted as the vertical case is: 0 percent is the left edge, and with a minimum of
    // -200, 25 percent gives -50.
    MoveInnerTo(Vec2(low * p, GetInnerContainerPosition().y));
}

void ScrollView::ScrollToTop(float seconds) {
    StartAutoScroll(ClampPosition(Vec2(GetInnerContainerPosition().x, -1e9f)), seconds);
}

void ScrollView::ScrollToBottom(float seconds) {
    StartAutoScroll(ClampPosition(Vec2(GetInnerContainerPosition().x, 0.0f)), seconds);
}

void ScrollView::ScrollToPercentVertical(float percent, float seconds) {
    const float low = ClampPosition(Vec2(0, -1e9f)).y;
    const float p = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    StartAutoScroll(Vec2(GetInnerContainerPosition().x, low * (1.0f - p)), seconds);
}

void ScrollView::ScrollToPercentHorizontal(float percent, float seconds) {
    const float low = ClampPosition(Vec2(-1e9f, 0)).x;
    const float p = std::clamp(percent, 0.0f, 100.0f) / 100.0f;
    StartAutoScroll(Vec2(low * p, GetInnerContainerPosition().y), seconds);
}

void ScrollView::StartAutoScroll(const Vec2& target, float seconds) {
    // A new scroll replaces the running one, which then ends without a kAutoscrollEnded of its
    // own.
    Unschedule(kAutoScrollKey);
    m_bAutoScrolling = false;
    if (seconds <= 0.0f) {
        // With no duration the move happens at once, and the end is still reported even if the
        // position did not change.
        MoveInnerTo(target);
        NotifyEvent(EventType::kAutoscrollEnded);
        return;
    }
    m_bAutoScrolling = true;
    m_autoStart = GetInnerContainerPosition();
    m_autoTarget = target;
    m_fAutoDuration = seconds;
    m_fAutoElapsed = 0.0f;
    Schedule(
        [this](float dt) {
            m_fAutoElapsed += dt;
            const float t = std::min(1.0f, m_fAutoElapsed / m_fAutoDuration);
            // Interpolates from the stored start instead of adding steps, so rounding does not
            // build up: 0.5 s into a 2 s scroll is a quarter of the way. The last tick uses the
            // target itself, because MoveInnerTo compares positions exactly to detect an edge.
            MoveInnerTo(t >= 1.0f ? m_autoTarget : m_autoStart + (m_autoTarget - m_autoStart) * t);
            if (t >= 1.0f) {
                // Cleared before the event, so a scroll started by the listener is not cancelled
                // by these lines.
                m_bAutoScrolling = false;
                Unschedule(kAutoScrollKey);
                NotifyEvent(EventType::kAutoscrollEnded);
            }
        },
        kAutoScrollKey, 0.0f);
}

// ---- dragging --------------------------------------------------------------------------

void ScrollView::DragBy(const Vec2& delta) {
    Vec2 d = delta;
    if (m_direction == Direction::kVertical || m_direction == Direction::kNone) {
        d.x = 0.0f;
    }
    if (m_direction == Direction::kHorizontal || m_direction == Direction::kNone) {
        d.y = 0.0f;
    }
    MoveInnerTo(GetInnerContainerPosition() + d);
    // Sent for each drag step, even when the position is already at its limit and MoveInnerTo did
    // nothing.
    NotifyEvent(EventType::kScrolling);
}

void ScrollView::EndDrag() {
    if (m_bDragging) {
        m_bDragging = false;
        NotifyEvent(EventType::kScrollingEnded);
    }
}

bool ScrollView::OnTouchBegan(const Touch& touch) {
    Widget::OnTouchBegan(touch);
    m_bDragging = false;
    return true;
}

void ScrollView::OnTouchMoved(const Touch& touch) {
    // The distance is measured from where the touch started, so a slow drift becomes a drag too
    // once it passes the threshold.
    if (!m_bDragging && m_direction != Direction::kNone &&
        (touch.location - touch.startLocation).Length() > kDragThreshold) {
        m_bDragging = true;
        // A drag takes over from a timed scroll, which stops where it is without reporting
        // kAutoscrollEnded. Merely touching the view does not stop it.
        Unschedule(kAutoScrollKey);
        m_bAutoScrolling = false;
        NotifyEvent(EventType::kScrollingBegan);
    }
    if (m_bDragging) {
        DragBy(touch.GetDelta());
    }
    Widget::OnTouchMoved(touch);
}

void ScrollView::OnTouchEnded(const Touch& touch) {
    // Read first, because EndDrag clears the flag.
    const bool dragged = m_bDragging;
    EndDrag();
    if (dragged) {
        // A drag is no tap.
        Widget::OnTouchCancelled(touch);
    } else {
        Widget::OnTouchEnded(touch);
    }
}

void ScrollView::OnTouchCancelled(const Touch& touch) {
    EndDrag();
    Widget::OnTouchCancelled(touch);
}

bool ScrollView::InterceptTouch(TouchPhase phase, Widget* /*child*/, const Touch& touch) {
    // Only a move can claim a child's touch, and only while no drag is running and the view itself
    // accepts touches.
    if (phase != TouchPhase::kMoved || m_bDragging || m_direction == Direction::kNone ||
        !IsTouchEnabled() || !IsEnabled()) {
        return false;
    }
    if ((touch.location - touch.startLocation).Length() <= kDragThreshold) {
        return false;
    }
    // Set here so that a later OnTouchMoved continues this drag and does not report
    // kScrollingBegan a second time.
    m_bDragging = true;
    Unschedule(kAutoScrollKey);
    m_bAutoScrolling = false;
    NotifyEvent(EventType::kScrollingBegan);
    return true;
}

// ---- children --------------------------------------------------------------------------

void ScrollView::InsertChild(Node* child, int localZOrder) {
    if (m_pInner == nullptr) {
        Node::InsertChild(child, localZOrder);
        return;
    }
    m_pInner->AddChild(child, localZOrder);
    // Runs after the child is in place, so an override such as the list's layout already sees it.
    OnContentChanged();
}

Node* ScrollView::GetChildByName(const std::string& name) const {
    return m_pInner != nullptr ? m_pInner->GetChildByName(name) : Node::GetChildByName(name);
}

Node* ScrollView::GetChildByTag(int tag) const {
    return m_pInner != nullptr ? m_pInner->GetChildByTag(tag) : Node::GetChildByTag(tag);
}

const std::vector<Node*>& ScrollView::GetChildren() const {
    return m_pInner != nullptr ? m_pInner->GetChildren() : Node::GetChildren();
}

void ScrollView::RemoveChild(Node* child, bool cleanup) {
    // The inner panel cannot be removed this way; losing it would leave m_pInner pointing at a
    // node the view no longer holds.
    if (m_pInner == nullptr || child == m_pInner) {
        return;
    }
    m_pInner->RemoveChild(child, cleanup);
    OnContentChanged();
}

void ScrollView::RemoveAllChildren() {
    if (m_pInner == nullptr) {
        Node::RemoveAllChildren();
        return;
    }
    m_pInner->RemoveAllChildren();
    OnContentChanged();
}

}  // namespace kavro::engine
