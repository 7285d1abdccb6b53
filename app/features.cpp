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
//   outbound call              CSceneHooks                        CallAction (call button)
//                              CWorkflowSeams                     CallAction (next customer)
//   results and dropped calls  CSceneHooks                        PreAddCallResult,
//                                                                 AddCallResult
//   inbound call               CEntryHandlers                     IncomingNumber, InboundOffhook
//   call end                   CEntryHandlers                     DisconnectCall
//   host telephony             CHostPort (defaults)               SendCall, DropCall,
//                                                                 SendInboundFile, FindTelNum,
//                                                                 SendSMS
//   host calls of the scene    CHostPort (defaults)               IsIdle, CheckPermission,
//                                                                 ShowToastMsg
//   recording sweep and poll   CWorkflowSeams                     StartRecordingSweep,
//   (recording/)                                                  StartResultCountPoll,
//                                                                 ResetDiskCheck, EndSessionWork
//   storage housekeeping       CSceneHooks                        RemoveOldLogs,
//   (recording/)                                                  StartFreeDiskWatch,
//                                                                 StartLogUpload
//   the log's write failures   CAppLogHooks                       WriteFailed (a toast through
//                              (foundation/app_log.h)             CHostPort's ShowToastMsg)
//   the main scene itself      CEntryHandlers, CPopupMessageHooks ReturnNative, the login-panel
//                              (installed by the scene's init,    question and the logout mark;
//                              removed when it is destroyed)      they live as long as the scene
#include "app/features.h"

#include <cerrno>
#include <string>

#include "app/update_download.h"
#include "app/version_check.h"
#include "foundation/app_log.h"
#include "host/entry_handlers.h"
#include "recording/check_storage.h"
#include "recording/disk_watch.h"
#include "recording/log_files.h"
#include "recording/result_count_poll.h"
#include "ui/host_port.h"
#include "ui/scene_hooks.h"
#include "ui/scene_operations.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"
#include "workflow/session.h"
#include "workflow/workflow_seams.h"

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

void InstallCalls(kavro::ui::CSceneHooks& hooks) {
    hooks.CallAction = &kavro::workflow::CallAction;
    hooks.PreAddCallResult = &kavro::workflow::PreAddCallResult;
    hooks.AddCallResult = &kavro::workflow::AddCallResult;
}

void InstallCallEntries() {
    kavro::host::EntryHandlers().Amend([](kavro::host::CEntryHandlers& handlers) {
        handlers.IncomingNumber = &kavro::workflow::SendIncomingNumber;
        handlers.InboundOffhook = &kavro::workflow::SendInboundOffhook;
        // A call end may have left a record information file: the sweep looks at once
        // instead of at its next pass.
        handlers.DisconnectCall = [](const std::string& recordInfo) {
            kavro::workflow::DisconnectCall(recordInfo);
            kavro::recording::NotifyRecordFileWritten();
        };
    });
    kavro::workflow::WorkflowSeams().Amend([](kavro::workflow::CWorkflowSeams& seams) {
        seams.CallAction = &kavro::workflow::CallAction;
    });
}

void InstallUpdate(kavro::ui::CSceneHooks& hooks) {
    hooks.CheckUpdate = &CheckUpdate;
    hooks.GetApk = &GetApk;
}

bool SessionLoggedIn() {
    kavro::ui::CSceneOperations* scene = kavro::ui::MainScene();
    return scene != nullptr && scene->Session().m_bLoggedIn.load();
}

void InstallRecording(kavro::workflow::CWorkflowSeams& seams) {
    seams.StartRecordingSweep = &kavro::recording::StartRecordingSweep;
    seams.StartResultCountPoll = [](kavro::ui::CSceneOperations&) {
        // The poll outlives no scene: it looks the scene up at every step.
        kavro::recording::StartResultCountPoll(
            {&SessionLoggedIn, [] {
                 kavro::ui::CSceneOperations* scene = kavro::ui::MainScene();
                 return scene != nullptr ? scene->ResultCountValue() : std::string();
             }});
    };
    seams.ResetDiskCheck = &kavro::recording::ResetDiskCheck;
    // Every logout completion idles the sweep (also a refused logout, which keeps the session:
    // the next login enables it again). The result-count poll ends by itself within a second
    // once the session flag is clear, so a refused logout keeps it.
    seams.EndSessionWork = &kavro::recording::IdleRecordingSweep;
}

void InstallHousekeeping(kavro::ui::CSceneHooks& hooks) {
    hooks.RemoveOldLogs = [] { kavro::recording::EraseLog(); };
    hooks.StartFreeDiskWatch = [] { kavro::recording::StartFreeDiskWatch(&SessionLoggedIn); };
    hooks.StartLogUpload = &kavro::recording::StartLogUpload;
}

// The toasts of a day's log that cannot be written; the log says it once per run of failures.
constexpr const char* kLogDiskFull = "저장 공간이 부족하여 로그를 기록할 수 없습니다.";
constexpr const char* kLogWriteFailed = "로그 파일을 기록할 수 없습니다.";
constexpr int kLongToast = 1;

void InstallLogWarning() {
    kavro::foundation::AppLogHooks().Install({[](const std::string& /*path*/, int error) {
        const bool full = error == ENOSPC || error == EDQUOT;
        const auto port = kavro::ui::HostPort().Get();
        kavro::foundation::CallIfSet(
            port->ShowToastMsg, std::string(full ? kLogDiskFull : kLogWriteFailed), kLongToast);
    }});
}

}  // namespace

void InstallFeatures() {
    kavro::ui::SceneHooks().Amend([](kavro::ui::CSceneHooks& hooks) {
        InstallSession(hooks);
        InstallListQueries(hooks);
        InstallCalls(hooks);
        InstallUpdate(hooks);
        InstallHousekeeping(hooks);
    });
    InstallCallEntries();
    kavro::workflow::WorkflowSeams().Amend(&InstallRecording);
    InstallLogWarning();
}

void RemoveFeatures() {
    StopUpdateDownload();
    kavro::foundation::AppLogHooks().Uninstall();
    kavro::ui::SceneHooks().Uninstall();
    kavro::host::EntryHandlers().Amend([](kavro::host::CEntryHandlers& handlers) {
        handlers.IncomingNumber = nullptr;
        handlers.InboundOffhook = nullptr;
        handlers.DisconnectCall = nullptr;
    });
    kavro::workflow::WorkflowSeams().Amend([](kavro::workflow::CWorkflowSeams& seams) {
        seams.CallAction = nullptr;
        seams.StartRecordingSweep = nullptr;
        seams.StartResultCountPoll = nullptr;
        seams.ResetDiskCheck = nullptr;
        seams.EndSessionWork = nullptr;
    });
}

}  // namespace kavro::app
