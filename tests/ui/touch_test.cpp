// The touch dispatcher (touch-ended only, by tag), real taps through the engine's touch
// dispatch, the touch block, and the message box buttons.
#include <functional>
#include <thread>

#include "engine/director.h"
#include "scene_fixture.h"
#include "ui/scene_hooks.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;

// Touches take two ways here: Press calls the scene's dispatcher directly, while Tap and
// DispatchTouch go through the engine and so depend on what lies under the finger.
class TouchTest : public SceneTest {
  protected:
    Widget* LoginButton(int tag) {
        return ChildByTag<Widget>(SceneWidgets(*m_pScene).m_Login.pPanel, tag);
    }
    // Skips the engine's hit test, so it also reaches a control that is hidden, covered or closed
    // to touches. Use Tap where that matters.
    void Press(Widget* control, Widget::TouchEventType type = Widget::TouchEventType::kEnded) {
        m_pScene->touchEvent(control, type);
    }
};

TEST_F(TouchTest, OnlyAFinishedTapActsAndItClearsTheNextAfterResultMark) {
    Widget* options = LoginButton(104);
    ASSERT_NE(options, nullptr);
    for (auto type : {Widget::TouchEventType::kBegan, Widget::TouchEventType::kMoved,
                      Widget::TouchEventType::kCanceled}) {
        // Set again for each event type, so that a type which cleared the mark could not hide
        // behind the one before it.
        SceneWidgets(*m_pScene).m_bNextAfterResult = true;
        Press(options, type);
        EXPECT_FALSE(SceneWidgets(*m_pScene).m_OptionPopup.pRoot->IsVisible());
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_bNextAfterResult);
    }
    // Tag 101 has the handler (a real tap reaches the dispatcher) and no command.
    EXPECT_GT(Tap(LoginButton(101)), 0u);
    // The mark was still set from the last round of the loop, so this tap is what cleared it,
    // although tag 101 has no command of its own.
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bNextAfterResult);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_OptionPopup.pRoot->IsVisible());
}

TEST_F(TouchTest, ARealTapOpensTheOptionsAndAFingerMovedAwayDoesNot) {
    Widget* options = LoginButton(104);
    const Rect box = options->GetBoundingBoxWorld();
    const Vec2 centre(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    // One finger (id 0) goes down in the middle of the button, slides to (5, 5) and is lifted
    // there. The button got the start of the touch but must not act on its end.
    Director::Instance().DispatchTouch(TouchPhase::kBegan, 0, centre);
    Director::Instance().DispatchTouch(TouchPhase::kMoved, 0, Vec2(5, 5));
    Director::Instance().DispatchTouch(TouchPhase::kEnded, 0, Vec2(5, 5));
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_OptionPopup.pRoot->IsVisible());

    // A whole tap on the same button works right after the abandoned one, which therefore left no
    // state behind.
    EXPECT_GT(Tap(options), 0u);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_OptionPopup.pRoot->IsVisible());
    EXPECT_FALSE(options->IsVisible());
}

TEST_F(TouchTest, TheTouchBlockSwallowsEverythingButTheLiftedWidget) {
    Widget* options = LoginButton(104);
    EditBox* userId = SceneWidgets(*m_pScene).m_vtLoginEdit[0];
    // Lifting raises the given widget above the blocker by its global Z order and remembers the
    // order it had, so that the block's end can put it back.
    m_pScene->SetTouchScreen(true, options);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_NoTouchArea.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTouchWidget, options);
    // The remembered order, 0 here. Once no widget is lifted the field holds -1, so a real order
    // of 0 can be told from none.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nTouchZOrder, 0);
    EXPECT_EQ(options->GetGlobalZOrder(), 10001.0f);

    // The blocker takes this tap, so no edit box starts editing.
    Tap(userId);
    EXPECT_EQ(EditBox::GetEditingBox(), nullptr);
    Tap(options);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_OptionPopup.pRoot->IsVisible());

    m_pScene->SetTouchScreen(false, nullptr);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_NoTouchArea.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTouchWidget, nullptr);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nTouchZOrder, -1);
    EXPECT_EQ(options->GetGlobalZOrder(), 0.0f);
    // The tap on the lifted button opened this popup. It is hidden so that the next tap tests the
    // end of the block and nothing else.
    SceneWidgets(*m_pScene).m_OptionPopup.pRoot->SetVisible(false);
    Tap(userId);
    EXPECT_EQ(EditBox::GetEditingBox(), userId);
    // The box being edited is kept for the whole class, not for one scene, so editing is ended
    // before the test leaves.
    userId->CloseKeyboard(EditBox::EndAction::kUnknown);
}

TEST_F(TouchTest, LiftingAnotherWidgetPutsTheFirstOneBack) {
    Widget* login = LoginButton(100);
    Widget* options = LoginButton(104);
    ASSERT_NE(login, nullptr);
    ASSERT_NE(options, nullptr);
    // An order other than the usual 0 shows that the widget's own value comes back, not a fixed
    // one.
    login->SetGlobalZOrder(3);
    m_pScene->SetTouchScreen(true, login);
    m_pScene->SetTouchScreen(true, login);  // already lifted: nothing more
    // Had the second call stored the order again, this would be 10001 and the 3 would be lost.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nTouchZOrder, 3);
    // Changing the lifted widget needs no release in between: login gets its 3 back first, then
    // the order of options (0) is stored and options goes to 10001.
    m_pScene->SetTouchScreen(true, options);
    EXPECT_EQ(login->GetGlobalZOrder(), 3.0f);
    EXPECT_EQ(options->GetGlobalZOrder(), 10001.0f);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nTouchZOrder, 0);
    // A block without a widget only shows the blocker.
    m_pScene->SetTouchScreen(false, nullptr);
    m_pScene->SetTouchScreen(true, nullptr);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_NoTouchArea.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTouchWidget, nullptr);
    // The release before this block put options back, and a block without a widget lifts nothing.
    EXPECT_EQ(options->GetGlobalZOrder(), 0.0f);
}

TEST_F(TouchTest, MessageBoxOkFollowsTheOneButtonAction) {
    CSceneWidgets& w = SceneWidgets(*m_pScene);
    Widget* ok = w.m_pMsgConfirm;
    // A session's main screen: a completed logout replaces it with the login panel.
    w.m_Login.pRoot->SetVisible(false);
    // With the login hidden and the lobby shown, a logout has something to change, so the first
    // part can prove that none took place.
    w.m_Lobby.pRoot->SetVisible(true);

    m_pScene->MessageBoxPopup(true, "x", false);
    w.m_nOkAction = kavro_mobile::OK_CLOSE;
    Press(ok);
    EXPECT_FALSE(w.m_MessageBox.pRoot->IsVisible());
    EXPECT_FALSE(w.m_Login.pRoot->IsVisible()) << "no logout was pending";

    m_pScene->MessageBoxPopup(true, "x", false);
    // The flag is the condition this part adds. OK clears it, so the parts that follow start
    // without a pending logout.
    SceneWidgets(*m_pScene).m_bLogout = true;
    Press(ok);
    EXPECT_TRUE(w.m_Login.pRoot->IsVisible()) << "OK completed the pending logout";
    EXPECT_FALSE(w.m_Lobby.pRoot->IsVisible());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bLogout);

    m_pScene->MessageBoxPopup(true, "x", false);
    SceneWidgets(*m_pScene).m_nOkAction = kavro_mobile::OK_CLOSE_RESTORE;
    Press(ok);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    EXPECT_FALSE(Director::Instance().IsEndRequested());

    m_pScene->MessageBoxPopup(true, "x", false);
    // Quitting comes last because the end request stays set in Director, and the part above checks
    // that there is none.
    SceneWidgets(*m_pScene).m_nOkAction = kavro_mobile::OK_QUIT;
    EXPECT_GT(Tap(ok), 0u);
    EXPECT_TRUE(Director::Instance().IsEndRequested());
}

TEST_F(TouchTest, TwoButtonOkRunsTheConfirmActionAndCancelRestoresTheBox) {
    int logins = 0;
    CSceneHooks hooks;
    // The hook reads the relogin mark at the moment of the call, so the confirm action has to set
    // it before it asks for the login.
    hooks.SetLogin = [&logins](CLoginScreens screens) {
        EXPECT_TRUE(screens.Get<CLoginView>().ReloginAsked());
        ++logins;
    };
    SceneHooks().Install(hooks);
    m_pScene->MessageBoxPopup(true, "다시 로그인?", true);
    SceneWidgets(*m_pScene).m_nConfirmAction = kavro_mobile::CONFIRM_RELOGIN;
    // Quitting is chosen because it would leave a trace: if OK followed this action, the end
    // request checked below would be set.
    SceneWidgets(*m_pScene).m_nOkAction = kavro_mobile::OK_QUIT;  // not used with two buttons
    Press(SceneWidgets(*m_pScene).m_pMsgConfirm);
    EXPECT_EQ(logins, 1);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());  // the layout stays
    EXPECT_FALSE(Director::Instance().IsEndRequested());

    m_pScene->MessageBoxPopup(true, "다시 로그인?", true);
    // Cancel does more than close: it drops the relogin mark and puts the box back to its
    // one-button form.
    Press(SceneWidgets(*m_pScene).m_pMsgCancel);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bRelogin);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());
    // With a single button OK stands in the middle of the panel: at 300 for a panel 600 wide, for
    // example.
    const float half = SceneWidgets(*m_pScene).m_MessageBox.pPanel->GetContentSize().width / 2;
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgConfirm->GetPositionX(), half);
}

TEST_F(TouchTest, CallScreenCommandsReachTheirOperations) {
    // Gives the clear command something to remove. On an empty field the check below would pass
    // without it.
    m_pScene->SetCallInfoText(0, "01012345678");
    Press(ChildByTag<Widget>(SceneWidgets(*m_pScene).m_Lobby.pPanel->GetChildByName("ButtonPanel"),
                             1100));
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "");

    m_bIdle = true;
    // The same popup serves exit and logout, so its text is checked too: tag 1111 opens it in the
    // exit form, and 8101 in its panel closes it.
    Press(ChildByTag<Widget>(SceneWidgets(*m_pScene).m_pSidePanel, 1111));
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pExitActionText->GetText(), "종료");
    Press(ChildByTag<Widget>(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pPanel, 8101));
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->IsVisible());

    Press(ChildByTag<Widget>(SceneWidgets(*m_pScene).m_pSidePanel, 1112));
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_InOption.pRoot->IsVisible());
    Press(ChildByTag<Widget>(SceneWidgets(*m_pScene).m_InOption.pPanel, 12104));
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_InOption.pRoot->IsVisible());
}

// The in-option log upload: the button takes no touch while the upload runs and takes touches
// again once the worker's end has reached the UI thread.
TEST_F(TouchTest, LogUploadButtonIsDisabledUntilTheUploadHasEnded) {
    // Holds the upload's end until the test calls it, so the time in between can be looked at
    // without waiting for a real upload.
    std::function<void()> done;
    int started = 0;
    // The hooks start as a copy of those installed, so nothing but StartLogUpload differs. The
    // lambda in it refers to started and done, which are declared before the guard and therefore
    // outlive it.
    kavro::foundation::CSeamGuard<CSceneHooks> guard(SceneHooks(), [&] {
        CSceneHooks hooks = *SceneHooks().Get();
        hooks.StartLogUpload = [&](std::function<void()> end) {
            ++started;
            done = std::move(end);
        };
        return hooks;
    }());
    Widget* button = ChildByTag<Widget>(SceneWidgets(*m_pScene).m_InOption.pPanel, 12100);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsTouchEnabled());
    Press(button);
    EXPECT_EQ(started, 1);
    EXPECT_FALSE(button->IsTouchEnabled());
    // Calling an empty std::function throws, and on the thread below that would end the whole
    // program instead of failing this test.
    ASSERT_TRUE(done);
    // The join guarantees that the end has been reported before the next check, so a button that
    // is still disabled waits for the UI thread and not for the worker.
    std::thread([&done] { done(); }).join();  // the worker's end, on its own thread
    EXPECT_FALSE(button->IsTouchEnabled()) << "widgets change on the UI thread only";
    // This step runs the queued end on the UI thread, which opens the button again.
    Step();
    EXPECT_TRUE(button->IsTouchEnabled());
}

}  // namespace
}  // namespace kavro::ui::test
