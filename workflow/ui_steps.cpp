#include "workflow/ui_steps.h"

#include "engine/ui_thread_queue.h"

namespace kavro::workflow {

namespace {

DeferredAction WithScene(const kavro::ui::CSceneHandle& target,
                         std::function<void(kavro::ui::CSceneViews&)> action) {
    return [target, action = std::move(action)] {
        if (kavro::ui::CSceneViews* scene = target.Get()) {
            action(*scene);
        }
    };
}

}  // namespace

void PostToScene(const kavro::ui::CSceneHandle& target,
                 std::function<void(kavro::ui::CSceneViews&)> action) {
    kavro::engine::PerformInUiThread(WithScene(target, std::move(action)));
}

void ShowOnScene(const kavro::ui::CSceneHandle& target, DeferredAction& slot,
                 std::function<void(kavro::ui::CSceneViews&)> action) {
    DeferredAction step = WithScene(target, std::move(action));
    if (!kavro::ui::ParkOrClear(slot, step)) {
        kavro::engine::PerformInUiThread(std::move(step));
    }
}

}  // namespace kavro::workflow

namespace kavro::workflow {

bool ParkOnSceneIfBackground(DeferredAction& slot,
                             std::function<void(kavro::ui::CSceneViews&)> action) {
    return kavro::ui::ParkIfBackground(slot, [action = std::move(action)] {
        if (kavro::ui::CSceneViews* scene = kavro::ui::MainScene()) {
            action(*scene);
        }
    });
}

}  // namespace kavro::workflow

namespace kavro::workflow {

DeferredAction ForMainSceneViews(std::function<void(kavro::ui::CSceneViews&)> action) {
    return [action = std::move(action)] {
        if (kavro::ui::CSceneViews* scene = kavro::ui::MainScene()) {
            action(*scene);
        }
    };
}

}  // namespace kavro::workflow
