// How a worker hands a step back to the UI thread: posted to the run-on-UI-thread queue, or, for
// steps that draw while the application is in the background, parked in a deferred slot and run
// on the return to the foreground. The step names the scene it was started for by a handle
// (ui/scene_handle.h) and the views it uses by its set (ui/views/screens.h): it runs with those
// views of that scene, and is dropped when the scene is gone.
//
//     OnUiThread<kavro::ui::CTitleScreens>(target, [rows](kavro::ui::CTitleScreens screens) {...});
//
// Threads: any thread; the step itself runs on the UI thread.
#pragma once

#include <functional>
#include <utility>

#include "ui/deferred_actions.h"
#include "ui/scene_handle.h"
#include "ui/scene_views.h"

namespace kavro::workflow {

// The plumbing under the two below: action runs on the UI thread with the whole scene of target.
void PostToScene(const kavro::ui::CSceneHandle& target,
                 std::function<void(kavro::ui::CSceneViews&)> action);
void ShowOnScene(const kavro::ui::CSceneHandle& target, DeferredAction& slot,
                 std::function<void(kavro::ui::CSceneViews&)> action);

// Posts step, which takes the views of Screens.
template <typename Screens, typename Step>
void OnUiThread(const kavro::ui::CSceneHandle& target, Step step) {
    PostToScene(target, [step = std::move(step)](kavro::ui::CSceneViews& scene) mutable {
        step(Screens(scene));
    });
}

// Parks step in slot while in the background (replacing what was there); otherwise empties
// slot and posts step.
template <typename Screens, typename Step>
void ShowOnUiThread(const kavro::ui::CSceneHandle& target, DeferredAction& slot, Step step) {
    ShowOnScene(target, slot, [step = std::move(step)](kavro::ui::CSceneViews& scene) mutable {
        step(Screens(scene));
    });
}

}  // namespace kavro::workflow

namespace kavro::workflow {

// The plumbing of ParkIfBackground below.
bool ParkOnSceneIfBackground(DeferredAction& slot,
                             std::function<void(kavro::ui::CSceneViews&)> action);

// While the application is in the background, parks step (with the views of Screens of the main
// scene at the time it is replayed) in slot and returns true; otherwise leaves the slot alone
// and returns false, so that the caller shows it at once.
template <typename Screens, typename Step>
bool ParkIfBackground(DeferredAction& slot, Step step) {
    return ParkOnSceneIfBackground(
        slot,
        [step = std::move(step)](kavro::ui::CSceneViews& scene) mutable { step(Screens(scene)); });
}

}  // namespace kavro::workflow

namespace kavro::workflow {

// The plumbing of ForMainScene below.
DeferredAction ForMainSceneViews(std::function<void(kavro::ui::CSceneViews&)> action);

// A deferred action that runs step with the views of Screens of the main scene at the time it
// runs (nothing when there is none).
template <typename Screens, typename Step>
DeferredAction ForMainScene(Step step) {
    return ForMainSceneViews(
        [step = std::move(step)](kavro::ui::CSceneViews& scene) mutable { step(Screens(scene)); });
}

}  // namespace kavro::workflow
