// Actions and the scheduler, stepped deterministically by Director::Step.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "engine/action.h"
#include "engine/action_timeline.h"
#include "engine/change_signal.h"
#include "engine/ui_thread_queue.h"
#include "engine/widgets/image_view.h"
#include "engine_test_env.h"

namespace kavro::engine::test {
namespace {

using ActionSchedulerTest = EngineTest;

// Action time comes only from the steps taken here, so the position can be checked halfway and at
// the end.
TEST_F(ActionSchedulerTest, MoveToReachesItsTargetInItsDurationAndIsThenDropped) {
    Node* node = Node::Create();
    m_pScene->AddChild(node);
    node->SetPosition(0, 0);
    node->RunAction(MoveTo::Create(0.5f, Vec2(100, 50)));
    // 0.125 and 0.5 are exact in binary floating point, so the positions can be compared for
    // equality: 2 x 0.125 is half of 0.5 and gives half of (100, 50).
    StepFrames(2, 0.125f);
    EXPECT_EQ(node->GetPosition(), Vec2(50, 25));
    StepFrames(2, 0.125f);
    EXPECT_EQ(node->GetPosition(), Vec2(100, 50));
    // The finished action is gone within the step that completes it; no extra frame is needed to
    // clear it.
    EXPECT_EQ(node->GetNumberOfRunningActions(), 0u);
}

TEST_F(ActionSchedulerTest, SequenceCarriesLeftoverTimeIntoTheNextAction) {
    Node* node = Node::Create();
    m_pScene->AddChild(node);
    std::vector<std::string> log;
    // The delay ends at 0.25 and the move at 0.75. The closures hold log by reference, so both
    // calls have to run before the test body ends.
    node->RunAction(Sequence::Create(
        {DelayTime::Create(0.25f), CallFunc::Create([&] { log.push_back("a"); }),
         MoveBy::Create(0.5f, Vec2(10, 0)), CallFunc::Create([&] { log.push_back("b"); })}));
    StepFrames(1, 0.125f);
    EXPECT_TRUE(log.empty());
    StepFrames(1, 0.25f);  // 0.125 past the delay: the call runs and the move is a quarter done
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(node->GetPositionX(), 2.5f);
    // Total time is now 0.875, past the end at 0.75: the move stops at its full 10 instead of
    // overshooting, and the closing call runs in the same step.
    StepFrames(1, 0.5f);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(node->GetPositionX(), 10.0f);
}

TEST_F(ActionSchedulerTest, RepeatForeverLoopsUntilStopped) {
    // The upload animation of the status strip: three pictures, one second each.
    ImageView* image = ImageView::Create("Textures/Img_Sending_0.png");
    m_pScene->AddChild(image);
    // The closure keeps the bare pointer p, which works because the callers pass string literals
    // that live as long as the program.
    auto load = [image](const char* p) {
        return CallFunc::Create([image, p] { image->LoadTexture(p); });
    };
    image->RunAction(RepeatForever::Create(
        Sequence::Create({DelayTime::Create(1), load("Textures/Img_Sending_1.png"),
                          DelayTime::Create(1), load("Textures/Img_Sending_2.png"),
                          DelayTime::Create(1), load("Textures/Img_Sending_0.png")})));
    std::vector<std::string> seen;
    for (int second = 0; second < 7; ++second) {
        StepFrames(60, 1.0f / 60.0f);
        // sizeof counts the terminating zero, so subtracting 1 gives the prefix length, 21, which
        // is the index of the picture's digit.
        seen.push_back(image->GetTexturePath().substr(sizeof("Textures/Img_Sending_") - 1, 1));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2", "0", "1", "2", "0", "1"}));
    image->StopAllActions();
    // Two more seconds would have moved the picture on to 2 and then 0 if the action were still
    // running.
    StepFrames(120, 1.0f / 60.0f);
    EXPECT_EQ(image->GetTexturePath(), "Textures/Img_Sending_1.png");
    EXPECT_EQ(image->GetNumberOfRunningActions(), 0u);
}

TEST_F(ActionSchedulerTest, RepeatedCallbackRunsEveryIntervalAndStopsWhenUnscheduled) {
    int calls = 0;
    float lastElapsed = 0;
    // With frames of 1/60 the 0.1 interval is reached every sixth frame, so 60 frames give 10
    // calls. The argument is the time since the previous call, not the length of the frame.
    m_pScene->Schedule(
        [&](float elapsed) {
            ++calls;
            lastElapsed = elapsed;
        },
        "UpdateUITimer", 0.1f);
    StepFrames(60, 1.0f / 60.0f);  // one second at 60 frames a second
    EXPECT_EQ(calls, 10);
    // Six additions of 1/60 carry rounding error, hence a tolerance instead of equality.
    EXPECT_NEAR(lastElapsed, 0.1f, 1e-4f);
    EXPECT_TRUE(m_pScene->IsScheduled("UpdateUITimer"));
    m_pScene->Unschedule("UpdateUITimer");
    StepFrames(60, 1.0f / 60.0f);
    EXPECT_EQ(calls, 10);
    EXPECT_FALSE(m_pScene->IsScheduled("UpdateUITimer"));
}

// A callback scheduled on a change signal runs in the next step, then only in steps that find
// the signal moved (once however often it moved, from whichever thread); while it stays, the
// callback is not due, so the frame loop may sleep through it; unscheduled, it stops.
TEST_F(ActionSchedulerTest, AChangeCallbackRunsOnlyWhenItsSignalMoved) {
    ChangeSignal signal;
    int calls = 0;
    Scheduler& scheduler = Director::Instance().GetScheduler();
    m_pScene->ScheduleOnChange([&](float) { ++calls; }, "refresh", signal);
    EXPECT_EQ(scheduler.SecondsUntilNextCall(), 0.0);  // its first call is due
    StepFrames(1, 0.0f);
    EXPECT_EQ(calls, 1);
    StepFrames(120, 0.1f);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(std::isinf(scheduler.SecondsUntilNextCall()));

    std::thread writer([&] {
        for (int i = 0; i < 3; ++i) {
            signal.Notify();
        }
    });
    writer.join();
    EXPECT_EQ(scheduler.SecondsUntilNextCall(), 0.0);
    StepFrames(1, 0.0f);
    EXPECT_EQ(calls, 2);
    StepFrames(5, 0.0f);
    EXPECT_EQ(calls, 2);

    // A change the callback makes itself is shown by the next call, not lost.
    m_pScene->ScheduleOnChange(
        [&](float) {
            if (++calls == 3) {
                signal.Notify();
            }
        },
        "refresh", signal);
    StepFrames(3, 0.0f);
    EXPECT_EQ(calls, 4);

    m_pScene->Unschedule("refresh");
    signal.Notify();
    StepFrames(3, 0.0f);
    EXPECT_EQ(calls, 4);
    EXPECT_FALSE(m_pScene->IsScheduled("refresh"));
}

TEST_F(ActionSchedulerTest, RepeatCountAndDelayLimitTheCalls) {
    int calls = 0;
    // The last three arguments are interval, repeat count and delay. The first call comes when the
    // delay ends, not one interval later.
    m_pScene->Schedule([&](float) { ++calls; }, "few", 0.1f, 2, 0.5f);
    StepFrames(4, 0.1f);
    EXPECT_EQ(calls, 0);  // still in the delay
    StepFrames(1, 0.1f);
    EXPECT_EQ(calls, 1);  // the delay has passed: first call
    StepFrames(10, 0.1f);
    EXPECT_EQ(calls, 3);  // 1 + repeat 2
    // Ten steps left room for more calls, but after the last repeat the entry removes itself
    // without an Unschedule.
    EXPECT_FALSE(m_pScene->IsScheduled("few"));
}

TEST_F(ActionSchedulerTest, ALongFrameGivesOneCallNotABurst) {
    int calls = 0;
    float elapsed = 0;
    m_pScene->Schedule(
        [&](float e) {
            ++calls;
            elapsed = e;
        },
        "tick", 0.1f);
    // Five seconds hold fifty intervals of 0.1. They collapse into one call that receives the
    // whole 5 seconds, so a callback that counts time loses none.
    StepFrames(1, 5.0f);  // back from the background
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(elapsed, 5.0f);
}

TEST_F(ActionSchedulerTest, CallbackMayUnscheduleItselfAndScheduleAnother) {
    std::vector<std::string> log;
    // Interval 0 means one call per step. The closure still uses its captures after unscheduling
    // itself, so the scheduler has to keep it alive until it returns.
    m_pScene->Schedule(
        [&](float) {
            log.push_back("first");
            m_pScene->Unschedule("first");
            m_pScene->Schedule([&](float) { log.push_back("second"); }, "second", 0.0f);
        },
        "first", 0.0f);
    StepFrames(3, 0.1f);
    // "second" was added during the first step: it starts counting from the next one.
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(ActionSchedulerTest, StepRunsTheQueueThenTheSchedulerThenTheActions) {
    std::vector<std::string> order;
    Node* node = Node::Create();
    m_pScene->AddChild(node);
    // The three are registered in the reverse of the expected order, so the result cannot come
    // from the order of registration.
    node->RunAction(CallFunc::Create([&] { order.push_back("action"); }));
    m_pScene->Schedule([&](float) { order.push_back("scheduler"); }, "s", 0.0f, 0);
    PerformInUiThread([&] { order.push_back("queue"); });
    StepFrames(1, 0.1f);
    EXPECT_EQ(order, (std::vector<std::string>{"queue", "scheduler", "action"}));
}

TEST_F(ActionSchedulerTest, TimelinePlaysANamedAnimationAndLoops) {
    ImageView* target = ImageView::Create();
    Node* root = Node::Create();
    root->AddChild(target, 0, "Img");
    m_pScene->AddChild(root);
    ActionTimeline* timeline = ActionTimeline::Create();
    timeline->SetDuration(20);
    // The clip covers frames 0 to 9, so looping wraps after ten frames although the timeline
    // itself lasts 20.
    timeline->AddAnimationInfo({"blink", 0, 9});
    ActionTimeline::Track track;
    track.target = "Img";
    track.property = ActionTimeline::Property::kVisible;
    ActionTimeline::KeyFrame on, off;
    // The two keys make the target visible on frames 0 to 4 and hidden from frame 5 on.
    on.frame = 0;
    on.visible = true;
    off.frame = 5;
    off.visible = false;
    track.frames = {on, off};
    timeline->AddTrack(track);
    root->RunAction(timeline);
    EXPECT_FALSE(timeline->Play("missing", true));
    ASSERT_TRUE(timeline->Play("blink", true));
    // The timeline advances one frame per 1/60 second, so five steps land exactly on the hiding
    // key.
    StepFrames(5, 1.0f / 60.0f);
    EXPECT_EQ(timeline->GetCurrentFrame(), 5);
    EXPECT_FALSE(target->IsVisible());
    StepFrames(5, 1.0f / 60.0f);  // frame 10 wraps to 0
    EXPECT_EQ(timeline->GetCurrentFrame(), 0);
    EXPECT_TRUE(target->IsVisible());
}

}  // namespace
}  // namespace kavro::engine::test
