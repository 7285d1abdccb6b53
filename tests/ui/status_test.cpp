// The periodic refresh, the screen resets, the record counter and its animation, and the
// edit-box and slider callbacks.
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/scheduler.h"
#include "engine/settings_store.h"
#include "engine/write_stats.h"
#include "foundation/my_time.h"
#include "foundation/session_globals.h"
#include "foundation/settings_keys.h"
#include "scene_fixture.h"
#include "tests/support/scene_probe.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;

class StatusTest : public SceneTest {
  protected:
    // Fills every model and status global with values that differ from the layouts.
    void FillScreen() {
        for (size_t i = 0; i < 6; ++i) {
            m_pScene->SetCallInfoText(i, "고객" + std::to_string(i));
        }
        for (size_t i = 0; i < 5; ++i) {
            m_pScene->SetResultValue(i, "결과" + std::to_string(i));
        }
        for (size_t i = 0; i < kavro::ui::CSceneProbe::CountRows(*m_pScene); ++i) {
            kavro::ui::CSceneProbe::SetCountValue(*m_pScene, i, std::to_string(10 + i));
        }
        g_strNowState.Set("Preview");
        g_strStateIcon.Set("Textures/Img_Calling.png");
        g_nRecordRemainCount = 1234;
        g_nRecordSendCount = 56;
        g_bResImage = true;
        g_bIsCalling = true;
    }
};

TEST_F(StatusTest, ARefreshOverAnUnchangedScreenWritesNothing) {
    FillScreen();
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    EXPECT_GT(GetGlobalWriteCounts().Total(), 0u);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtRecord->GetText(), "1,234/56건");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pImgState->GetTexturePath(), "Textures/Img_Calling.png");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtState->GetText(), "Preview");
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pResultImage->IsVisible());
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pCallButtonText->GetText(), "끊기");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[5]->GetText(), "고객5");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[4]->GetText(), "결과4");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[3]->GetText(), "13");

    ResetGlobalWriteCounts();
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    EXPECT_EQ(GetGlobalWriteCounts().Total(), 0u);

    // One change, one write, on its own label.
    const uint64_t before = SceneWidgets(*m_pScene).m_vtResultField[2]->GetWriteCounts().text;
    m_pScene->SetResultValue(2, "2020-01-31");
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    EXPECT_EQ(GetGlobalWriteCounts().Total(), 1u);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[2]->GetWriteCounts().text, before + 1);
}

TEST_F(StatusTest, TheScheduledRefreshFollowsTheCallFlag) {
    // From here the refresh is not called by the test. Step advances the scheduler by 0.1 seconds,
    // which must be enough for the refresh to run once.
    m_pScene->StartUITimer();
    g_bIsCalling = true;
    Step(0.1f);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pCallButtonText->GetText(), "끊기");
    g_bIsCalling = false;
    Step(0.1f);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pCallButtonText->GetText(), "전화\n걸기");

    // The flag is changed after the stop so that a refresh still running would turn the label back
    // to "끊기". With the flag left false, the label would look right either way.
    m_pScene->StopUITimer();
    g_bIsCalling = true;
    Step(0.1f);
    Step(0.1f);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pCallButtonText->GetText(), "전화\n걸기");
}

// The refresh follows what it shows: every model and status value that changes, on the UI
// thread or any other, is shown in the very next frame, no time having passed; nothing has to
// look ten times a second.
TEST_F(StatusTest, EveryChangeOfWhatTheLobbyShowsIsShownInTheNextFrame) {
    auto& w = SceneWidgets(*m_pScene);
    m_pScene->SetConsultResults({"9002.연락안됨", "1000.상담완료"});
    m_pScene->StartUITimer();
    Step();
    struct CCase {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    const CCase cases[] = {
        {"a customer text", [this] { m_pScene->SetCallInfoText(2, "고객정보A"); },
         [&] { return w.m_vtCallInfoEdit[2]->GetText() == "고객정보A"; }},
        {"a result text", [this] { m_pScene->SetResultValue(3, "07시"); },
         [&] { return w.m_vtResultField[3]->GetText() == "07시"; }},
        {"a count text", [this] { kavro::ui::CSceneProbe::SetCountValue(*m_pScene, 0, "31"); },
         [&] { return w.m_vtCountText[0]->GetText() == "31"; }},
        {"the counts of a reply",
         [this] {
             m_pScene->ShowResultCounts({"5", "6"});
         },
         [&] {
             return w.m_vtCountText[1]->GetText() == "5" && w.m_vtCountText[2]->GetText() == "6";
         }},
        {"the consult result that fits",
         [this] {
             m_pScene->SetResultValue(0, "1.통화성공");
             m_pScene->SetConsultResultList(true);
         },
         [&] { return w.m_vtResultField[1]->GetText() == "1000.상담완료"; }},
        {"the state text", [] { g_strNowState.Set("Preview"); },
         [&] { return w.m_pTxtState->GetText() == "Preview"; }},
        {"the state picture", [] { g_strStateIcon.Set("Textures/Img_Calling.png"); },
         [&] { return w.m_pImgState->GetTexturePath() == "Textures/Img_Calling.png"; }},
        {"the record counters",
         [] {
             g_nRecordRemainCount = 3;
             g_nRecordSendCount = 4;
         },
         [&] { return w.m_pTxtRecord->GetText() == "3/4건"; }},
        {"the new-result indicator", [] { g_bResImage = true; },
         [&] { return w.m_pResultImage->IsVisible(); }},
        {"the call flag", [] { g_bIsCalling = true; },
         [&] { return w.m_pCallButtonText->GetText() == "끊기"; }},
        {"the state text, set by a worker",
         [] { std::thread([] { g_strNowState.Set("Inbound"); }).join(); },
         [&] { return w.m_pTxtState->GetText() == "Inbound"; }},
        {"a result text, set by a worker",
         [this] { std::thread([this] { m_pScene->SetResultValue(4, "30분"); }).join(); },
         [&] { return w.m_vtResultField[4]->GetText() == "30분"; }},
    };
    for (const CCase& c : cases) {
        c.change();
        EXPECT_FALSE(c.shown()) << c.what << ": shown before the frame";
        Step();
        EXPECT_TRUE(c.shown()) << c.what << ": not shown in the next frame";
    }
}

// At rest the refresh is never due: the frame loop may sleep until something changes.
TEST_F(StatusTest, ALobbyAtRestLeavesTheFrameLoopNothingDue) {
    Scheduler& scheduler = Director::Instance().GetScheduler();
    m_pScene->StartUITimer();
    Step();
    EXPECT_TRUE(std::isinf(scheduler.SecondsUntilNextCall()));
    for (int i = 0; i < 30; ++i) {
        Step(0.1f);
    }
    EXPECT_TRUE(std::isinf(scheduler.SecondsUntilNextCall()));
    g_nRecordSendCount = 1;
    EXPECT_EQ(scheduler.SecondsUntilNextCall(), 0.0);
    m_pScene->StopUITimer();
    g_nRecordSendCount = 2;
    EXPECT_TRUE(std::isinf(scheduler.SecondsUntilNextCall()));
}

// The sweep changes the record counters under g_Mutex, which the UI thread never waits for: a
// refresh that finds the lock held shows the counters a tick later, with no further change.
TEST_F(StatusTest, CountersTheSweepHoldsAreShownATickLater) {
    m_pScene->StartUITimer();
    Step();
    std::mutex handOver;
    std::condition_variable cv;
    bool changed = false;  // guarded by handOver
    bool release = false;  // guarded by handOver
    std::thread sweep([&] {
        std::lock_guard<std::mutex> counters(g_Mutex);
        g_nRecordRemainCount = 5;
        std::unique_lock<std::mutex> lock(handOver);
        changed = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(handOver);
        cv.wait(lock, [&] { return changed; });
    }
    Step();  // the refresh runs and finds the counters held
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtRecord->GetText(), "0/0건");
    {
        std::lock_guard<std::mutex> lock(handOver);
        release = true;
    }
    cv.notify_all();
    sweep.join();
    Step(0.05f);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtRecord->GetText(), "0/0건");
    Step(0.05f);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtRecord->GetText(), "5/0건");
}

TEST_F(StatusTest, ClearScreenResetsTheCallScreenAndOnRequestTheCounts) {
    m_pScene->SetConsultResults({"9002.연락안됨", "0000.상담완료"});
    FillScreen();
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    for (int i = 0; i < 3; ++i) {
        SceneWidgets(*m_pScene).m_pLobbyScroll->AddChild(Button::Create());
    }

    m_pScene->ClearScreen(false);
    const std::vector<std::string> reset{"1.통화성공", "0000.상담완료",
                                         CMyTime().GetDateFmtYMD("-"), "00시", "00분"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(m_pScene->GetResultValue(i), reset[i]) << i;
    }
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[0]->GetText(), "1.통화성공");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[1]->GetText(),
              "결과1");  // follows at the refresh
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[2]->GetText(), reset[2]);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(m_pScene->GetCallInfoText(i), "");
        EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[i]->GetText(), "");
    }
    EXPECT_EQ(kavro::ui::CSceneProbe::GetCountValue(*m_pScene, 0), "10");  // counts stay
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[0]->GetText(), "10");
    // The call history is emptied after the current work.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 3u);
    Step();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 0u);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetInnerContainerSize().height,
              SceneWidgets(*m_pScene).m_pLobbyScroll->GetContentSize().height);
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[1]->GetText(), "0000.상담완료");

    m_pScene->ClearScreen(true);
    const std::vector<std::string> counts{"0", "0", "0", "00:00:00"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(kavro::ui::CSceneProbe::GetCountValue(*m_pScene, i), counts[i]);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[i]->GetText(), counts[i]);
    }
}

TEST_F(StatusTest, ClearScreenAutoResetsOnlyTheResultFields) {
    m_pScene->SetConsultResults({"0000.상담완료"});
    FillScreen();
    SceneWidgets(*m_pScene).m_pLobbyScroll->AddChild(Button::Create());
    m_pScene->ClearScreenAuto();
    EXPECT_EQ(m_pScene->GetResultValue(0), "1.통화성공");
    EXPECT_EQ(m_pScene->GetResultValue(1), "0000.상담완료");
    EXPECT_EQ(m_pScene->GetResultValue(3), "00시");
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "고객0");
    EXPECT_EQ(kavro::ui::CSceneProbe::GetCountValue(*m_pScene, 0), "10");
    Step();
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pLobbyScroll->GetChildrenCount(), 1u);
}

TEST_F(StatusTest, TheLoginFormIsRefilledAndEmptyBoxesAreTilted) {
    SettingsStore::Instance().SetStringForKey(S_USER_ID, "agent9");
    SettingsStore::Instance().SetStringForKey(S_SVC_ID, "77");
    std::vector<EditBox*>& boxes = SceneWidgets(*m_pScene).m_vtLoginEdit;
    boxes[0]->SetText("typed");
    boxes[1]->SetText("");
    boxes[2]->SetText("이름");
    boxes[3]->SetText("secret");
    kavro::ui::CSceneProbe::ClearLoginScreen(*m_pScene);
    EXPECT_EQ(boxes[0]->GetRotationSkewX(), 0.0f);
    EXPECT_EQ(boxes[1]->GetRotationSkewX(), 10.0f);
    EXPECT_EQ(boxes[3]->GetRotationSkewX(), 0.0f);
    EXPECT_EQ(boxes[0]->GetText(), "agent9");
    EXPECT_EQ(boxes[1]->GetText(), "77");
    EXPECT_EQ(boxes[2]->GetText(), "");
    EXPECT_EQ(boxes[3]->GetText(), "");  // the password never survives a logout
    kavro::ui::CSceneProbe::ClearLoginScreen(*m_pScene);
    EXPECT_EQ(boxes[0]->GetRotationSkewX(), 0.0f);
    EXPECT_EQ(boxes[3]->GetRotationSkewX(), 10.0f);
}

TEST_F(StatusTest, TheNoAnswerBoxStoresUpTo55Seconds) {
    EditBox* box = SceneWidgets(*m_pScene).m_pNoAnswerEdit;
    // ReplaceText stands for typing and reaches the scene's callback, which updates the global and
    // the stored setting together.
    box->ReplaceText("30");
    EXPECT_EQ(g_nNoAnswerTimeLimit, 30);
    // The default of -1 keeps a missing key apart from a stored value, and below also from a
    // stored 0.
    EXPECT_EQ(SettingsStore::Instance().GetIntegerForKey(S_TWO_WAIT_TIME, -1), 30);

    // A value above 55 corrects the text in the box, while the global and the setting keep the 30
    // accepted before.
    box->ReplaceText("60");
    EXPECT_EQ(box->GetText(), "55");
    EXPECT_EQ(g_nNoAnswerTimeLimit, 30);
    EXPECT_EQ(SettingsStore::Instance().GetIntegerForKey(S_TWO_WAIT_TIME, -1), 30);

    // The integer at the start of the text; none gives 0.
    m_pScene->editBoxTextChanged(box, " 7s");
    EXPECT_EQ(g_nNoAnswerTimeLimit, 7);
    // The callback is called directly with a text that has no leading number, so 0 is stored even
    // though a digit follows the letter.
    m_pScene->editBoxTextChanged(SceneWidgets(*m_pScene).m_pIgnoreCountEdit, "x1");
    EXPECT_EQ(SettingsStore::Instance().GetIntegerForKey(S_TWO_IGNORE_COUNT, -1), 0);
    SceneWidgets(*m_pScene).m_pIgnoreCountEdit->ReplaceText("4");
    EXPECT_EQ(SettingsStore::Instance().GetIntegerForKey(S_TWO_IGNORE_COUNT, -1), 4);
}

TEST_F(StatusTest, TypedCustomerTextReachesItsModelAndIsNotWrittenBack) {
    EditBox* memo = SceneWidgets(*m_pScene).m_vtCallInfoEdit[5];
    memo->ReplaceText("첫줄\n둘째줄");
    SceneWidgets(*m_pScene).m_vtCallInfoEdit[0]->ReplaceText("0101234");
    EXPECT_EQ(m_pScene->GetCallInfoText(5), "첫줄\n둘째줄");
    EXPECT_EQ(m_pScene->GetCallInfoText(0), "0101234");
    const uint64_t typed = memo->GetWriteCounts().text;
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    EXPECT_EQ(memo->GetText(), "첫줄\n둘째줄");
    EXPECT_EQ(memo->GetWriteCounts().text, typed);
    // Other boxes feed no model.
    SceneWidgets(*m_pScene).m_pInfoQueryEdit->ReplaceText("0212345678");
    for (size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(m_pScene->GetCallInfoText(i), "");
    }
}

TEST_F(StatusTest, TheSliderShowsTheThresholdWhileItMoves) {
    Slider* slider = SceneWidgets(*m_pScene).m_pFreeDiskSlider;
    slider->SetPercent(9);
    kavro::ui::CSceneProbe::sliderEvent(*m_pScene, slider, Slider::EventType::kPercentChanged);
    EXPECT_EQ(g_nFreeDiskSpace, 9);  // the limits apply on release
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pFreeDiskText->GetText(), "9%");
    slider->SetPercent(40);
    kavro::ui::CSceneProbe::sliderEvent(*m_pScene, slider, Slider::EventType::kSlideBallDown);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pFreeDiskText->GetText(), "9%");
}

TEST_F(StatusTest, TheUploadAnimationCyclesUntilNoRecordRemains) {
    ImageView* image = SceneWidgets(*m_pScene).m_pImgRecord;
    kavro::ui::CSceneProbe::SetRecordUIAction(*m_pScene, true);
    EXPECT_TRUE(image->IsVisible());
    EXPECT_EQ(image->GetTexturePath(), "Textures/Img_Sending_0.png");
    const char* cycle[] = {"Textures/Img_Sending_1.png", "Textures/Img_Sending_2.png",
                           "Textures/Img_Sending_0.png", "Textures/Img_Sending_1.png"};
    for (const char* picture : cycle) {
        Step(1.0f);
        EXPECT_EQ(image->GetTexturePath(), picture);
    }
    // A second start does not restart it.
    kavro::ui::CSceneProbe::SetRecordUIAction(*m_pScene, true);
    EXPECT_EQ(image->GetNumberOfRunningActions(), 1u);

    g_nRecordRemainCount = 2;
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    EXPECT_TRUE(image->IsVisible());
    g_nRecordRemainCount = 0;
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    EXPECT_FALSE(image->IsVisible());
    EXPECT_EQ(image->GetNumberOfRunningActions(), 0u);
}

TEST_F(StatusTest, TheRecordCounterShowsOnlyWhenUploadsAreEnabled) {
    m_pScene->EnableRecordUI(false);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pTxtRecord->IsVisible());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pTxtRecordTitle->IsVisible());
    kavro::ui::CSceneProbe::SetRecordUIAction(*m_pScene, true);
    m_pScene->EnableRecordUI(true);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pTxtRecord->IsVisible());
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_pTxtRecordTitle->IsVisible());
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_pImgRecord->IsVisible());
    m_pScene->EnableRecordUI(false);
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pImgRecord->GetNumberOfRunningActions(), 0u);
}

}  // namespace
}  // namespace kavro::ui::test
