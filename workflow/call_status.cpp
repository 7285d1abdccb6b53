// What the call workflows share: the waiting status, their one-button messages and the end of
// an automatic run.
#include "foundation/session_globals.h"
#include "ui/deferred_actions.h"
#include "ui/scene_operations.h"
#include "workflow/calls.h"
#include "workflow/no_answer_watcher.h"
#include "workflow/ui_steps.h"

namespace kavro::workflow {

namespace {

constexpr kavro::ui::CMessageActions kCloseOnly{kavro::ui::OK_CLOSE, kavro::ui::CONFIRM_NONE};

}  // namespace

// Changes only the two shared texts; callers clear g_bIsCalling themselves.
void ShowWaitingState() {
    g_strStateIcon.Set("Textures/Img_Waiting.png");
    g_strNowState.Set("대기중");
}

void ShowCallMessageNow(kavro::ui::CSceneOperations& scene, const std::string& text) {
    const bool parked = kavro::ui::ParkIfBackground(g_pMessageBoxFunction, [text] {
        if (kavro::ui::CSceneOperations* s = kavro::ui::MainScene()) {
            s->ShowMessage(text, kCloseOnly, false);
        }
    });
    if (!parked) {
        scene.ShowMessage(text, kCloseOnly, false);
    }
}

void PostCallMessage(const std::string& text) {
    ShowOnUiThread(g_pMessageBoxFunction, [text](kavro::ui::CSceneOperations& s) {
        s.ShowMessage(text, kCloseOnly, false);
    });
}

// Moving the last poll time back makes the interval look elapsed. With a loop time of 30, a last
// poll at 12:00:50 becomes 12:00:20; the cast drops any fraction of a second.
void PullResultCountPoll() {
    CMyTime last = g_ResCountTime.Get();
    last.AddSecond(-static_cast<int32_t>(g_fLoopTime.load()));
    g_ResCountTime.Set(last);
}

// Leaves m_bNextAfterResult and g_bIsCalling alone: a caller that must also stop the chain after a
// quick result clears m_bNextAfterResult itself, as PreAddCallResult does.
void EndAutomaticCalling() {
    g_bIsNowAutoCall = false;
    g_bAutoCallDisconnectThread = false;
    StopNoAnswerWatch();
}

}  // namespace kavro::workflow
