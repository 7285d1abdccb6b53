// A scroll view: a clipping window onto an inner container that holds the content.
//
// Children added to the scroll view go into the inner container, and the child look-ups,
// GetChildren and RemoveAllChildren answer for it. The inner container is never smaller than
// the view; its position is that of its bottom-left corner in the view and stays within
// [view - inner, 0] on each axis, so "top" means y = view height - inner height.
//
// Dragging moves the container along the allowed direction (a widget inside loses the touch to
// the view once the finger has moved 10 units); the jump and scroll operations move it by code,
// a scroll over a duration being stepped by the scheduler. Every change of the container's
// position is reported as kContainerMoved; a drag also reports kScrollingBegan, kScrolling and
// kScrollingEnded, and reaching an edge kScrollToTop / Bottom / Left / Right.
#pragma once

#include <functional>

#include "engine/widgets/panel.h"

namespace kavro::engine {

class ScrollView : public Panel {
  public:
    enum class Direction { kNone, kVertical, kHorizontal, kBoth };
    enum class EventType {
        kScrollToTop,
        kScrollToBottom,
        kScrollToLeft,
        kScrollToRight,
        kScrolling,
        kContainerMoved,
        kScrollingBegan,
        kScrollingEnded,
        kAutoscrollEnded,
    };
    using EventListener = std::function<void(Ref* sender, EventType type)>;
    static constexpr float kDragThreshold = 10.0f;

    ScrollView();
    ~ScrollView() override;
    static ScrollView* Create();
    bool init() override;

    void SetDirection(Direction direction) { m_direction = direction; }
    Direction GetDirection() const { return m_direction; }
    void SetEventListener(EventListener listener) { m_eventListener = std::move(listener); }
    void SetScrollBarEnabled(bool enabled) { m_bScrollBar = enabled; }
    bool IsScrollBarEnabled() const { return m_bScrollBar; }
    // The scroll indicator: at every edge beyond which content lies (along an allowed
    // direction), the view shades that edge and shows an arrow pointing at the hidden part.
    // On by default and independent of the scroll bar, so a list whose scroll bar is switched
    // off still tells that it scrolls.
    void SetScrollIndicatorEnabled(bool enabled) { m_bScrollIndicator = enabled; }
    bool IsScrollIndicatorEnabled() const { return m_bScrollIndicator; }
    struct HiddenContent {
        bool left = false;
        bool right = false;
        bool top = false;
        bool bottom = false;
    };
    // Which edges have content beyond them that scrolling along an allowed direction shows
    // (more than half a unit, so rounding never shows an arrow); none while the view is empty.
    HiddenContent GetHiddenContent() const;

    Panel* GetInnerContainer() const { return m_pInner; }
    // Clamped to at least the view's size; keeps the content's top edge where it was.
    void SetInnerContainerSize(const Size& size);
    const Size& GetInnerContainerSize() const;
    // Clamped to the allowed range.
    void SetInnerContainerPosition(const Vec2& position);
    const Vec2& GetInnerContainerPosition() const;
    // The view resized: the inner container is grown to fit and re-clamped.
    void SetContentSize(const Size& size) override;

    void JumpToTop();
    void JumpToBottom();
    void JumpToLeft();
    void JumpToRight();
    void JumpToTopLeft();
    // 0 is the top (left), 100 the bottom (right).
    void JumpToPercentVertical(float percent);
    void JumpToPercentHorizontal(float percent);
    // The same over `seconds` (0: at once), ending with kAutoscrollEnded.
    void ScrollToTop(float seconds);
    void ScrollToBottom(float seconds);
    void ScrollToPercentVertical(float percent, float seconds);
    void ScrollToPercentHorizontal(float percent, float seconds);
    bool IsAutoScrolling() const { return m_bAutoScrolling; }
    bool IsDragging() const { return m_bDragging; }

    // Child handling redirected to the inner container.
    Node* GetChildByName(const std::string& name) const override;
    Node* GetChildByTag(int tag) const override;
    const std::vector<Node*>& GetChildren() const override;
    void RemoveChild(Node* child, bool cleanup = true) override;
    void RemoveAllChildren() override;

    bool OnTouchBegan(const Touch& touch) override;
    void OnTouchMoved(const Touch& touch) override;
    void OnTouchEnded(const Touch& touch) override;
    void OnTouchCancelled(const Touch& touch) override;
    bool InterceptTouch(TouchPhase phase, Widget* child, const Touch& touch) override;

  protected:
    void InsertChild(Node* child, int localZOrder) override;
    // The inner container's children changed (a list view lays its items out again).
    virtual void OnContentChanged() {}
    void NotifyEvent(EventType type);
    Vec2 ClampPosition(const Vec2& position) const;
    // Moves the container (clamped); reports kContainerMoved and edge events when it moved.
    void MoveInnerTo(const Vec2& position);

  private:
    void StartAutoScroll(const Vec2& target, float seconds);
    void DragBy(const Vec2& delta);
    void EndDrag();

    Panel* m_pInner = nullptr;  // retained as a child
    Direction m_direction = Direction::kVertical;
    EventListener m_eventListener;
    bool m_bScrollBar = true;
    bool m_bScrollIndicator = true;
    bool m_bDragging = false;
    bool m_bAutoScrolling = false;
    Vec2 m_autoStart;
    Vec2 m_autoTarget;
    float m_fAutoDuration = 0.0f;
    float m_fAutoElapsed = 0.0f;
};

}  // namespace kavro::engine
