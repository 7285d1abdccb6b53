#include "workflow/ui_steps.h"

#include "engine/ui_thread_queue.h"
#include "ui/scene_operations.h"

namespace kavro::workflow {

namespace {

DeferredAction WithScene(const kavro::ui::CSceneHandle& target, SceneStep step) {
    return [target, step = std::move(step)] {
        if (kavro::ui::CSceneOperations* scene = target.Get()) {
            step(*scene);
        }
    };
}

}  // namespace

void OnUiThread(const kavro::ui::CSceneHandle& target, SceneStep step) {
    kavro::engine::PerformInUiThread(WithScene(target, std::move(step)));
}

void ShowOnUiThread(const kavro::ui::CSceneHandle& target, DeferredAction& slot, SceneStep step) {
    DeferredAction action = WithScene(target, std::move(step));
    if (!kavro::ui::ParkOrClear(slot, action)) {
        kavro::engine::PerformInUiThread(std::move(action));
    }
}

}  // namespace kavro::workflow
