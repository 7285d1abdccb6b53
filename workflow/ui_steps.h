// How a worker hands a step to the UI thread: posted to the run-on-UI-thread queue, or, for
// steps that draw while the application is in the background, parked in a deferred slot and
// run on the return to the foreground. The step reaches the main scene (kavro::ui::MainScene)
// and is dropped when no scene exists any more.
//
// Threads: any thread; the step itself runs on the UI thread.
#pragma once

#include <functional>

#include "ui/deferred_actions.h"

namespace kavro::ui {
class CSceneOperations;
}

namespace kavro::workflow {

using SceneStep = std::function<void(kavro::ui::CSceneOperations&)>;

// Posts step.
void OnUiThread(SceneStep step);

// Parks step in slot while in the background (replacing what was there); otherwise empties
// slot and posts step.
void ShowOnUiThread(DeferredAction& slot, SceneStep step);

}  // namespace kavro::workflow
