// Workers and host threads change the screen only through CallbackMsg, the guarded models and
// the status globals; the widgets are written on the UI thread. Run under ThreadSanitizer, a
// widget touched off the UI thread shows up as a race with the refresh.
#include <atomic>
#include <mutex>
#include <thread>

#include "engine/ui_thread_queue.h"
#include "foundation/session_globals.h"
#include "scene_fixture.h"
#include "tests/support/scene_probe.h"
#include "ui/deferred_actions.h"

namespace kavro::ui::test {
namespace {

using namespace kavro::engine;

// StepUntilDone counts up to this number, so a test has to start exactly kThreads workers and each
// must raise finished once, or the stepping runs on to the frame bound.
constexpr int kThreads = 4;
constexpr int kRounds = 200;
constexpr int kMaxFrames = 100000;

using ThreadsTest = SceneTest;

// Steps the UI thread until every worker has finished (bounded), then joins them.
void StepUntilDone(std::vector<std::thread>& workers, const std::atomic<int>& finished,
                   const std::function<void()>& perFrame = {}) {
    // Stepping while the workers run is what makes their writes overlap with the UI thread's work.
    // Director gets 0 seconds per frame, so no scene time passes here.
    for (int frame = 0; frame < kMaxFrames && finished.load() < kThreads; ++frame) {
        Director::Instance().Step(0.0f);
        if (perFrame) {
            perFrame();
        }
    }
    // Destroying a std::thread that is still joinable ends the program. Joining also makes the
    // workers' last writes visible to the checks that follow.
    for (std::thread& worker : workers) {
        worker.join();
    }
}

TEST_F(ThreadsTest, MessagesFromWorkersAreShownByTheUiThread) {
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([this, t, &finished] {
            for (int j = 0; j < kRounds; ++j) {
                m_pScene->CallbackMsg("worker " + std::to_string(t) + " / " + std::to_string(j));
            }
            // Counted after the loop, so a full count means that all 800 messages (4 x 200) have
            // been handed over.
            ++finished;
        });
    }
    StepUntilDone(workers, finished);
    EXPECT_EQ(finished.load(), kThreads);
    // The last worker may post after the final frame has emptied the queue and still end the loop,
    // so one more step shows what is left.
    Step();
    EXPECT_EQ(UiThreadQueue::Instance().Size(), 0u);
    EXPECT_TRUE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    const std::string shown = SceneWidgets(*m_pScene).m_pMsgText->GetText();
    EXPECT_EQ(shown.rfind("worker ", 0), 0u) << shown;
    // Which worker comes last is open, but the last message overall is some worker's own last one,
    // so it ends in " / 199" whoever wins.
    EXPECT_NE(shown.find(" / " + std::to_string(kRounds - 1)), std::string::npos) << shown;
}

TEST_F(ThreadsTest, MessagesFromWorkersInTheBackgroundWaitInOneSlot) {
    SetBackground(true);
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([this, &finished] {
            for (int j = 0; j < kRounds; ++j) {
                m_pScene->CallbackMsg("9917");
            }
            ++finished;
        });
    }
    StepUntilDone(workers, finished);
    // No extra step comes before this check: messages sent in the background do not stay in the UI
    // thread queue, they wait among the deferred actions.
    EXPECT_EQ(UiThreadQueue::Instance().Size(), 0u);
    EXPECT_FALSE(SceneWidgets(*m_pScene).m_MessageBox.pRoot->IsVisible());
    SetBackground(false);
    // 800 calls leave a single action, since a later message takes the slot of the earlier one.
    EXPECT_EQ(RunDeferredActions(), 1);
    // The box shows the text that belongs to the code 9917, not the code itself.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pMsgText->GetText(), "비밀번호가 잘못되었습니다.");
}

TEST_F(ThreadsTest, WorkersWriteModelsAndStatusWhileTheRefreshRuns) {
    m_pScene->SetConsultResults({"0000.상담완료", "9002.연락안됨"});
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([this, t, &finished] {
            for (int j = 0; j < kRounds; ++j) {
                const std::string value = std::to_string(t) + "-" + std::to_string(j);
                m_pScene->SetCallInfoText(static_cast<size_t>(t), value);
                kavro::ui::CSceneProbe::SetCountValue(*m_pScene, static_cast<size_t>(t), value);
                // The result and the state have one writer, so their values follow in order and
                // the last round (j = 199, odd) settles them.
                if (t == 0) {
                    // The dropped-call worker picks the consult result off the UI thread.
                    m_pScene->SetResultValue(0, j % 2 == 0 ? "1.통화성공" : "3.무응답");
                    m_pScene->SetConsultResultList(true);
                    g_strNowState.Set(j % 2 == 0 ? "대기중" : "Preview");
                } else if (t == 1) {
                    // The two counters change together under g_Mutex, so a reader holding the same
                    // lock never sees one from this round and one from the round before.
                    std::lock_guard<std::mutex> lock(g_Mutex);
                    g_nRecordRemainCount = j;
                    g_nRecordSendCount = j * 2;
                }
            }
            ++finished;
        });
    }
    StepUntilDone(workers, finished,
                  [this] { kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f); });
    // A worker may write after the last frame's refresh. This one runs after the join and brings
    // the final values to the widgets.
    kavro::ui::CSceneProbe::UpdateUITimer(*m_pScene, 0.1f);
    const std::string last = "-" + std::to_string(kRounds - 1);
    for (int t = 0; t < kThreads; ++t) {
        // Worker t writes slot t alone, so the end value is certain: slot 2 ends as "2-199".
        EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCallInfoEdit[static_cast<size_t>(t)]->GetText(),
                  std::to_string(t) + last);
        EXPECT_EQ(SceneWidgets(*m_pScene).m_vtCountText[static_cast<size_t>(t)]->GetText(),
                  std::to_string(t) + last);
    }
    // The last round (odd) set "3.무응답", whose first consult result starts with 9.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[0]->GetText(), "3.무응답");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_vtResultField[1]->GetText(), "9002.연락안됨");
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtState->GetText(), "Preview");
    // From worker 1's last round: 199 remaining and 199 * 2 = 398 sent.
    EXPECT_EQ(SceneWidgets(*m_pScene).m_pTxtRecord->GetText(), "199/398건");
}

}  // namespace
}  // namespace kavro::ui::test
