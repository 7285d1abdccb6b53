// The in-option popup's log upload (button 12100): the button stays untouchable while the
// upload worker runs and is enabled again on the UI thread when it ends.
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "ui/kavro_mobile.h"
#include "ui/scene_hooks.h"

void kavro_mobile::StartLogUpload(Widget* button) {
    const auto hooks = kavro::ui::SceneHooks().Get();
    if (!hooks->StartLogUpload) {
        AddLog("kavro_mobile: no log upload in this build");
        return;
    }
    button->SetTouchEnabled(false);
    button->Retain();
    hooks->StartLogUpload([button] {
        kavro::engine::PerformInUiThread([button] {
            button->SetTouchEnabled(true);
            button->Release();
        });
    });
}
