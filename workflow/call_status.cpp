// What the call workflows share: the waiting status, their one-button messages and the pull of
// the result-count poll.
#include "engine/thread_check.h"
#include "foundation/session_globals.h"
#include "ui/deferred_actions.h"
#include "ui/scene_views.h"
#include "workflow/calls.h"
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

void ShowCallMessageNow(kavro::ui::CMessageView& messages, const std::string& text) {
    KAVRO_CHECK_UI_THREAD();
    using CMessageOnly = kavro::ui::CViews<kavro::ui::CMessageView>;
    const bool parked =
        ParkIfBackground<CMessageOnly>(g_pMessageBoxFunction, [text](CMessageOnly s) {
            s.Get<kavro::ui::CMessageView>().ShowMessage(text, kCloseOnly, false);
        });
    if (!parked) {
        messages.ShowMessage(text, kCloseOnly, false);
    }
}

// Moving the last poll time back makes the interval look elapsed. With a loop time of 30, a last
// poll at 12:00:50 becomes 12:00:20; the cast drops any fraction of a second.
void PullResultCountPoll() {
    CMyTime last = g_ResCountTime.Get();
    last.AddSecond(-static_cast<int32_t>(g_fLoopTime.load()));
    g_ResCountTime.Set(last);
}

}  // namespace kavro::workflow
