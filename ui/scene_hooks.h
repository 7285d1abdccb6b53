// Operations of the main scene that the layers above ui/ provide.
//
// The login and logout workflow, the list queries, the version check and update download and
// the storage housekeeping are built on top of the scene, so the scene cannot call them directly.
// Each of those layers installs its operation here at start-up, before the scene is created; the
// scene calls the hook where the operation belongs (message-box OK, start-up, permission granted).
// A hook that is not installed does nothing: the command it serves is simply not available yet.
//
// Threads: installed before the scene starts, read on the UI thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>

class kavro_mobile;

namespace kavro::ui {

struct CSceneHooks {
    // Login workflow: the login button and the re-login confirmation (confirm action 1).
    std::function<void(kavro_mobile&)> SetLogin;
    // Logout completion: OK action 3 while a logout is pending.
    std::function<void(kavro_mobile&)> SetLogout;
    // The logout request, started by the exit/logout confirmation.
    std::function<void(kavro_mobile&)> StartLogout;
    // List queries started by the side menu, the page buttons, the searches and the rows.
    std::function<void(kavro_mobile&, const std::string& title, const std::string& key,
                       const std::string& direction)>
        QueryData;
    std::function<void(kavro_mobile&)> QueryPreviewDataTitle;
    std::function<void(kavro_mobile&, const std::string& key)> QueryCallHistory;
    std::function<void(kavro_mobile&, const std::string& number)> QueryInformationQuery;
    std::function<void(kavro_mobile&, const std::string& from, const std::string& to)>
        QueryCallCompletedTitle;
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

// Calls hook with args when it is installed; an empty hook does nothing.
template <typename Hook, typename... Args>
void CallHook(const Hook& hook, Args&&... args) {
    if (hook) {
        hook(std::forward<Args>(args)...);
    }
}

}  // namespace kavro::ui
