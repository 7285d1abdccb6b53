// How a worker hands a step back to the UI thread: posted to the run-on-UI-thread queue, or, for
// steps that draw while the application is in the background, parked in a deferred slot and run
// on the return to the foreground. The step names the scene it was started for by a handle
// (ui/scene_handle.h): it runs with that scene, and is dropped when the scene is gone.
//
// Threads: any thread; the step itself runs on the UI thread.
#pragma once

#include <functional>

#include "ui/deferred_actions.h"
#include "ui/scene_handle.h"

namespace kavro::ui {
class CSceneOperations;
}

namespace kavro::workflow {

using SceneStep = std::function<void(kavro::ui::CSceneOperations&)>;

// Posts step for the scene of target.
void OnUiThread(const kavro::ui::CSceneHandle& target, SceneStep step);

// Parks step in slot while in the background (replacing what was there); otherwise empties
// slot and posts step.
void ShowOnUiThread(const kavro::ui::CSceneHandle& target, DeferredAction& slot, SceneStep step);

}  // namespace kavro::workflow
