// Operations of the main scene that the layers above ui/ provide.
//
// The login and logout workflow, the list queries, the calls and their results, the version check
// and update download and the storage housekeeping are built on top of the scene, so the scene
// cannot call them directly. Each of those features fills its entries at start-up
// (app/features.cpp), before the scene is created; the scene calls the entry where the operation
// belongs (message-box OK, start-up, permission granted). An entry that is not set does nothing:
// the command it serves is simply not available in this build.
//
// Threads: a seam (foundation/seam.h); the scene reads it on the UI thread.
#pragma once

#include <functional>
#include <string>

#include "foundation/seam.h"
#include "ui/views/screens.h"

namespace kavro::ui {

struct CSceneHooks {
    // Login workflow: the login button and the re-login confirmation (confirm action 1).
    std::function<void(CLoginScreens)> SetLogin;
    // The logout request, started by the exit/logout confirmation.
    std::function<void()> StartLogout;
    // List queries started by the side menu, the page buttons, the searches and the rows.
    std::function<void(CListScreens, const std::string& title, const std::string& key,
                       const std::string& direction)>
        QueryData;
    std::function<void()> QueryPreviewDataTitle;
    std::function<void(CHistoryScreens, const std::string& key)> QueryCallHistory;
    std::function<void(CTitleScreens, const std::string& number)> QueryInformationQuery;
    std::function<void(const std::string& from, const std::string& to)> QueryCallCompletedTitle;
    // The call workflows: the call button (dial, or hang up when no call is flagged), the
    // register button and quick results (the checks and confirm boxes), and the registration
    // itself (confirm actions 4 and 5, with the registration kind already set).
    std::function<void(CCallScreens)> CallAction;
    std::function<void(CChainScreens)> PreAddCallResult;
    std::function<void(CChainScreens)> AddCallResult;
    // The agent took another customer from a customer list (its key differs): the last call's
    // ID no longer goes with a registration.
    std::function<void()> CustomerChanged;
    // The console is asking the server for the ID of a call it will dial: a logout or an exit
    // now would dial the customer after it.
    std::function<bool()> DialUnderWay;
    // The main scene is being destroyed: what was started for it ends (its destructor).
    std::function<void()> SceneDestroyed;
    // Version check, started once the host has granted its permissions; true lets it show its
    // popup.
    std::function<void(CUpdateScreens, bool bShowPopup)> CheckUpdate;
    // Update download: OK action 2.
    std::function<void(CUpdateScreens)> GetApk;
    // Storage housekeeping at start-up: log retention, then the free-disk watch thread.
    std::function<void()> RemoveOldLogs;
    std::function<void()> StartFreeDiskWatch;
    // The in-option log upload (button 12100); done is called on the worker's thread when the
    // upload has ended.
    std::function<void(std::function<void()> done)> StartLogUpload;
};

kavro::foundation::CSeam<CSceneHooks>& SceneHooks();

using kavro::foundation::CallIfSet;

}  // namespace kavro::ui
