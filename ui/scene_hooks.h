// Operations of the main scene that the layers above ui/ provide.
//
// The login and logout workflow, the version check and update download and the storage
// housekeeping are built on top of the scene, so the scene cannot call them directly. Each of
// those layers installs its operation here at start-up, before the scene is created; the scene
// calls the hook where the operation belongs (message-box OK, start-up, permission granted). A
// hook that is not installed does nothing: the command it serves is simply not available yet.
//
// Threads: installed before the scene starts, read on the UI thread only.
#pragma once

#include <functional>

class kavro_mobile;

namespace kavro::ui {

struct CSceneHooks {
    // Login workflow: the re-login confirmation (confirm action 1).
    std::function<void(kavro_mobile&)> SetLogin;
    // Logout completion: OK action 3 while a logout is pending.
    std::function<void(kavro_mobile&)> SetLogout;
    // Version check, started once the host has granted its permissions; true lets it show its
    // popup.
    std::function<void(kavro_mobile&, bool bShowPopup)> CheckUpdate;
    // Update download: OK action 2.
    std::function<void(kavro_mobile&)> GetApk;
    // Storage housekeeping at start-up: log retention, then the free-disk watch thread.
    std::function<void()> RemoveOldLogs;
    std::function<void()> StartFreeDiskWatch;
};

void SetSceneHooks(CSceneHooks hooks);
const CSceneHooks& SceneHooks();

}  // namespace kavro::ui
