// Mouse, wheel, keyboard, text input and window events reach the engine as the console
// expects them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/render/input_router.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/scroll_view.h"
#include "render_test_env.h"

namespace kavro::engine::render::test {
namespace {

using Type = Widget::TouchEventType;

// Feeds synthetic SDL events into the queue, runs a frame, and checks what came out the other
// side. Pushed events wait until Frame(), so each test queues its input, runs the frame and only
// then looks at the results. Touch results arrive as "tag:phase" strings in m_events, written by
// the listener that MakeButton installs. The editing tests build on the same fixture but read the
// edit box and a recording delegate, and the window tests read an application object and the
// renderer's redraw counter.
class InputTest : public RenderTest {
  protected:
    Button* MakeButton(Node* parent, int tag, float x, float y, float w, float h) {
        Button* b = Button::Create("Textures/Img_Button_N.png");
        b->SetAnchorPoint(Vec2(0, 0));
        b->SetPosition(x, y);
        b->SetContentSize(Size(w, h));
        b->SetTouchEventListener([this](Ref* sender, Type type) {
            // Indexed by the enum's integer value, so the order here must match the order of
            // TouchEventType's enumerators.
            static const char* names[] = {"began", "moved", "ended", "canceled"};
            m_events.push_back(std::to_string(static_cast<Node*>(sender)->GetTag()) + ":" +
                               names[static_cast<int>(type)]);
        });
        parent->AddChild(b, 0, tag);
        return b;
    }
    ScrollView* MakeList() {
        ScrollView* scroll = ScrollView::Create();
        scroll->SetAnchorPoint(Vec2(0, 0));
        scroll->SetPosition(100, 100);
        scroll->SetContentSize(Size(300, 300));
        // The content is 1200 high in a view of 300, which leaves 900 units to scroll.
        scroll->SetInnerContainerSize(Size(300, 1200));
        scroll->JumpToTop();
        m_pScene->AddChild(scroll);
        return scroll;
    }
    std::vector<std::string> m_events;
};

TEST_F(InputTest, MouseClicksReachTheWidgetUnderThePointer) {
    MakeButton(m_pScene, 1, 0, 0, 100, 100);
    // Covers x 200 to 300 and y 1000 to 1100 with y pointing up, so a click at (250, 1050) hits
    // this button and not the first.
    MakeButton(m_pScene, 2, 200, 1000, 100, 100);
    Click(Vec2(250, 1050));
    Frame();
    Click(Vec2(50, 50));
    Frame();
    EXPECT_EQ(m_events, (std::vector<std::string>{"2:began", "2:ended", "1:began", "1:ended"}));
}

TEST_F(InputTest, LetterboxedWindowMapsBackToDesignCoordinates) {
    // A 720 x 1280 design in a 1000 x 1000 window scales by 1000 / 1280 = 0.78125. It is then
    // 562.5 wide, leaving a bar of 218.75 on either side.
    Open(1000, 1000);
    MakeButton(m_pScene, 7, 620, 1180, 100, 100);  // top-right corner of the design area
    // The design area is x 218.75..781.25 of the window; its top-right corner is (781, 0).
    const Vec2 design = m_pRenderer->WindowToDesign(775, 5);
    // The mapping takes the pixel's centre, hence 775.5 and 5.5: the result is about (712.6,
    // 1273.0), just inside the top-right corner.
    EXPECT_NEAR(design.x, (775.5 - 218.75) / 0.78125, 0.01);
    EXPECT_NEAR(design.y, 1280 - 5.5 / 0.78125, 0.01);
    Click(Vec2(700, 1260));
    Frame();
    EXPECT_EQ(m_events, (std::vector<std::string>{"7:began", "7:ended"}));

    // A press on the letterbox starts nothing, even beside a widget at the design edge.
    m_events.clear();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    // Raw window pixels, because this point has no place in the design area: 900 lies right of its
    // edge at 781.25. The height is level with the button, so only x keeps the press off it.
    e.button.x = 900;
    e.button.y = 10;
    SDL_PushEvent(&e);
    // SDL_PushEvent copies the event into the queue, so the same struct can be reused for the
    // release with its position and button unchanged.
    e.type = SDL_MOUSEBUTTONUP;
    SDL_PushEvent(&e);
    Frame();
    EXPECT_TRUE(m_events.empty());
}

TEST_F(InputTest, DraggingMovesAndLiftingElsewhereCancels) {
    MakeButton(m_pScene, 3, 0, 0, 100, 100);
    PushMouse(SDL_MOUSEBUTTONDOWN, Vec2(50, 50));
    PushMouse(SDL_MOUSEMOTION, Vec2(60, 60));
    // This point is outside the button, yet the button that took the press still gets "moved".
    // Where the release happens decides between "ended" and "canceled".
    PushMouse(SDL_MOUSEMOTION, Vec2(400, 400));
    PushMouse(SDL_MOUSEBUTTONUP, Vec2(400, 400));
    Frame();
    EXPECT_EQ(m_events, (std::vector<std::string>{"3:began", "3:moved", "3:moved", "3:canceled"}));
}

TEST_F(InputTest, DraggingAListScrollsIt) {
    ScrollView* list = MakeList();
    MakeButton(list, 4, 0, 1100, 300, 60);
    const float top = list->GetInnerContainerPosition().y;
    // The pointer rises 80 units in y-up coordinates, so the content must rise too. Only the
    // direction is checked, not the distance.
    PushMouse(SDL_MOUSEBUTTONDOWN, Vec2(200, 300));
    PushMouse(SDL_MOUSEMOTION, Vec2(200, 340));
    PushMouse(SDL_MOUSEMOTION, Vec2(200, 380));
    PushMouse(SDL_MOUSEBUTTONUP, Vec2(200, 380));
    Frame();
    EXPECT_GT(list->GetInnerContainerPosition().y, top);
}

TEST_F(InputTest, WheelScrollsTheListUnderThePointerOnly) {
    ScrollView* list = MakeList();
    MakeButton(list, 5, 0, 1100, 300, 60);  // a row under the pointer takes no wheel
    const float top = list->GetInnerContainerPosition().y;
    PushWheel(Vec2(200, 380), 0, -2);  // two notches down
    Frame();
    // Scrolling down raises the inner container, by one kWheelStep per notch. The notch back up
    // below then leaves it one step above the start.
    EXPECT_FLOAT_EQ(list->GetInnerContainerPosition().y, top + 2 * InputRouter::kWheelStep);
    PushWheel(Vec2(200, 380), 0, 1);
    Frame();
    EXPECT_FLOAT_EQ(list->GetInnerContainerPosition().y, top + InputRouter::kWheelStep);
    // Beside the list nothing moves.
    PushWheel(Vec2(600, 380), 0, -1);
    Frame();
    EXPECT_FLOAT_EQ(list->GetInnerContainerPosition().y, top + InputRouter::kWheelStep);
    EXPECT_TRUE(m_events.empty());
}

TEST_F(InputTest, TouchBlockerStopsTheWheel) {
    ScrollView* list = MakeList();
    const Vec2 before = list->GetInnerContainerPosition();
    Panel* blocker = Panel::Create();
    blocker->SetAnchorPoint(Vec2(0, 0));
    blocker->SetContentSize(Size(720, 1280));
    blocker->SetTouchEnabled(true);
    // Lifts the blocker above the list, and its size covers the whole design area, so the wheel
    // meets it first wherever the pointer is.
    blocker->SetGlobalZOrder(10000);
    m_pScene->AddChild(blocker);
    PushWheel(Vec2(200, 300), 0, -1);
    Frame();
    EXPECT_EQ(list->GetInnerContainerPosition(), before);
}

// The delegate calls of the login boxes, in order.
struct RecordingDelegate : EditBoxDelegate {
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("begin"); }
    void editBoxEditingDidEndWithAction(EditBox*, EditBox::EndAction action) override {
        // Recorded as the enum's number, so expectations such as "end:3" and "end:1" depend on the
        // values of EndAction.
        calls.push_back("end:" + std::to_string(static_cast<int>(action)));
    }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        calls.push_back("changed:" + text);
    }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
    std::vector<std::string> calls;
};

class EditingTest : public InputTest {
  protected:
    EditBox* MakeBox(EditBox::InputMode mode, int maxLength = 10) {
        EditBox* box = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
        box->SetAnchorPoint(Vec2(0, 0));
        box->SetPosition(260, 830);
        // All boxes made here share one recorder, so the calls of two boxes in one test would be
        // mixed in a single list.
        box->SetDelegate(&m_delegate);
        box->SetInputMode(mode);
        box->SetMaxLength(maxLength);
        m_pScene->AddChild(box);
        return box;
    }
    RecordingDelegate m_delegate;
};

TEST_F(EditingTest, KoreanTextReachesTheFocusedBoxThroughItsDelegate) {
    EditBox* box = MakeBox(EditBox::InputMode::kSingleLine);
    EXPECT_FALSE(SDL_IsTextInputActive());
    // Inside the box, which spans x 260 to 560 and y 830 to 910.
    Click(Vec2(400, 870));
    Frame();
    ASSERT_TRUE(box->IsEditing());
    EXPECT_TRUE(SDL_IsTextInputActive());

    // The input method composes a syllable, then commits it.
    PushComposition("ㅎ");
    Frame();
    // Unfinished text is held by the renderer, not the box: the box stays empty and its delegate
    // hears nothing until the text is committed.
    EXPECT_EQ(m_pRenderer->GetComposition(), "ㅎ");
    EXPECT_EQ(box->GetText(), "");
    PushComposition("홍");
    // The commit clears the composition. Each committed piece gives its own "changed" call, even
    // when both arrive in one frame.
    PushText("홍");
    PushText("길동");
    Frame();
    EXPECT_EQ(box->GetText(), "홍길동");
    EXPECT_EQ(m_pRenderer->GetComposition(), "");

    // Removes one whole syllable, which is three bytes in UTF-8, not one byte.
    PushKey(SDLK_BACKSPACE);
    Frame();
    EXPECT_EQ(box->GetText(), "홍길");
    PushKey(SDLK_RETURN);
    Frame();
    EXPECT_FALSE(box->IsEditing());
    EXPECT_FALSE(SDL_IsTextInputActive());
    EXPECT_EQ(m_delegate.calls, (std::vector<std::string>{"begin", "changed:홍", "changed:홍길동",
                                                          "changed:홍길", "end:3", "return"}));
}

TEST_F(EditingTest, KeysWhileComposingBelongToTheInputMethod) {
    EditBox* box = MakeBox(EditBox::InputMode::kSingleLine);
    box->OpenKeyboard();
    Frame();
    PushText("가");
    Frame();
    PushComposition("ㄴ");
    Frame();
    // The pending composition keeps both keys from the box: backspace must not delete the
    // committed syllable, and return must not end editing.
    PushKey(SDLK_BACKSPACE);
    PushKey(SDLK_RETURN);
    Frame();
    EXPECT_EQ(box->GetText(), "가");
    EXPECT_TRUE(box->IsEditing());
}

TEST_F(EditingTest, BoxRulesApplyToTypedText) {
    EditBox* box = MakeBox(EditBox::InputMode::kSingleLine, 3);
    box->OpenKeyboard();
    Frame();
    // Five syllables against a limit of three: the first three are kept and the rest dropped. The
    // limit counts characters, since three syllables already take nine bytes.
    PushText("가나다라마");
    Frame();
    EXPECT_EQ(box->GetText(), "가나다");
    // Return in a single-line box ends editing even with Shift.
    PushKey(SDLK_RETURN, KMOD_LSHIFT);
    Frame();
    EXPECT_FALSE(box->IsEditing());
}

TEST_F(EditingTest, MultiLineBoxTakesShiftReturnAsALineFeed) {
    EditBox* box = MakeBox(EditBox::InputMode::kAny, 100);
    box->OpenKeyboard();
    Frame();
    PushText("메모");
    // Text and keys share one frame, so the line feed lands between the two pieces only if events
    // are handled in the order they were queued.
    PushKey(SDLK_RETURN, KMOD_LSHIFT);
    PushText("둘째 줄");
    PushKey(SDLK_TAB);
    Frame();
    EXPECT_EQ(box->GetText(), "메모\n둘째 줄");
    EXPECT_FALSE(box->IsEditing());
    EXPECT_EQ(m_delegate.calls.back(), "end:1");  // tab to next
}

TEST_F(EditingTest, TypingWithNoBoxFocusedChangesNothing) {
    EditBox* box = MakeBox(EditBox::InputMode::kSingleLine);
    // The box exists but was neither clicked nor opened, so it has no focus and the keys must not
    // reach it.
    PushKey(SDLK_BACKSPACE);
    PushKey(SDLK_a);
    Frame();
    EXPECT_EQ(box->GetText(), "");
    EXPECT_TRUE(m_delegate.calls.empty());
}

struct CountingApp : Application {
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {
        ++background;
        Director::Instance().StopAnimation();
    }
    void applicationWillEnterForeground() override {
        ++foreground;
        Director::Instance().StartAnimation();
    }
    int background = 0;
    int foreground = 0;
};

TEST_F(InputTest, MinimiseAndRestoreAreBackgroundAndForeground) {
    // The object is not handed to anything here; the counters show that the engine finds it by
    // itself.
    CountingApp app;
    Button* button = MakeButton(m_pScene, 9, 0, 0, 100, 100);
    // Left without a release on purpose, so that a touch is still in progress when the window is
    // minimised.
    PushMouse(SDL_MOUSEBUTTONDOWN, Vec2(50, 50));
    Frame();
    const uint64_t redraws = m_pRenderer->GetStats().redraws;

    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Frame();
    EXPECT_EQ(app.background, 1);
    EXPECT_TRUE(m_pRenderer->IsInBackground());
    // The finger that was down is cancelled; nothing is drawn while in the background.
    EXPECT_EQ(m_events.back(), "9:canceled");
    // Gives the renderer something new to draw, so an unchanged redraw count shows that drawing
    // really is suspended.
    button->SetTitleText("변경");
    Frame();
    EXPECT_EQ(m_pRenderer->GetStats().redraws, redraws);
    // A repeated minimise must not notify the application again, so the count stays at 1.
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    Frame();
    EXPECT_EQ(app.background, 1);

    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    Frame();
    EXPECT_EQ(app.foreground, 1);
    EXPECT_FALSE(m_pRenderer->IsInBackground());
    // The title changed in the background is drawn once the window is back.
    EXPECT_GT(m_pRenderer->GetStats().redraws, redraws);
}

TEST_F(InputTest, ClosingTheWindowEndsTheLoop) {
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    Frame();
    // Closing the window only raises the end request on the Director, and that flag is what is
    // checked.
    EXPECT_TRUE(Director::Instance().IsEndRequested());
}

}  // namespace
}  // namespace kavro::engine::render::test
