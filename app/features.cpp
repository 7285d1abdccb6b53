// The one list of the console's features and the seams each one fills.
//
//   feature                    seam (header)                      entries
//   -------------------------  ---------------------------------  ------------------------------
//   login and logout session   CSceneHooks (ui/scene_hooks.h)     SetLogin, StartLogout
//   customer list queries      CSceneHooks                        QueryData, QueryPreviewDataTitle,
//                                                                 QueryCallHistory,
//                                                                 QueryInformationQuery,
//                                                                 QueryCallCompletedTitle
//   version check and update   CSceneHooks                        CheckUpdate, GetApk
//   (app/version_check.h,      (the package goes to the host
//   app/update_download.h)     through UpdatePort, default host)
//   host phone-state events    CWorkflowSeams (defaults)          RegisterPhoneState
//   host calls of the scene    CHostPort (defaults)               IsIdle, CheckPermission,
//                                                                 ShowToastMsg
//   the main scene itself      CEntryHandlers, CPopupMessageHooks ReturnNative, the login-panel
//                              (installed by the scene's init,    question and the logout mark;
//                              removed when it is destroyed)      they live as long as the scene
//
// Not built yet, and where each plugs in when it comes:
//   outbound / inbound calls   CEntryHandlers                     IncomingNumber, InboundOffhook,
//                                                                 DisconnectCall
//                              CWorkflowSeams                     CallAction
//   recording sweep and poll   CWorkflowSeams                     StartRecordingSweep,
//   (recording/)                                                  StartResultCountPoll,
//                                                                 ResetDiskCheck
//   storage housekeeping       CSceneHooks                        RemoveOldLogs,
//                                                                 StartFreeDiskWatch
#include "app/features.h"

#include "app/update_download.h"
#include "app/version_check.h"
#include "ui/scene_hooks.h"
#include "workflow/list_queries.h"
#include "workflow/session.h"

namespace kavro::app {

namespace {

void InstallSession(kavro::ui::CSceneHooks& hooks) {
    hooks.SetLogin = &kavro::workflow::SetLogin;
    hooks.StartLogout = &kavro::workflow::StartLogout;
}

void InstallListQueries(kavro::ui::CSceneHooks& hooks) {
    hooks.QueryData = &kavro::workflow::QueryData;
    hooks.QueryPreviewDataTitle = &kavro::workflow::QueryPreviewDataTitle;
    hooks.QueryCallHistory = &kavro::workflow::QueryCallHistory;
    hooks.QueryInformationQuery = &kavro::workflow::QueryInformationQuery;
    hooks.QueryCallCompletedTitle = &kavro::workflow::QueryCallCompletedTitle;
}

void InstallUpdate(kavro::ui::CSceneHooks& hooks) {
    hooks.CheckUpdate = &CheckUpdate;
    hooks.GetApk = &GetApk;
}

}  // namespace

void InstallFeatures() {
    kavro::ui::SceneHooks().Amend([](kavro::ui::CSceneHooks& hooks) {
        InstallSession(hooks);
        InstallListQueries(hooks);
        InstallUpdate(hooks);
    });
}

void RemoveFeatures() {
    StopUpdateDownload();
    kavro::ui::SceneHooks().Uninstall();
}

}  // namespace kavro::app
