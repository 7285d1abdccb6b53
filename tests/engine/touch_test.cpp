// Touch dispatch: offer order by global z and drawing order, swallowing, the touch blocker,
// phases, and scroll views taking over drags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/widgets/button.h"
#include "engine/widgets/check_box.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/slider.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

using Type = Widget::TouchEventType;

// The buttons made here share one event log, so a test can compare both which widget was reached
// and in what order. Tests that tap in several rounds clear the log between them.
class TouchTest : public EngineTest {
  protected:
    // A button at (x, y) bottom-left, size w x h, that records its events as "tag:phase".
    Button* MakeButton(Node* parent, int tag, float x, float y, float w = 100, float h = 100) {
        Button* b = Button::Create();
        b->SetAnchorPoint(Vec2(0, 0));
        b->SetPosition(x, y);
        b->SetContentSize(Size(w, h));
        // The tag is read from the sender when an event arrives, so it does not matter that
        // AddChild sets it only after the listener is installed.
        b->SetTouchEventListener([this](Ref* sender, Type type) {
            // The phase's numeric value indexes this table, so the order of the names must follow
            // the order of the enumerators.
            static const char* names[] = {"began", "moved", "ended", "canceled"};
            m_events.push_back(std::to_string(static_cast<Node*>(sender)->GetTag()) + ":" +
                               names[static_cast<int>(type)]);
        });
        parent->AddChild(b, 0, tag);
        return b;
    }
    // The panel sits under a root of its own, which lets a test hide the whole blocker through
    // GetParent. Its global z of 10000 puts it ahead of ordinary widgets at 0, and a widget has to
    // go higher than that to be reached.
    Panel* MakeBlocker() {
        Node* root = Node::Create();
        Panel* panel = Panel::Create();
        panel->SetAnchorPoint(Vec2(0, 0));
        panel->SetContentSize(Size(720, 1280));
        panel->SetTouchEnabled(true);
        panel->SetGlobalZOrder(10000);
        root->AddChild(panel, 0, 0);
        m_pScene->AddChild(root);
        return panel;
    }
    std::vector<std::string> m_events;
};

TEST_F(TouchTest, ATapReportsBeganThenEnded) {
    MakeButton(m_pScene, 1, 0, 0);
    Tap(Vec2(50, 50));
    EXPECT_EQ(m_events, (std::vector<std::string>{"1:began", "1:ended"}));
}

TEST_F(TouchTest, LiftingOutsideTheWidgetCancelsInsteadOfEnding) {
    MakeButton(m_pScene, 1, 0, 0);
    Director& d = Director::Instance();
    d.DispatchTouch(TouchPhase::kBegan, 0, Vec2(50, 50));
    // The point is outside the 100 x 100 button, but the move is still reported: the widget that
    // took the began keeps the touch. Where the finger is lifted then decides between ended and
    // canceled.
    d.DispatchTouch(TouchPhase::kMoved, 0, Vec2(300, 300));
    d.DispatchTouch(TouchPhase::kEnded, 0, Vec2(300, 300));
    EXPECT_EQ(m_events, (std::vector<std::string>{"1:began", "1:moved", "1:canceled"}));
}

// Both buttons cover the same square, so only order can decide. The later one wins at first, then
// global z 5 lifts the earlier one over it.
TEST_F(TouchTest, HigherGlobalZWinsAndOnEqualZTheLaterDrawnWins) {
    MakeButton(m_pScene, 1, 0, 0);
    MakeButton(m_pScene, 2, 0, 0);
    Tap(Vec2(50, 50));
    EXPECT_EQ(m_events, (std::vector<std::string>{"2:began", "2:ended"}));

    m_events.clear();
    auto* low = dynamic_cast<Button*>(m_pScene->GetChildByTag(1));
    ASSERT_NE(low, nullptr);
    low->SetGlobalZOrder(5);
    Tap(Vec2(50, 50));
    EXPECT_EQ(m_events, (std::vector<std::string>{"1:began", "1:ended"}));

    // Local z order decides drawing order among siblings.
    m_events.clear();
    // Global z goes back to 0 so that the two are equal again and the local z order alone decides
    // the last round.
    low->SetGlobalZOrder(0);
    low->SetLocalZOrder(3);
    Tap(Vec2(50, 50));
    EXPECT_EQ(m_events, (std::vector<std::string>{"1:began", "1:ended"}));
}

TEST_F(TouchTest, ANonSwallowingWidgetPassesTheTouchOnBothGetAllPhases) {
    MakeButton(m_pScene, 1, 0, 0);
    Button* top = MakeButton(m_pScene, 2, 0, 0);
    top->SetSwallowTouches(false);
    // The result counts the widgets that took the touch, here the top button and the one below it.
    // Both then get the end as well, top one first.
    EXPECT_EQ(Director::Instance().DispatchTouch(TouchPhase::kBegan, 0, Vec2(50, 50)), 2u);
    Director::Instance().DispatchTouch(TouchPhase::kEnded, 0, Vec2(50, 50));
    EXPECT_EQ(m_events, (std::vector<std::string>{"2:began", "1:began", "2:ended", "1:ended"}));
}

TEST_F(TouchTest, HiddenDisabledOrUntouchableWidgetsLetTouchesFallThrough) {
    MakeButton(m_pScene, 1, 0, 0);
    Button* top = MakeButton(m_pScene, 2, 0, 0);
    struct Case {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers. True switches
        // the obstacle on and false takes it off again.
        void (*apply)(Button*, bool);
    };
    const Case cases[] = {
        {"hidden", [](Button* b, bool on) { b->SetVisible(!on); }},
        {"disabled", [](Button* b, bool on) { b->SetEnabled(!on); }},
        {"touch off", [](Button* b, bool on) { b->SetTouchEnabled(!on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_events.clear();
        c.apply(top, true);
        Tap(Vec2(50, 50));
        EXPECT_EQ(m_events, (std::vector<std::string>{"1:began", "1:ended"}));
        // The top button is restored after each round, so each case tests its own condition and
        // not one left over from the case before.
        c.apply(top, false);
    }
}

TEST_F(TouchTest, TheBlockerSwallowsEveryTouchExceptOnTheWidgetLiftedAbove) {
    Button* a = MakeButton(m_pScene, 1, 0, 0);
    MakeButton(m_pScene, 2, 200, 0);
    Panel* blocker = MakeBlocker();
    int blockerTouches = 0;
    // Only began is counted, so one tap adds one however many phases the blocker receives.
    blocker->SetTouchEventListener([&](Ref*, Type type) {
        if (type == Type::kBegan) {
            ++blockerTouches;
        }
    });

    Tap(Vec2(50, 50));
    Tap(Vec2(250, 50));
    EXPECT_TRUE(m_events.empty());
    EXPECT_EQ(blockerTouches, 2);

    // One step above the blocker's 10000 is enough. Of the next two taps the first reaches this
    // button and the second is still swallowed, which takes the blocker's count from 2 to 3.
    a->SetGlobalZOrder(10001);
    Tap(Vec2(50, 50));
    Tap(Vec2(250, 50));
    EXPECT_EQ(m_events, (std::vector<std::string>{"1:began", "1:ended"}));
    EXPECT_EQ(blockerTouches, 3);

    // Hiding the blocker's root frees everything.
    m_events.clear();
    // Only the parent is hidden and the panel's own flag stays set, so the dispatcher must be
    // taking ancestors into account.
    blocker->GetParent()->SetVisible(false);
    Tap(Vec2(250, 50));
    EXPECT_EQ(m_events, (std::vector<std::string>{"2:began", "2:ended"}));
}

// Each tap gives two entries: the touch listener's ended, which still sees the old state, then the
// check box's own event for the new one. From unselected, two taps read off, selected, on,
// unselected. A handler for ended that needs the new state has to invert what it reads.
TEST_F(TouchTest, ACheckBoxTellsTheTouchHandlerBeforeItFlips) {
    CheckBox* box = CheckBox::Create();
    box->SetAnchorPoint(Vec2(0, 0));
    box->SetContentSize(Size(50, 50));
    m_pScene->AddChild(box);
    std::vector<std::string> seen;
    box->SetTouchEventListener([&](Ref* s, Type type) {
        if (type == Type::kEnded) {
            seen.push_back(static_cast<CheckBox*>(s)->IsSelected() ? "ended:on" : "ended:off");
        }
    });
    box->SetEventListener([&](Ref*, CheckBox::EventType type) {
        seen.push_back(type == CheckBox::EventType::kSelected ? "selected" : "unselected");
    });
    Tap(Vec2(25, 25));
    Tap(Vec2(25, 25));
    EXPECT_EQ(seen, (std::vector<std::string>{"ended:off", "selected", "ended:on", "unselected"}));
}

// The bar spans x 100 to 300, so x = 150 is 50 / 200 = 25 percent and x = 250 is 75. At x = 600
// the value is held at 100, and lifting at the same point reports no further change. The began
// already sets the value, without waiting for a move.
TEST_F(TouchTest, SliderFollowsTheFingerAndItsReleaseCountsAnywhere) {
    Slider* slider = Slider::Create();
    slider->SetAnchorPoint(Vec2(0, 0));
    slider->SetPosition(100, 100);
    slider->SetContentSize(Size(200, 40));
    m_pScene->AddChild(slider);
    std::vector<int> changes;
    slider->SetEventListener([&](Ref* s, Slider::EventType type) {
        if (type == Slider::EventType::kPercentChanged) {
            changes.push_back(static_cast<Slider*>(s)->GetPercent());
        }
    });
    int ended = 0;
    // The comparison adds 1 for an ended and 0 for any other phase. The finger lifts well outside
    // the bar, where a button would report canceled.
    slider->SetTouchEventListener([&](Ref*, Type type) { ended += type == Type::kEnded; });
    Director& d = Director::Instance();
    d.DispatchTouch(TouchPhase::kBegan, 0, Vec2(150, 120));
    d.DispatchTouch(TouchPhase::kMoved, 0, Vec2(250, 120));
    d.DispatchTouch(TouchPhase::kMoved, 0, Vec2(600, 500));  // off the bar: clamped
    d.DispatchTouch(TouchPhase::kEnded, 0, Vec2(600, 500));
    EXPECT_EQ(changes, (std::vector<int>{25, 75, 100}));
    EXPECT_EQ(ended, 1);
}

TEST_F(TouchTest, ScrollViewTakesADragFromARowAndTheRowIsCancelled) {
    ScrollView* view = ScrollView::Create();
    view->SetAnchorPoint(Vec2(0, 0));
    view->SetContentSize(Size(300, 300));
    view->SetDirection(ScrollView::Direction::kVertical);
    view->SetInnerContainerSize(Size(300, 900));
    m_pScene->AddChild(view);
    // The position is inside the inner container. With the container at 300 - 900 = -600, the
    // row's 800 to 900 shows at world y 200 to 300, so the touch at y = 250 lands on it.
    MakeButton(view, 4100, 0, 800, 300, 100);  // the top row, shown
    std::vector<ScrollView::EventType> scrollEvents;
    view->SetEventListener([&](Ref*, ScrollView::EventType t) { scrollEvents.push_back(t); });
    const float startY = view->GetInnerContainerPosition().y;
    EXPECT_EQ(startY, -600.0f);  // showing the top

    Director& d = Director::Instance();
    d.DispatchTouch(TouchPhase::kBegan, 0, Vec2(50, 250));
    d.DispatchTouch(TouchPhase::kMoved, 0, Vec2(50, 255));  // within the threshold: still the row
    d.DispatchTouch(TouchPhase::kMoved, 0, Vec2(50, 280));  // a drag now
    d.DispatchTouch(TouchPhase::kMoved, 0, Vec2(50, 330));
    d.DispatchTouch(TouchPhase::kEnded, 0, Vec2(50, 330));
    // The row hears the small move, then a cancel in place of the move that became a drag. After
    // that the touch belongs to the view, so the row gets no ended and a scroll cannot count as a
    // tap on it.
    EXPECT_EQ(m_events, (std::vector<std::string>{"4100:began", "4100:moved", "4100:canceled"}));
    // The list moves 330 - 255 = 75, not the full 80 from the first touch: the 5 units before the
    // view took over are not made up, so the content does not jump.
    EXPECT_EQ(view->GetInnerContainerPosition().y, startY + 75.0f);
    // Calling front or back on an empty vector is undefined, so this check has to stop the test.
    ASSERT_FALSE(scrollEvents.empty());
    EXPECT_EQ(scrollEvents.front(), ScrollView::EventType::kScrollingBegan);
    EXPECT_EQ(scrollEvents.back(), ScrollView::EventType::kScrollingEnded);
}

TEST_F(TouchTest, ARowScrolledOutOfItsClippingViewCannotBeTouched) {
    ScrollView* view = ScrollView::Create();
    view->SetAnchorPoint(Vec2(0, 0));
    view->SetPosition(0, 100);
    view->SetContentSize(Size(300, 200));
    view->SetInnerContainerSize(Size(300, 600));
    m_pScene->AddChild(view);
    // While the top is shown this row lies at world y 40..100: inside its own box, but below
    // the view's window.
    MakeButton(view, 4100, 0, 340, 300, 60);
    MakeButton(m_pScene, 1, 0, 0, 300, 100);  // underneath, outside the view
    // The rest of the test depends on this start. The view's bottom is at 100, so the row's lower
    // edge is at 100 - 400 + 340 = 40.
    ASSERT_EQ(view->GetInnerContainerPosition().y, -400.0f);
    Tap(Vec2(50, 50));
    EXPECT_EQ(m_events, (std::vector<std::string>{"1:began", "1:ended"}));
    m_events.clear();
    view->SetInnerContainerPosition(Vec2(0, -300));  // the row now at world y 140..200
    // Button 1 reaches only up to y = 100, so at 170 the row alone can answer, now that it lies
    // inside the window of 100 to 300.
    Tap(Vec2(50, 170));
    EXPECT_EQ(m_events, (std::vector<std::string>{"4100:began", "4100:ended"}));
}

// In both halves the finger lifts exactly where it went down, so position can't be the reason for
// the cancel. The widget's state is looked at again when the touch ends.
TEST_F(TouchTest, AWidgetRemovedOrHiddenWhileTheFingerIsDownGetsNoTap) {
    Director& d = Director::Instance();
    Button* removed = MakeButton(m_pScene, 1, 0, 0);
    d.DispatchTouch(TouchPhase::kBegan, 0, Vec2(50, 50));
    removed->RemoveFromParent();  // the dispatcher keeps it alive until the touch ends
    d.DispatchTouch(TouchPhase::kEnded, 0, Vec2(50, 50));
    Button* hidden = MakeButton(m_pScene, 2, 0, 0);
    d.DispatchTouch(TouchPhase::kBegan, 0, Vec2(50, 50));
    // The button stays in the scene here, so being hidden is enough by itself to turn the end into
    // a cancel.
    hidden->SetVisible(false);
    d.DispatchTouch(TouchPhase::kEnded, 0, Vec2(50, 50));
    EXPECT_EQ(m_events,
              (std::vector<std::string>{"1:began", "1:canceled", "2:began", "2:canceled"}));
}

TEST_F(TouchTest, GoingToTheBackgroundCancelsATouchInProgress) {
    MakeButton(m_pScene, 1, 0, 0);
    Director::Instance().DispatchTouch(TouchPhase::kBegan, 0, Vec2(50, 50));
    // The cancel is sent at once and the touch is forgotten. The ended that follows finds no
    // widget holding it, so the log gets no third entry.
    Director::Instance().GetTouchDispatcher().CancelAll();
    Director::Instance().DispatchTouch(TouchPhase::kEnded, 0, Vec2(50, 50));
    EXPECT_EQ(m_events, (std::vector<std::string>{"1:began", "1:canceled"}));
}

}  // namespace
}  // namespace kavro::engine::test
