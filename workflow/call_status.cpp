// What the call workflows share: the waiting status, their one-button messages and the pull of
// the result-count poll.
#include "engine/thread_check.h"
#include "foundation/session_globals.h"
#include "ui/deferred_actions.h"
#include "ui/scene_operations.h"
#include "workflow/calls.h"

namespace kavro::workflow {

namespace {

constexpr kavro::ui::CMessageActions kCloseOnly{kavro::ui::OK_CLOSE, kavro::ui::CONFIRM_NONE};

}  // namespace

void ShowWaitingState() {
    g_strStateIcon.Set("Textures/Img_Waiting.png");
    g_strNowState.Set("대기중");
}

void ShowCallMessageNow(kavro::ui::CSceneOperations& scene, const std::string& text) {
    KAVRO_CHECK_UI_THREAD();
    const bool parked = kavro::ui::ParkIfBackground(g_pMessageBoxFunction, [text] {
        if (kavro::ui::CSceneOperations* s = kavro::ui::MainScene()) {
            s->ShowMessage(text, kCloseOnly, false);
        }
    });
    if (!parked) {
        scene.ShowMessage(text, kCloseOnly, false);
    }
}

void PullResultCountPoll() {
    CMyTime last = g_ResCountTime.Get();
    last.AddSecond(-static_cast<int32_t>(g_fLoopTime.load()));
    g_ResCountTime.Set(last);
}

}  // namespace kavro::workflow
