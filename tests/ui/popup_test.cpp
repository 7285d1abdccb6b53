// The message box layout, the list popup's grid, the consult-result rule, the exit/logout
// confirmation and the option popup openers.
#include <algorithm>
#include <thread>

#include "engine/text_metrics.h"
#include "foundation/session_globals.h"
#include "protocol/popup_message.h"
#include "scene_fixture.h"
#include "ui/deferred_actions.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;

// Checks the layout and the state changes of the scene's popups. The list popup follows one path:
// touching a result field fills m_vtListPopupItem and sets m_nListPopupTarget, SetListPopup builds
// one child per item in the container, and touching a child writes its text to the target field
// and empties items, children and target. Field 0 holds the call result, whose code decides what
// field 1, the consult result, may offer. The message box tests look at its two layouts, at who
// may exit or log out, and at the moment a message code is turned into text.
class PopupTest : public SceneTest {
  protected:
    // The tag's control reports a completed tap to the scene's dispatcher.
    void Touch(Widget* control) { m_pScene->touchEvent(control, Widget::TouchEventType::kEnded); }
    // Returns the children as they are now. A test has to ask again after each touch, because
    // opening and closing rebuild the container.
    std::vector<Node*> Choices() const {
        return SceneWidgets(*m_pScene).m_pListPopupContainer->GetChildren();
    }
    // Width of every choice: the widest label plus 80.
    float ExpectedChoiceWidth() const {
        // Depends on the items still being in the model, so it must be called while the popup is
        // open; with an empty list it returns just 80. The font and size must be those of the
        // choice labels. Of the 80 units, 40 lie left of the label, which starts at x = 40.
        float widest = 0;
        for (const std::string& item : SceneWidgets(*m_pScene).m_vtListPopupItem) {
            widest = std::max(widest, MeasureText(item, "Fonts/System_Medium.ttf", 28).width);
        }
        return widest + 80;
    }
    std::vector<std::string> ChoiceNames() const {
        std::vector<std::string> names;
        for (Node* choice : Choices()) {
            names.push_back(choice->GetName());
        }
        return names;
    }
};

// Shows the box with two buttons, hides it, then shows it with one, so the second layout has to
// undo the first.
TEST_F(PopupTest, TwoButtonBoxCentresThePairAndOneButtonBoxCentresOk) {
    Button* ok = SceneWidgets(*m_pScene).m_pMsgConfirm;
    Button* cancel = SceneWidgets(*m_pScene).m_pMsgCancel;
    m_pScene->MessageBoxPopup(true, "질문입니다", true);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), "질문입니다");
    EXPECT_TRUE(cancel->IsVisible());
    const float half = SceneWidgets(*m_pScene).m_MessageBox.pPanel->GetContentSize().width / 2;
    // The pair is centred by moving OK left by half its width plus 20. With a panel 600 wide and a
    // button 200 wide, OK stands at 300 - 100 - 20 = 180, its right edge is at 280, and cancel has
    // to begin at 320.
    EXPECT_EQ(ok->GetPositionX(), half - ok->GetContentSize().width / 2 - 20);
    // Both anchored at their centres: 40 units between their inner edges.
    const float okRight = ok->GetPositionX() + ok->GetContentSize().width / 2;
    const float cancelLeft = cancel->GetPositionX() - cancel->GetContentSize().width / 2;
    EXPECT_EQ(cancelLeft - okRight, 40.0f);

    // Hiding keeps the layout it is given.
    m_pScene->MessageBoxPopup(false, "ignored", true);
    // Hiding does not write the text it is given: the old question stays in the label although
    // "ignored" was passed.
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    EXPECT_TRUE(cancel->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), "질문입니다");

    m_pScene->MessageBoxPopup(true, "알림", false);
    // OK returns to the middle of the panel; the offset of the pair must not survive into the
    // one-button layout.
    EXPECT_EQ(ok->GetPositionX(), half);
    EXPECT_FALSE(cancel->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), "알림");
}

// Columns are filled from top to bottom, then to the right. The container measures 8 * 84 + 4 =
// 676 in height and three choice widths plus 4 across, which leaves a margin of 2 on each side.
TEST_F(PopupTest, TwentyFourHoursFillThreeColumnsOfEightFromTheTopLeft) {
    Touch(SceneWidgets(*m_pScene).m_vtResultField[3]);
    ASSERT_EQ(Choices().size(), 24u);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_ListPopup.pRoot->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nListPopupTarget, 3);
    const float w = ExpectedChoiceWidth();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pListPopupContainer->GetContentSize(),
              Size(3 * w + 4, 676));
    for (size_t k = 0; k < 24; ++k) {
        Node* choice = Choices()[k];
        char name[16];
        std::snprintf(name, sizeof name, "%02zu시", k);
        EXPECT_EQ(choice->GetName(), name);
        // The choices share one tag, so the tag only says that a choice was touched; the name
        // tells which one.
        EXPECT_EQ(choice->GetTag(), 2100);
        EXPECT_EQ(choice->GetContentSize(), Size(w, 84));
        // Integer division gives the column and the remainder the row, counted from the bottom
        // because y grows upwards. For k = 10 that is column 1 and row 7 - 2 = 5, so the choice
        // stands at (w + 2, 422).
        const float column = static_cast<float>(k / 8);
        const float rowFromBottom = static_cast<float>(7 - k % 8);
        EXPECT_EQ(choice->GetPosition(), Vec2(w * column + 2, rowFromBottom * 84 + 2)) << name;
        auto* label = ChildByTag<Text>(choice, 0);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText(), name);
        EXPECT_EQ(label->GetPosition(), Vec2(40, 42));
    }
}

// Five items stay in a single column: 5 * 84 + 4 = 424 high, with the first at y = 338 and the
// last at y = 2.
TEST_F(PopupTest, FiveCallResultsStandInOneColumnWithTheFirstOnTop) {
    Touch(SceneWidgets(*m_pScene).m_vtResultField[0]);
    ASSERT_EQ(ChoiceNames(), (std::vector<std::string>{"1.통화성공", "2.결번", "3.무응답",
                                                       "4.통화중", "10.기타"}));
    const float w = ExpectedChoiceWidth();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pListPopupContainer->GetContentSize(), Size(w + 4, 424));
    EXPECT_EQ(Choices()[0]->GetPosition(), Vec2(2, 4 * 84 + 2));
    EXPECT_EQ(Choices()[4]->GetPosition(), Vec2(2, 2));
}

// A choice must reach both the stored value and the field's label, and then leave no trace in the
// popup. The closing button has to clean up in the same way but write nothing.
TEST_F(PopupTest, ChoosingFillsTheFieldAndEmptiesThePopup) {
    Touch(SceneWidgets(*m_pScene).m_vtResultField[3]);
    Touch(static_cast<Widget*>(Choices()[5]));
    EXPECT_EQ(m_pScene->GetResultValue(3), "05시");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[3]->GetText(), "05시");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_ListPopup.pRoot->IsVisible());
    EXPECT_TRUE(Choices().empty());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_vtListPopupItem.empty());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nListPopupTarget, -1);

    // Every opening starts empty; the close button empties it too.
    Touch(SceneWidgets(*m_pScene).m_vtResultField[4]);
    // Only the six minutes may appear; hours left from the first opening would show up in this
    // list.
    EXPECT_EQ(ChoiceNames(),
              (std::vector<std::string>{"00분", "10분", "20분", "30분", "40분", "50분"}));
    // Tag 2101 is the popup's close button. Field 4 keeps its empty value, since nothing was
    // chosen.
    Touch(ChildByTag<Widget>(SceneWidgets(*m_pScene).m_ListPopup.pPanel, 2101));
    EXPECT_TRUE(Choices().empty());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nListPopupTarget, -1);
    EXPECT_EQ(m_pScene->GetResultValue(4), "");
}

// The second touch comes without a close in between. The container must be emptied before it is
// filled, otherwise 24 hours and 6 minutes would give 30 children.
TEST_F(PopupTest, OpeningAgainWithoutClosingShowsOnlyTheNewChoices) {
    Touch(SceneWidgets(*m_pScene).m_vtResultField[3]);
    Touch(SceneWidgets(*m_pScene).m_vtResultField[4]);
    EXPECT_EQ(Choices().size(), 6u);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nListPopupTarget, 4);
}

TEST_F(PopupTest, AChoiceWithoutTargetFillsNothingButClosesThePopup) {
    // The items are put into the model directly. No field was touched, so there is no target for
    // the choice to be written to.
    SceneWidgets(*m_pScene).m_vtListPopupItem = {"a", "b"};
    m_pScene->SetListPopup(true, 1);
    Touch(static_cast<Widget*>(Choices()[0]));
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_NE(m_pScene->GetResultValue(i), "a");
    }
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_ListPopup.pRoot->IsVisible());
}

// Five items in three columns need two rows, which makes the container 2 * 84 + 4 = 172 high with
// one place empty. Each choice must keep the margin of 2 on all four sides.
TEST_F(PopupTest, AShortLastColumnStaysInsideTheContainer) {
    SceneWidgets(*m_pScene).m_vtListPopupItem = {"하나", "둘", "셋", "넷", "다섯"};
    m_pScene->SetListPopup(true, 3);
    const Size box = SceneWidgets(*m_pScene).m_pListPopupContainer->GetContentSize();
    EXPECT_EQ(box.height, 2 * 84 + 4);
    for (Node* choice : Choices()) {
        EXPECT_GE(choice->GetPositionX(), 2);
        EXPECT_GE(choice->GetPositionY(), 2);
        EXPECT_LE(choice->GetPositionX() + choice->GetContentSize().width, box.width - 2);
        EXPECT_LE(choice->GetPositionY() + choice->GetContentSize().height, box.height - 2);
    }
}

// The code is the part of the call result before the dot. With this list, code 1 offers the
// entries that do not start with 9, the empty one included; code 2 offers those starting with
// 9002, so "9002x" too; the other codes, even an empty one, offer whatever starts with 9.
TEST_F(PopupTest, ConsultResultsFollowTheCallResultCode) {
    m_pScene->SetConsultResults(
        {"0000.상담완료", "9002.연락안됨", "0001.재상담", "", "9100.부재", "9002x.기타"});
    struct Case {
        const char* callResult;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases{
        {"1.통화성공", {"0000.상담완료", "0001.재상담", ""}},
        {"2.결번", {"9002.연락안됨", "9002x.기타"}},
        {"3.무응답", {"9002.연락안됨", "9100.부재", "9002x.기타"}},
        {"4.통화중", {"9002.연락안됨", "9100.부재", "9002x.기타"}},
        {"10.기타", {"9002.연락안됨", "9100.부재", "9002x.기타"}},
        {".빈코드", {"9002.연락안됨", "9100.부재", "9002x.기타"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.callResult);
        m_pScene->SetResultValue(0, c.callResult);
        // A value that is in no list, so the check below shows that the field was really written.
        m_pScene->SetResultValue(1, "before");
        // With true, the first matching entry goes straight into field 1 and the popup stays shut.
        // With false, further down, the same entries are offered in the popup with field 1 as its
        // target.
        m_pScene->SetConsultResultList(true);
        EXPECT_EQ(m_pScene->GetResultValue(1), c.offered.front());
        EXPECT_FALSE(SceneWidgets(*m_pScene).m_ListPopup.pRoot->IsVisible());  // models only

        m_pScene->SetConsultResultList(false);
        EXPECT_EQ(ChoiceNames(), c.offered);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_nListPopupTarget, 1);
        EXPECT_TRUE(SceneWidgets(*m_pScene).m_ListPopup.pRoot->IsVisible());
        // Closes the popup before the next case, which begins by checking that it is not visible.
        m_pScene->SetListPopup(false, 1);
    }
}

// Tells two situations apart. A call result without a dot has no code, and neither mode does
// anything; one with a code but no matching entry keeps the text, yet still opens the popup, with
// no choices in it.
TEST_F(PopupTest, ACallResultWithoutCodeOrMatchLeavesTheConsultResult) {
    m_pScene->SetConsultResults({"0000.상담완료"});
    m_pScene->SetResultValue(0, "통화성공");
    m_pScene->SetResultValue(1, "kept");
    m_pScene->SetConsultResultList(true);
    m_pScene->SetConsultResultList(false);
    EXPECT_EQ(m_pScene->GetResultValue(1), "kept");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_ListPopup.pRoot->IsVisible());
    // The model must stay empty as well, not only the screen.
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_vtListPopupItem.empty());

    // No match: the consult text stays, and the popup opens empty.
    m_pScene->SetResultValue(0, "2.결번");
    m_pScene->SetConsultResultList(true);
    EXPECT_EQ(m_pScene->GetResultValue(1), "kept");
    m_pScene->SetConsultResultList(false);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_ListPopup.pRoot->IsVisible());
    EXPECT_TRUE(Choices().empty());
}

// Choosing a call result also has to select a consult result that fits it. This happens in the
// model alone, so the popup that has just closed must not open again for field 1.
TEST_F(PopupTest, ANewCallResultBringsItsFirstConsultResultWithoutASecondPopup) {
    m_pScene->SetConsultResults({"0000.상담완료", "9002.연락안됨", "9100.부재"});
    Touch(SceneWidgets(*m_pScene).m_vtResultField[0]);
    Touch(static_cast<Widget*>(Choices()[1]));  // "2.결번"
    EXPECT_EQ(m_pScene->GetResultValue(0), "2.결번");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[0]->GetText(), "2.결번");
    // Code 2 picks the first entry starting with 9002 and skips "0000.상담완료", which stands before
    // it in the list.
    EXPECT_EQ(m_pScene->GetResultValue(1), "9002.연락안됨");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_ListPopup.pRoot->IsVisible());
    EXPECT_TRUE(Choices().empty());
    // The consult label follows at the next refresh.
    m_pScene->UpdateUITimer(0.1f);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[1]->GetText(), "9002.연락안됨");
}

// Waiting files are tested before a running call: the first case has both and must show the file
// message. With neither, the confirmation opens, worded for logout when nExit is 0 and for exit
// when it is 1.
TEST_F(PopupTest, ExitAndLogoutAreRefusedWhileFilesUploadOrACallRuns) {
    const std::string fileMessage =
        "파일 전송 중이라서 프로그램을\n종료할 수 없습니다. 잠시 후 다시 시도해 주세요.";
    const std::string callMessage =
        "통화중에는 프로그램을 종료할 수 없습니다.\n통화를 종료하고 다시 시도해 주세요.";
    struct Case {
        int remain;
        bool idle;
        int nExit;
        std::string message;  // empty: the confirmation opens
        std::string word;
    };
    const std::vector<Case> cases{
        {1, false, 0, fileMessage, ""}, {3, true, 1, fileMessage, ""},
        {0, false, 1, callMessage, ""}, {0, true, 0, "", "로그아웃"},
        {0, true, 1, "", "종료"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.remain * 10 + c.nExit);
        m_pScene->MessageBoxPopup(false, "", false);
        SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->SetVisible(false);
        SceneWidgets(*m_pScene).m_nOkAction = 0;
        // Set to 9 so that the 0 expected after a refusal can only come from the refusal itself. A
        // confirmation left over from an earlier box must not be run by this one.
        SceneWidgets(*m_pScene).m_nConfirmAction = 9;
        // This counter is a global that outlives the test; the last case leaves it at 0.
        g_nRecordRemainCount = c.remain;
        m_bIdle = c.idle;
        m_pScene->SetPopupExitAndLogout(c.nExit);
        if (c.message.empty()) {
            EXPECT_TRUE(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->IsVisible());
            // Title and button are built from the same word, as in "종료 하시겠습니까?" and "종료".
            EXPECT_EQ(SceneWidgets(*m_pScene).m_pExitTitle->GetText(), c.word + " 하시겠습니까?");
            EXPECT_EQ(SceneWidgets(*m_pScene).m_pExitActionText->GetText(), c.word);
            EXPECT_FALSE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
        } else {
            EXPECT_FALSE(SceneWidgets(*m_pScene).m_ExitAndLogoutPopup.pRoot->IsVisible());
            EXPECT_TRUE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
            EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), c.message);
            EXPECT_FALSE(SceneWidgets(*m_pScene).m_pMsgCancel->IsVisible());
            EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, kavro_mobile::OK_CLOSE);
            EXPECT_EQ(SceneWidgets(*m_pScene).m_nConfirmAction, 0);
        }
    }
}

// CallbackMsg works in two stages: the text is chosen during the call, the box is filled by a
// later step. Each part switches the login panel between the two, so choosing the text too late
// would give the other sentence.
TEST_F(PopupTest, CallbackMsgResolvesItsTextWithTheScreensOfTheMomentItIsCalled) {
    CSceneWidgets& w = SceneWidgets(*m_pScene);
    // Called over the main screen, shown after the scene has gone back to the login panel (as a
    // logout answered "9923" does): the text is the logout's.
    w.m_Login.pRoot->SetVisible(false);
    m_pScene->CallbackMsg("9923");
    // Checked before Step, because the logout mark belongs to the first stage and must not wait
    // for the box to appear.
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_bLogout) << "the mark is set when the text is resolved";
    w.m_Login.pRoot->SetVisible(true);
    Step();
    EXPECT_EQ(w.m_pMsgText->GetText(), "토큰이 다릅니다. 로그아웃을 합니다.");

    // And the other way round: called over the login panel, shown after it went.
    SceneWidgets(*m_pScene).m_bLogout = false;
    m_pScene->CallbackMsg("9923");
    w.m_Login.pRoot->SetVisible(false);
    Step();
    EXPECT_EQ(w.m_pMsgText->GetText(), "토큰이 다릅니다. 로그인을 할 수 없습니다.");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bLogout);

    // Parked in the background, the box keeps the text of the moment it was called.
    SetBackground(true);
    w.m_Login.pRoot->SetVisible(false);
    m_pScene->CallbackMsg("9923");
    w.m_Login.pRoot->SetVisible(true);
    SetBackground(false);
    // A box called for in the background is parked. It appears only after the return to the
    // foreground, once the deferred actions and a step have run.
    RunDeferredActions();
    Step();
    EXPECT_EQ(w.m_pMsgText->GetText(), "토큰이 다릅니다. 로그아웃을 합니다.");
}

TEST_F(PopupTest, TheMessageTableAsksTheSceneAboutTheLoginPanelAndTheLogout) {
    // "9923" while the login panel shows refuses the login; over the lobby it logs out.
    m_pScene->CallbackMsg("9923");
    Step();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(),
              "토큰이 다릅니다. 로그인을 할 수 없습니다.");
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_bLogout);

    SceneWidgets(*m_pScene).m_Login.pRoot->SetVisible(false);
    // Asking for this text is not a plain lookup: over the lobby it also sets the logout mark,
    // which the next line checks.
    EXPECT_EQ(GetPopupMessage("9923"), "토큰이 다릅니다. 로그아웃을 합니다.");
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_bLogout);

    // Off the UI thread the answer comes from the mirror the refresh keeps.
    SceneWidgets(*m_pScene).m_bLogout = false;
    SceneWidgets(*m_pScene).m_Login.pRoot->SetVisible(true);
    // The login panel has just been shown again. This refresh copies its state to where another
    // thread can read it; without it the worker would answer from the older state.
    m_pScene->UpdateUITimer(0.1f);
    std::string fromWorker;
    // The thread is joined at once, so the string it fills by reference is complete before it is
    // compared.
    std::thread([&fromWorker] { fromWorker = GetPopupMessage("9923"); }).join();
    EXPECT_EQ(fromWorker, "토큰이 다릅니다. 로그인을 할 수 없습니다.");

    m_pScene->CallbackMsg("9922");
    Step();
    // Unlike "9923", the code "9922" sets the logout mark even while the login panel is showing.
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_bLogout);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_nOkAction, kavro_mobile::OK_CLOSE);
}

// Opening the options hides the button that leads to them, and the inner popup follows its flag in
// both directions.
TEST_F(PopupTest, OptionPopupsOpenAndTheOptionButtonHides) {
    m_pScene->OpenOptionPopup();
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_OptionPopup.pRoot->IsVisible());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pOptionButton->IsVisible());
    m_pScene->OpenInOptionPopup(true);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_InOption.pRoot->IsVisible());
    m_pScene->OpenInOptionPopup(false);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_InOption.pRoot->IsVisible());
    const std::string log = LogText();
    EXPECT_NE(log.find("Open option popup"), std::string::npos);
    EXPECT_NE(log.find("Open in option popup"), std::string::npos);
}

}  // namespace
}  // namespace kavro::ui::test
