// Playing scenarios against a small scene of real engine widgets, with a fake host (clock,
// screenshots, lifecycle, host channel): taps and typing through the touch dispatch, waits
// with their time limits, failure messages with what was expected and what is shown, host
// commands and their replies, and how a script ends.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <thread>

#include "desktop/scenario/scenario_player.h"
#include "engine/director.h"
#include "engine/file_utils.h"
#include "engine/ref.h"
#include "engine/scene.h"
#include "engine/surface.h"
#include "engine/ui_thread_queue.h"
#include "engine/widgets/button.h"
#include "engine/widgets/edit_box.h"
#include "engine/widgets/panel.h"
#include "engine/widgets/scroll_view.h"
#include "engine/widgets/text.h"

namespace kavro::desk::test {
namespace {

using namespace kavro::engine;

// Runs scenario scripts through CScenarioPlayer on a scene of engine widgets and checks the state,
// the report and the effect on the widgets. SetUp builds the scene and Play drives it: a turn
// ticks the player, steps the director by 0.1 s and moves the fake clock as far, so no test waits
// in real time. The fake host records what the player asks for and answers from flags and queues
// set by the test. Play makes a new player, while host and scene last for the whole test, so
// reports and scene changes carry over between scripts unless cleared.
class CFakeHost : public IScenarioHost {
  public:
    double NowSeconds() const override { return fNow; }
    bool SaveScreenshot(const std::string& path, std::string* error) override {
        vtShots.push_back(path);
        if (!bShotsWork) {
            *error = "disk full";
        }
        return bShotsWork;
    }
    void RequestBackground(bool background) override {
        vtLifecycle.push_back(background ? "background" : "foreground");
        // The request is recorded either way, but the state follows it only while bLifecycleWorks
        // holds; with the flag off the player sees an application that never switches.
        if (bLifecycleWorks) {
            bBackground = background;
        }
    }
    bool IsInBackground() const override { return bBackground; }
    // Accepts the command at once and leaves the answer for TakeHostReply, so a refusal reaches
    // the player as reply text such as ERR and not as a false return.
    bool StartHostCommand(const std::string& line, std::string* /*error*/) override {
        vtCommands.push_back(line);
        // Queued replies are used up in order. With none left the answer is a plain OK, so a test
        // lists replies just up to the last one that matters to it.
        reply = vtReplies.empty() ? "OK" : vtReplies.front();
        if (!vtReplies.empty()) {
            vtReplies.pop_front();
        }
        return true;
    }
    std::optional<std::string> TakeHostReply() override {
        std::optional<std::string> out = reply;
        // Cleared so that a second take finds nothing until another command has been started.
        reply.reset();
        return out;
    }
    // The outcome is fixed here from bLogoutWorks and held until the player takes it: the start
    // succeeds even when the logout itself is going to fail.
    bool StartServerLogout(std::string* /*error*/) override {
        ++nLogouts;
        logout = CLogoutResult{bLogoutWorks, bLogoutWorks ? "result 0000" : "connection refused"};
        return true;
    }
    std::optional<CLogoutResult> TakeServerLogoutResult() override {
        std::optional<CLogoutResult> out;
        out.swap(logout);
        return out;
    }
    void Print(const std::string& line) override { strPrinted += line + "\n"; }
    // Print ends its lines and Report does not, so strReport holds the reports of several scripts
    // end to end. Tests search it for a part and clear it where an older report could match.
    void Report(const std::string& line) override { strReport += line; }

    double fNow = 100.0;
    bool bShotsWork = true;
    bool bLifecycleWorks = true;
    bool bBackground = false;
    std::vector<std::string> vtShots;
    std::vector<std::string> vtLifecycle;
    std::vector<std::string> vtCommands;
    std::deque<std::string> vtReplies;
    std::optional<std::string> reply;
    int nLogouts = 0;
    bool bLogoutWorks = true;
    std::optional<CLogoutResult> logout;
    std::string strReport;
    std::string strPrinted;
};

// Puts callbacks of different kinds into one list, so that a test can compare their order as well
// as their content.
class CRecordingDelegate : public EditBoxDelegate {
  public:
    void editBoxEditingDidBegin(EditBox*) override { vtEvents.push_back("begin"); }
    void editBoxEditingDidEndWithAction(EditBox*, EditBox::EndAction action) override {
        vtEvents.push_back(action == EditBox::EndAction::kReturn ? "end:return" : "end:other");
    }
    void editBoxTextChanged(EditBox*, const std::string& text) override {
        vtEvents.push_back("text:" + text);
    }
    void editBoxReturn(EditBox*) override { vtEvents.push_back("return"); }
    std::vector<std::string> vtEvents;
};

class ScenarioPlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Director::Instance().Reset();
        UiThreadQueue::Instance().Clear();
        FileUtils::SetResourceRoot(KAVRO_TEST_RESOURCES);
        Surface* surface = Surface::Create("test", Size(720, 1280));
        surface->SetDesignResolutionSize(720, 1280, ResolutionPolicy::kShowAll);
        Director::Instance().SetSurface(surface);
        m_pScene = Scene::Create();
        Director::Instance().RunWithScene(m_pScene);

        // A login screen with a button (its caption a label on top) and an edit box.
        m_pLogin = Screen("LoginScene");
        m_pButton = Button::Create();
        Place(m_pButton, 100, 100, 300, 100);
        // Counting the ended touch alone gives one count per completed tap; a touch that a drag
        // takes away from the button leaves m_nTaps as it was.
        m_pButton->SetTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            m_nTaps += type == Widget::TouchEventType::kEnded ? 1 : 0;
        });
        // The third argument is the tag that a script names with #, here #100.
        m_pLogin->AddChild(m_pButton, 0, 100);
        Text* caption = Text::Create("로그인");
        // The middle of the 300 x 100 button, so a tap on the caption lands inside the button as
        // well.
        caption->SetPosition(150, 50);
        m_pButton->AddChild(caption, 1, 0);
        m_pBox = EditBox::Create(Size(300, 80), "Textures/Img_Transparent.png");
        Place(m_pBox, 100, 400, 300, 80);
        m_pBox->SetDelegate(&m_Delegate);
        m_pLogin->AddChild(m_pBox, 0, 50);

        // A hidden message box, and a hidden touch blocker above everything.
        m_pMessage = Screen("MessageBox");
        m_pMessage->SetVisible(false);
        m_pMessageText = Text::Create("hello");
        m_pMessageText->SetPosition(300, 900);
        m_pMessage->AddChild(m_pMessageText, 0, 1);
        m_pBlockerRoot = Screen("NoTouchArea");
        m_pBlockerRoot->SetVisible(false);
        Panel* blocker = Panel::Create();
        Place(blocker, 0, 0, 720, 1280);
        // It takes touches, and its high global order puts it over the widgets of other screens.
        // Once its root is shown it covers the whole 720 x 1280 surface, and a tap or scroll below
        // it has to fail.
        blocker->SetTouchEnabled(true);
        blocker->SetGlobalZOrder(10000);
        m_pBlockerRoot->AddChild(blocker, 0, 0);

        // Three rows, the second one hidden.
        Node* rows = Screen("Rows");
        // The rows stand at y 100, 220 and 340 and share the tag 4100, so a script tells them
        // apart by position in [ ]. Starting at x 450 keeps them clear of the login button, which
        // ends at 400.
        for (int i = 0; i < 3; ++i) {
            Button* row = Button::Create();
            Place(row, 450, 100 + 120.0f * i, 200, 100);
            row->SetVisible(i != 1);
            row->SetTouchEventListener([this, i](Ref*, Widget::TouchEventType type) {
                if (type == Widget::TouchEventType::kEnded) {
                    m_vtRowTaps.push_back(i);
                }
            });
            rows->AddChild(row, 0, 4100);
        }

        // A list of 300 x 900 points seen through 300 x 300, at its top, a tappable row in it.
        Node* scroller = Screen("Scroller");
        m_pList = ScrollView::Create();
        m_pList->SetDirection(ScrollView::Direction::kVertical);
        Place(m_pList, 400, 700, 300, 300);
        // 900 points of content in a 300 point window leave 600 points of travel, enough for the
        // 200 point drag in the scroll test without reaching an end.
        m_pList->SetInnerContainerSize(Size(300, 900));
        m_pList->JumpToTop();
        scroller->AddChild(m_pList, 0, 6000);
        Button* listRow = Button::Create();
        // The row takes the inner heights 750 to 900, within the 600 to 900 that show while the
        // list is at its top. It adds to the same m_nTaps as the login button, so a count of zero
        // speaks for both.
        Place(listRow, 0, 750, 300, 150);
        listRow->SetTouchEventListener([this](Ref*, Widget::TouchEventType type) {
            m_nTaps += type == Widget::TouchEventType::kEnded ? 1 : 0;
        });
        m_pList->AddChild(listRow, 0, 6001);
    }

    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the delegate and the this captured
        // by the listeners still exist while the scene is let go.
        Director::Instance().Reset();
        UiThreadQueue::Instance().Clear();
        AutoreleasePool::Instance().Drain();
    }

    // A screen is a named child of the scene. Failure messages list the screens in the order of
    // these calls, LoginScene before Rows before Scroller, so a screen added in between changes
    // the expected texts.
    Node* Screen(const std::string& name) {
        Node* root = Node::Create();
        root->SetName(name);
        m_pScene->AddChild(root);
        return root;
    }
    // With the anchor at (0, 0) the position is a corner and not the middle, so x, y, w and h give
    // the covered rectangle directly.
    static void Place(Node* node, float x, float y, float w, float h) {
        node->SetAnchorPoint(Vec2(0, 0));
        node->SetPosition(x, y);
        node->SetContentSize(Size(w, h));
    }

    // Plays script to its end (or 600 turns of 0.1 s); between turns the frame runs and
    // between(now) may change the scene.
    CScenarioPlayer::EState Play(const std::string& script,
                                 const std::function<void(double)>& between = {}) {
        CScenario scenario;
        std::string error;
        EXPECT_TRUE(ParseScenario(script, "test.scn", &scenario, &error)) << error;
        m_pPlayer = std::make_unique<CScenarioPlayer>(scenario, m_Host, "/out");
        // 600 turns are 60 s of fake time. A script still unfinished then returns the state of a
        // running one, so the caller's check fails instead of the test hanging.
        for (int turn = 0; turn < 600 && !m_pPlayer->IsFinished(); ++turn) {
            m_pPlayer->Tick(m_pScene);
            // The frame runs after the player's tick, so that the engine can work off what a step
            // started before the next tick looks at the scene.
            Director::Instance().Step(0.1f);
            m_Host.fNow += 0.1;
            if (between) {
                between(m_Host.fNow);
            }
        }
        return m_pPlayer->GetState();
    }

    Scene* m_pScene = nullptr;
    Node* m_pLogin = nullptr;
    Button* m_pButton = nullptr;
    EditBox* m_pBox = nullptr;
    Node* m_pMessage = nullptr;
    Text* m_pMessageText = nullptr;
    Node* m_pBlockerRoot = nullptr;
    ScrollView* m_pList = nullptr;
    CRecordingDelegate m_Delegate;
    CFakeHost m_Host;
    std::unique_ptr<CScenarioPlayer> m_pPlayer;
    int m_nTaps = 0;
    std::vector<int> m_vtRowTaps;
};

TEST_F(ScenarioPlayerTest, TapsAndTypingGoThroughTheTouchDispatchAndTheKeyboard) {
    // Seven characters cut the typed text down to agent01, which the label check in the script and
    // the delegate's text event both have to show.
    m_pBox->SetMaxLength(7);
    EXPECT_EQ(Play("tap Login/#100\n"
                   "tap-text 로그인\n"
                   "type #50 \"agent01 and more\"\n"
                   "expect label #50 agent01\n"
                   "tap Rows/#4100[2]\n"),
              CScenarioPlayer::EState::kPassed)
        << m_Host.strReport;
    EXPECT_EQ(m_nTaps, 2);  // the caption on top lets the finger reach its button
    // The box's rules apply to typed text, and the delegate hears the whole keyboard session.
    EXPECT_EQ(m_pBox->GetText(), "agent01");
    EXPECT_EQ(m_Delegate.vtEvents,
              (std::vector<std::string>{"begin", "text:agent01", "end:return", "return"}));
    // [2] counts the visible rows only.
    EXPECT_EQ(m_vtRowTaps, std::vector<int>{2});
    EXPECT_EQ(m_pPlayer->ExitCode(), 0);
}

TEST_F(ScenarioPlayerTest, ACoveredHiddenOrDisabledWidgetIsNotTapped) {
    struct CCase {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    };
    // The second message names MessageBox first because LoginScene, which would stand before it,
    // is hidden in that case.
    const CCase cases[] = {
        {"covered", [this] { m_pBlockerRoot->SetVisible(true); },
         "test.scn:1: tap #100: #100 is covered by #0"},
        {"hidden", [this] { m_pLogin->SetVisible(false); },
         "test.scn:1: tap #100: no visible widget #100; screens shown: \"MessageBox\""},
        {"disabled", [this] { m_pButton->SetEnabled(false); },
         "does not take touches (not touchable or disabled)"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Scene changes outlast a Play, so the previous case's change is taken back before this
        // one makes its own.
        m_pBlockerRoot->SetVisible(false);
        m_pLogin->SetVisible(true);
        m_pMessage->SetVisible(true);
        m_pButton->SetEnabled(true);
        m_Host.strReport.clear();
        c.arrange();
        EXPECT_EQ(Play("tap #100\ntap Rows/#4100[1]\n"), CScenarioPlayer::EState::kFailed);
        EXPECT_NE(m_Host.strReport.find(c.message), std::string::npos) << m_Host.strReport;
        EXPECT_EQ(m_pPlayer->ExitCode(), 1);
    }
    EXPECT_EQ(m_nTaps, 0);
    EXPECT_TRUE(m_vtRowTaps.empty());  // nothing after a failed step runs
}

TEST_F(ScenarioPlayerTest, AWaitEndsWhenItsConditionHoldsOrFailsAfterItsTime) {
    // The message box comes up 1 s into a 2 s wait.
    const double start = m_Host.fNow;
    EXPECT_EQ(Play("wait visible MessageBox/#1 2s\nwait hidden NoTouchArea 1s\n",
                   [&](double now) { m_pMessage->SetVisible(now - start >= 1.0); }),
              CScenarioPlayer::EState::kPassed)
        << m_Host.strReport;
    // The first wait passes about 1 s in, when the box appears, and the second holds at once
    // because the blocker is hidden. A player that used up the full 2 s would fail the next check.
    EXPECT_GE(m_Host.fNow - start, 1.0);
    EXPECT_LT(m_Host.fNow - start, 2.0);

    EXPECT_EQ(Play("wait text never 1500ms\n"), CScenarioPlayer::EState::kFailed);
    // The text hello is listed because the message box stays shown after the first script.
    EXPECT_NE(m_Host.strReport.find("wait text never 1500ms: waited 1.5 s for the text \"never\"; "
                                    "texts shown: \"로그인\", \"hello\""),
              std::string::npos)
        << m_Host.strReport;
    m_Host.strReport.clear();
    EXPECT_EQ(Play("wait screen Lobby 1s\n"), CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find("there is no screen Lobby; screens: \"LoginScene\""),
              std::string::npos)
        << m_Host.strReport;
}

TEST_F(ScenarioPlayerTest, AFailedExpectationSaysWhatWasExpectedAndWhatIsShown) {
    m_pMessage->SetVisible(true);
    m_pMessageText->SetText("잘못된 비밀번호\n입니다");
    EXPECT_EQ(Play("expect label MessageBox/#1 \"로그인 되었습니다\"\ntap #100\n"),
              CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find(
                  "test.scn:1: expect label MessageBox/#1 \"로그인 되었습니다\": expected "
                  "\"로그인 되었습니다\", shown \"잘못된 비밀번호\\n입니다\""),
              std::string::npos)
        << m_Host.strReport;
    EXPECT_EQ(m_nTaps, 0);

    struct CCase {
        const char* script;
        const char* message;
    };
    // The box is still shown here. The no-text case names just a part of its label and still
    // fails, so a text is looked for inside the texts shown and need not equal one of them.
    const CCase cases[] = {
        {"expect text 없는글", "expected the text \"없는글\"; texts shown: \"로그인\""},
        {"expect no-text 비밀번호", "expected no text \"비밀번호\", shown by #1"},
        {"expect hidden MessageBox/#1", "expected MessageBox/#1 to be hidden, shown: #1"},
        {"expect visible NoTouchArea/#0", "expected NoTouchArea/#0 to be visible"},
        {"expect screen NoTouchArea", "expected screen NoTouchArea; screens shown:"},
        {"expect label Rows x", "(Rows) shows no text"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.script);
        m_Host.strReport.clear();
        EXPECT_EQ(Play(c.script), CScenarioPlayer::EState::kFailed);
        EXPECT_NE(m_Host.strReport.find(c.message), std::string::npos) << m_Host.strReport;
    }
}

// A scroll drags a finger from the widget, over several frames, through the touch dispatch: the
// list under it moves by the drag and a row the finger started on is not tapped.
TEST_F(ScenarioPlayerTest, AScrollDragsTheListUnderTheFinger) {
    const float top = m_pList->GetInnerContainerPosition().y;
    EXPECT_EQ(Play("scroll Scroller/#6000/#6001 0 200\nexpect visible #100\n"),
              CScenarioPlayer::EState::kPassed)
        << m_Host.strReport;
    EXPECT_FLOAT_EQ(m_pList->GetInnerContainerPosition().y, top + 200.0f);
    EXPECT_EQ(m_nTaps, 0);
    // The finger must be lifted by the time the script passes; a touch left down would go on
    // dragging in the next script.
    EXPECT_FALSE(m_pList->IsDragging());
    // Back down again, from the list itself.
    EXPECT_EQ(Play("scroll Scroller/#6000 0 -150\n"), CScenarioPlayer::EState::kPassed)
        << m_Host.strReport;
    // The second drag has to start on the list: after the first one the window shows the inner
    // heights 400 to 700, and the row at 750 to 900 is out of view. Up 200 and down 150 leave 50.
    EXPECT_FLOAT_EQ(m_pList->GetInnerContainerPosition().y, top + 50.0f);

    // A list covered by a popup, or not shown, is not scrolled.
    m_pBlockerRoot->SetVisible(true);
    EXPECT_EQ(Play("scroll Scroller/#6000 0 200\n"), CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find("scroll Scroller/#6000 0 200: Scroller/#6000 is covered by #0"),
              std::string::npos)
        << m_Host.strReport;
    m_pBlockerRoot->SetVisible(false);
    m_Host.strReport.clear();
    EXPECT_EQ(Play("scroll Rows/#9 0 200\n"), CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find("no visible widget Rows/#9"), std::string::npos)
        << m_Host.strReport;
    EXPECT_FLOAT_EQ(m_pList->GetInnerContainerPosition().y, top + 50.0f);
}

// A wait that runs out says what it waited for and which texts the screen shows.
TEST_F(ScenarioPlayerTest, AWaitThatRunsOutListsTheTextsShown) {
    // MessageBox and NoTouchArea are hidden from the start, so the screens shown are the other
    // three. The third case shows that a screen which exists but is hidden does not satisfy wait
    // screen.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"wait visible MessageBox 1s",
         "waited 1.0 s for MessageBox to be visible; screens shown: \"LoginScene\", \"Rows\", "
         "\"Scroller\"; texts shown: \"로그인\""},
        {"wait hidden LoginScene 1s",
         "waited 1.0 s for LoginScene to be hidden; still shown: LoginScene; texts shown: "
         "\"로그인\""},
        {"wait screen MessageBox 1s", "texts shown: \"로그인\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        m_Host.strReport.clear();
        EXPECT_EQ(Play(c.script), CScenarioPlayer::EState::kFailed);
        EXPECT_NE(m_Host.strReport.find(c.message), std::string::npos) << m_Host.strReport;
    }
}

// When a step fails, the on-failure block runs once (here: a screenshot and the logout), the
// failure that started it is the one reported and the run ends with status 1; a run that passes
// or quits does not play it.
TEST_F(ScenarioPlayerTest, AFailedStepPlaysTheOnFailureBlockAndTheRunStillFails) {
    const std::string block = "on-failure\nscreenshot failed.png\nlogout\nend\n";
    EXPECT_EQ(Play(block + "tap #100\nexpect label #100 x\ntap #100\n"),
              CScenarioPlayer::EState::kFailed);
    EXPECT_EQ(m_Host.nLogouts, 1);
    EXPECT_EQ(m_Host.vtShots, std::vector<std::string>{"/out/failed.png"});
    EXPECT_EQ(m_nTaps, 1);  // the steps after the failed one do not run
    EXPECT_EQ(m_pPlayer->ExitCode(), 1);
    EXPECT_NE(m_Host.strReport.find("test.scn:6: expect label #100 x:"), std::string::npos)
        << m_Host.strReport;
    EXPECT_NE(m_Host.strPrinted.find("on-failure: 2 step(s)"), std::string::npos);
    EXPECT_NE(m_Host.strPrinted.find("test.scn:3: logout"), std::string::npos);
    EXPECT_NE(m_Host.strPrinted.find("  logout: result 0000"), std::string::npos);

    // Two ways to pass: running to the end, and quitting before a step that would fail. The status
    // 3 given to quit is not 0 and still does not start the block.
    for (const std::string& passing : {block + "tap #100\n", block + "quit 3\nexpect text x\n"}) {
        SCOPED_TRACE(passing);
        m_Host.nLogouts = 0;
        EXPECT_EQ(Play(passing), CScenarioPlayer::EState::kPassed) << m_Host.strReport;
        EXPECT_EQ(m_Host.nLogouts, 0);
    }

    // A step of the block that fails ends the block, said as such; the status stays 1.
    m_Host.strReport.clear();
    m_Host.bLogoutWorks = false;
    EXPECT_EQ(Play("on-failure\nlogout\nscreenshot after.png\nend\nexpect text x\n"),
              CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find("test.scn:5: expect text x:"), std::string::npos);
    EXPECT_NE(m_Host.strReport.find(
                  "test.scn:2: logout: the logout failed: connection refused (in on-failure)"),
              std::string::npos)
        << m_Host.strReport;
    EXPECT_EQ(m_pPlayer->ExitCode(), 1);
}

TEST_F(ScenarioPlayerTest, HostCommandsWaitForTheirRepliesAndARefusalFails) {
    // The command busy on takes the first reply and status the second; wait reply then asks status
    // twice more until busy=on comes. Four replies, four commands.
    m_Host.vtReplies = {"OK", "OK busy=off", "OK busy=off", "OK busy=on"};
    EXPECT_EQ(Play("host busy on\nexpect reply OK\nhost status\nwait reply busy=on 5s\n"),
              CScenarioPlayer::EState::kPassed)
        << m_Host.strReport;
    // "wait reply" asks the last command again until its reply holds the text.
    EXPECT_EQ(m_Host.vtCommands,
              (std::vector<std::string>{"busy on", "status", "status", "status"}));

    m_Host.vtReplies = {"ERR line busy"};
    EXPECT_EQ(Play("host incoming 01012345678\n"), CScenarioPlayer::EState::kFailed);
    EXPECT_NE(
        m_Host.strReport.find("host incoming 01012345678: the host refused it: ERR line busy"),
        std::string::npos)
        << m_Host.strReport;

    m_Host.strReport.clear();
    // The queue holds one reply, used by host status. The repeated questions get the default OK,
    // so the message must quote OK and not state=IDLE.
    m_Host.vtReplies = {"OK state=IDLE"};
    EXPECT_EQ(Play("host status\nwait reply state=RINGING_IN 1s\n"),
              CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find("the last reply was \"OK\""), std::string::npos)
        << m_Host.strReport;
}

TEST_F(ScenarioPlayerTest, BackgroundAndForegroundWaitUntilTheApplicationHasSwitched) {
    EXPECT_EQ(Play("background\nexpect visible #100\nforeground\n"),
              CScenarioPlayer::EState::kPassed)
        << m_Host.strReport;
    EXPECT_EQ(m_Host.vtLifecycle, (std::vector<std::string>{"background", "foreground"}));

    // Nothing can be touched while the application is away.
    EXPECT_EQ(Play("background\ntap #100\n"), CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find("tap #100: the application is in the background"),
              std::string::npos)
        << m_Host.strReport;
    EXPECT_EQ(m_nTaps, 0);
    // The script failed before any foreground step, so the host is put back by hand for the next
    // one.
    m_Host.bBackground = false;

    // The request is recorded but IsInBackground stays false, so the step has to give up by itself
    // inside the 60 s that Play allows.
    m_Host.bLifecycleWorks = false;
    EXPECT_EQ(Play("background\n"), CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find("the application did not go to the background"),
              std::string::npos)
        << m_Host.strReport;
}

// What the player asks of the frame loop after a turn: the next step at once, a sleep when it
// ends, a wait at its deadline (and at whatever frame the console runs in between), a host
// command at the deadline of its reply (whose arrival wakes the loop), a repeated command at
// its next look, a background switch soon; nothing once the script has ended.
TEST_F(ScenarioPlayerTest, EachStepAsksForItsNextTurnWhenItIsDue) {
    struct CCase {
        const char* script;
        double expected;  // NextTurnWithin right after the first turn
        double later;     // ... and after 0.5 s without a turn
    };
    const double kReply = CScenarioPlayer::kHostReplyMs / 1000.0;
    const double kLook = CScenarioPlayer::kLifecycleLookSeconds;
    const CCase cases[] = {
        {"sleep 2s\n", 2.0, 1.5},
        {"tap Login/#100\nsleep 1s\n", 0.0, 0.0},
        {"wait text never 3s\n", 3.0, 2.5},
        {"wait visible MessageBox/#1 800ms\n", 0.8, 0.3},
        {"host status\n", kReply, kReply - 0.5},
        {"background\n", kLook, kLook},
        {"echo done\n", std::numeric_limits<double>::infinity(),
         std::numeric_limits<double>::infinity()},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.script);
        CScenario scenario;
        std::string error;
        ASSERT_TRUE(ParseScenario(c.script, "test.scn", &scenario, &error)) << error;
        m_Host.vtReplies = {"OK"};
        CScenarioPlayer player(scenario, m_Host, "/out");
        auto expectWithin = [](double within, double expected) {
            if (std::isinf(expected)) {
                EXPECT_TRUE(std::isinf(within)) << within;
            } else {
                EXPECT_NEAR(within, expected, 1e-9);
            }
        };
        player.Tick(m_pScene);  // a host command is out now, its reply not yet taken
        expectWithin(player.NextTurnWithin(), c.expected);
        m_Host.fNow += 0.5;
        expectWithin(player.NextTurnWithin(), c.later);
        m_Host.bBackground = false;
    }
}

// A host whose clock is the real one, for the frame loop itself.
class CRealClockHost : public CFakeHost {
  public:
    double NowSeconds() const override {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// Played by the frame loop as the desktop runner plays it, a script costs frames only when it
// needs them: a sleep none until it ends, a wait none until the screen changes (here a post
// from another thread shows what it waits for) or its deadline comes. A loop that ran every
// frame would run some 35 frames in these 0.6 s.
TEST_F(ScenarioPlayerTest, ASleepAndAWaitRunNoFramesUntilTheyAreDue) {
    CRealClockHost host;
    CScenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario("sleep 300ms\nwait visible MessageBox/#1 5s\necho shown\n",
                              "test.scn", &scenario, &error))
        << error;
    CScenarioPlayer player(scenario, host, "/out");
    Director& director = Director::Instance();
    director.SetLoopMode(Director::LoopMode::kIdle);
    std::atomic<bool> shown{false};
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        PerformInUiThread([&] {
            m_pMessage->SetVisible(true);
            shown = true;
        });
    });
    uint64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    director.SetFrameCallback([&] {
        ++frames;
        PlayBetweenFrames(player);
        if (player.IsFinished()) {
            director.End();
        }
    });
    director.MainLoop();
    worker.join();
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(player.GetState(), CScenarioPlayer::EState::kPassed) << host.strReport;
    EXPECT_TRUE(shown.load());
    EXPECT_GE(took, 0.6);
    EXPECT_LE(frames, 10u) << "frames run while the script slept or waited";
}

TEST_F(ScenarioPlayerTest, ScreenshotsGoToTheOutputFolderUnlessTheirPathIsAbsolute) {
    EXPECT_EQ(Play("screenshot a/b.png\nscreenshot /abs/c.png\n"),
              CScenarioPlayer::EState::kPassed);
    EXPECT_EQ(m_Host.vtShots, (std::vector<std::string>{"/out/a/b.png", "/abs/c.png"}));
    m_Host.bShotsWork = false;
    EXPECT_EQ(Play("screenshot x.png\n"), CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find("the screenshot could not be saved: disk full"),
              std::string::npos);
}

TEST_F(ScenarioPlayerTest, QuitEndsWithItsStatusAndAnEarlyEndFailsTheStepInProgress) {
    EXPECT_EQ(Play("quit 4\ntap #100\n"), CScenarioPlayer::EState::kPassed);
    EXPECT_TRUE(m_pPlayer->QuitRequested());
    EXPECT_EQ(m_pPlayer->ExitCode(), 4);
    EXPECT_EQ(m_nTaps, 0);

    // The console ends itself right after the last step: the script has passed.
    CScenario last;
    std::string error;
    ASSERT_TRUE(ParseScenario("tap #100\n", "t.scn", &last, &error));
    CScenarioPlayer tapped(last, m_Host, "");
    // One tick is enough for the tap. The player is ticked by hand because Play would go on until
    // the script is finished.
    tapped.Tick(m_pScene);
    tapped.EndedEarly();
    EXPECT_EQ(tapped.GetState(), CScenarioPlayer::EState::kPassed);

    // It ends while a step still waits: that step fails.
    m_pMessage->SetVisible(false);
    ASSERT_TRUE(
        ParseScenario("tap #100\nwait screen MessageBox\nsleep 1s\n", "t.scn", &last, &error));
    CScenarioPlayer waiting(last, m_Host, "");
    // The first tick does the tap; the second stays at the wait, since the message box is hidden.
    // The report names that step and not the sleep after it.
    waiting.Tick(m_pScene);
    waiting.Tick(m_pScene);
    waiting.EndedEarly();
    EXPECT_EQ(waiting.GetState(), CScenarioPlayer::EState::kFailed);
    EXPECT_NE(m_Host.strReport.find(
                  "t.scn:2: wait screen MessageBox: the console ended before this step"),
              std::string::npos)
        << m_Host.strReport;
}

TEST_F(ScenarioPlayerTest, TextTypedIntoAPasswordBoxIsNeverPrinted) {
    // In a password box the label check sees one dot per character while GetText keeps the real
    // text: nine characters typed, nine dots expected.
    m_pBox->SetInputFlag(EditBox::InputFlag::kPassword);
    const std::string secret = "/tmp/kavro-desk-player-secret.txt";
    std::ofstream(secret) << "from-a-file\n";
    ::chmod(secret.c_str(), 0600);
    // The last step is meant to fail: a failed label check reports what is shown, which is where
    // typed text could come out.
    EXPECT_EQ(Play("type #50 s3cret-pw\nexpect label #50 \"●●●●●●●●●\"\n"
                   "type-secret #50 " +
                   secret +
                   "\n"
                   "type #50 other-pw\nexpect label #50 wrong\n"),
              CScenarioPlayer::EState::kFailed);
    EXPECT_EQ(m_pBox->GetText(), "other-pw");
    // The event holds the file's text without the line break that ends the file, and proves that
    // the secret did reach the box.
    EXPECT_NE(m_Delegate.vtEvents.end(), std::find(m_Delegate.vtEvents.begin(),
                                                   m_Delegate.vtEvents.end(), "text:from-a-file"));
    EXPECT_NE(m_Host.strPrinted.find("test.scn:1: type #50 (9 characters, not shown)"),
              std::string::npos)
        << m_Host.strPrinted;
    for (const std::string& output : {m_Host.strPrinted, m_Host.strReport}) {
        EXPECT_EQ(output.find("s3cret"), std::string::npos) << output;
        EXPECT_EQ(output.find("other-pw"), std::string::npos) << output;
        EXPECT_EQ(output.find("from-a-file"), std::string::npos) << output;
    }
    EXPECT_NE(m_Host.strReport.find("shown \"●●●●●●●●\""), std::string::npos) << m_Host.strReport;
    std::remove(secret.c_str());
}

}  // namespace
}  // namespace kavro::desk::test
