/*
 * Wraps a step so that it looks up the main scene only when it runs, then posts it or parks it.
 */
#include "workflow/ui_steps.h"

#include "engine/ui_thread_queue.h"
#include "ui/scene_operations.h"

namespace kavro::workflow {

namespace {

DeferredAction WithScene(SceneStep step) {
    return [step = std::move(step)] {
        if (kavro::ui::CSceneOperations* scene = kavro::ui::MainScene()) {
            step(*scene);
        }
    };
}

}  // namespace

void OnUiThread(SceneStep step) {
    kavro::engine::PerformInUiThread(WithScene(std::move(step)));
}

void ShowOnUiThread(DeferredAction& slot, SceneStep step) {
    DeferredAction action = WithScene(std::move(step));
    // True means the action now waits in the slot; posting it as well would run the step twice.
    if (!kavro::ui::ParkOrClear(slot, action)) {
        kavro::engine::PerformInUiThread(std::move(action));
    }
}

}  // namespace kavro::workflow
