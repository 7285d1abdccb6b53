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
//   request workers            the application's task runner      (foundation/app_tasks.h),
//                                                                 made here, shut down at the end
//   the state of a call        the call controller                (workflow/call_controller.h),
//                              CSceneHooks                        CustomerChanged, DialUnderWay,
//                                                                 SceneDestroyed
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
//                              CEntryHandlers                     ConfigDelivered
//   the log's write failures   CAppLogHooks                       WriteFailed (a toast through
//                              (foundation/app_log.h)             CHostPort's ShowToastMsg)
//   the main scene itself      CEntryHandlers, CPopupMessageHooks ReturnNative, the login-panel
//                              (installed by the scene's init,    question and the logout mark;
//                              removed when it is destroyed)      they live as long as the scene
#include "app/features.h"

#include <cerrno>
#include <memory>
#include <string>

#include "app/update_download.h"
#include "app/version_check.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/task_runner.h"
#include "host/entry_handlers.h"
#include "recording/check_storage.h"
#include "recording/disk_watch.h"
#include "recording/log_files.h"
#include "recording/result_count_poll.h"
#include "ui/host_port.h"
#include "ui/scene_hooks.h"
#include "ui/session_flag.h"
#include "workflow/call_controller.h"
#include "workflow/calls.h"
#include "workflow/list_queries.h"
#include "workflow/session.h"
#include "workflow/workflow_seams.h"

namespace kavro::app {

namespace {

using kavro::foundation::CPlug;
using kavro::foundation::Plug;
using kavro::foundation::Set;
using kavro::host::CEntryHandlers;
using kavro::ui::CSceneHooks;
using kavro::workflow::CWorkflowSeams;

// Request workers: the busy flag of the transport lets one exchange run at a time, so a few
// threads serve a fast tap after a slow request without a thread per request.
constexpr size_t kRequestThreads = 3;

CPlug PlugRequestWorkers() {
    kavro::foundation::InstallAppTasks(
        std::make_shared<kavro::foundation::CTaskRunner>("kavro-work", kRequestThreads));
    return CPlug([] {
        // A request still running finishes within its time limits; its reply finds nobody.
        if (const auto tasks = kavro::foundation::AppTasks()) {
            kavro::foundation::InstallAppTasks(nullptr);
            if (const size_t dropped = tasks->CancelPending()) {
                AddLog("Features removed: %zu queued requests dropped", dropped);
            }
            tasks->Shutdown();
        }
    });
}

CPlug PlugCallController() {
    kavro::workflow::InstallCallController(std::make_unique<kavro::workflow::CCallController>());
    // Its watcher and its pause go with it.
    return CPlug([] { kavro::workflow::RemoveCallController().reset(); });
}

CPlug PlugSession() {
    return Plug(kavro::ui::SceneHooks(), Set(&CSceneHooks::SetLogin, &kavro::workflow::SetLogin),
                Set(&CSceneHooks::StartLogout, &kavro::workflow::StartLogout));
}

CPlug PlugListQueries() {
    return Plug(
        kavro::ui::SceneHooks(), Set(&CSceneHooks::QueryData, &kavro::workflow::QueryData),
        Set(&CSceneHooks::QueryPreviewDataTitle, &kavro::workflow::QueryPreviewDataTitle),
        Set(&CSceneHooks::QueryCallHistory, &kavro::workflow::QueryCallHistory),
        Set(&CSceneHooks::QueryInformationQuery, &kavro::workflow::QueryInformationQuery),
        Set(&CSceneHooks::QueryCallCompletedTitle, &kavro::workflow::QueryCallCompletedTitle));
}

CPlug PlugCalls() {
    CPlug plug = Plug(
        kavro::ui::SceneHooks(), Set(&CSceneHooks::CallAction, &kavro::workflow::CallAction),
        Set(&CSceneHooks::PreAddCallResult, &kavro::workflow::PreAddCallResult),
        Set(&CSceneHooks::AddCallResult, &kavro::workflow::AddCallResult),
        Set(&CSceneHooks::CustomerChanged, &kavro::workflow::CustomerChanged),
        Set(&CSceneHooks::DialUnderWay,
            [] {
                const kavro::workflow::CCallController* calls = kavro::workflow::CallController();
                return calls != nullptr &&
                       calls->Call().eStage == kavro::workflow::CallStage::kRequestingId;
            }),
        // The scene goes: no call, run or queued request outlives it.
        Set(&CSceneHooks::SceneDestroyed, [] {
            if (kavro::workflow::CCallController* calls = kavro::workflow::CallController()) {
                calls->EndSession("the main scene is destroyed");
            }
            if (const auto tasks = kavro::foundation::AppTasks()) {
                tasks->CancelPending();
            }
        }));
    plug.Add(Plug(kavro::host::EntryHandlers(),
                  Set(&CEntryHandlers::IncomingNumber, &kavro::workflow::SendIncomingNumber),
                  Set(&CEntryHandlers::InboundOffhook, &kavro::workflow::SendInboundOffhook),
                  // A call end may have left a record information file: the sweep looks at
                  // once instead of at its next pass.
                  Set(&CEntryHandlers::DisconnectCall, [](const std::string& recordInfo) {
                      kavro::workflow::DisconnectCall(recordInfo);
                      kavro::recording::NotifyRecordFileWritten();
                  })));
    plug.Add(Plug(kavro::workflow::WorkflowSeams(),
                  Set(&CWorkflowSeams::CallAction, &kavro::workflow::DialNextCustomer)));
    return plug;
}

CPlug PlugUpdate() {
    CPlug plug(&StopUpdateDownload);
    plug.Add(Plug(kavro::ui::SceneHooks(), Set(&CSceneHooks::CheckUpdate, &CheckUpdate),
                  Set(&CSceneHooks::GetApk, &GetApk)));
    return plug;
}

// Read on the poll's and the watch's threads: the process-wide session flag, never the scene.
bool SessionLoggedIn() {
    return kavro::ui::SessionOpenFlag().load();
}

CPlug PlugRecording() {
    // The sweep's worker belongs to this feature: its removal stops and joins it.
    CPlug plug([] { kavro::recording::StopRecordingSweep(); });
    plug.Add(
        Plug(kavro::workflow::WorkflowSeams(),
             Set(&CWorkflowSeams::StartRecordingSweep, &kavro::recording::StartRecordingSweep),
             Set(&CWorkflowSeams::StartResultCountPoll,
                 [] {
                     // The poll's thread reads the session flag and the lobby's count beside the
                     // scene, never the scene itself.
                     kavro::recording::StartResultCountPoll(
                         {&SessionLoggedIn, [] { return kavro::ui::SharedResultCount().Get(); }});
                 }),
             Set(&CWorkflowSeams::ResetDiskCheck, &kavro::recording::ResetDiskCheck),
             // Every logout completion idles the sweep (also a refused logout, which keeps the
             // session: the next login enables it again). The result-count poll ends by itself
             // within a second once the session flag is clear, so a refused logout keeps it.
             Set(&CWorkflowSeams::EndSessionWork, &kavro::recording::IdleRecordingSweep)));
    return plug;
}

CPlug PlugHousekeeping() {
    CPlug plug = Plug(kavro::ui::SceneHooks(),
                      Set(&CSceneHooks::RemoveOldLogs, [] { kavro::recording::EraseLog(); }),
                      Set(&CSceneHooks::StartFreeDiskWatch,
                          [] { kavro::recording::StartFreeDiskWatch(&SessionLoggedIn); }),
                      Set(&CSceneHooks::StartLogUpload, &kavro::recording::StartLogUpload));
    // The scene starts before the host names the log folder: the retention runs again then.
    plug.Add(Plug(kavro::host::EntryHandlers(),
                  Set(&CEntryHandlers::ConfigDelivered, [](const std::string& key) {
                      if (key == "LOG_TXT_DIR") {
                          kavro::recording::EraseLog();
                      }
                  })));
    return plug;
}

// The features plugged in, in the order of their plugging (UI thread). Never destroyed: they are
// unplugged by RemoveFeatures (the application's end), not by the static destructors at the
// process's end, when the seams they would reach may be gone already.
CPlug& Features() {
    static CPlug* features = new CPlug;
    return *features;
}

// The toasts of a day's log that cannot be written; the log says it once per run of failures.
constexpr const char* kLogDiskFull = "저장 공간이 부족하여 로그를 기록할 수 없습니다.";
constexpr const char* kLogWriteFailed = "로그 파일을 기록할 수 없습니다.";
constexpr int kLongToast = 1;

CPlug PlugLogWarning() {
    return Plug(kavro::foundation::AppLogHooks(),
                Set(&kavro::foundation::CAppLogHooks::WriteFailed,
                    [](const std::string& /*path*/, int error) {
                        const bool full = error == ENOSPC || error == EDQUOT;
                        const auto port = kavro::ui::HostPort().Get();
                        kavro::foundation::CallIfSet(
                            port->ShowToastMsg, std::string(full ? kLogDiskFull : kLogWriteFailed),
                            kLongToast);
                    }));
}

}  // namespace

void InstallFeatures() {
    RemoveFeatures();
    CPlug& features = Features();
    // The workers and the call controller first: every feature below may use them.
    features.Add(PlugRequestWorkers());
    features.Add(PlugCallController());
    features.Add(PlugSession());
    features.Add(PlugListQueries());
    features.Add(PlugCalls());
    features.Add(PlugUpdate());
    features.Add(PlugHousekeeping());
    features.Add(PlugRecording());
    features.Add(PlugLogWarning());
}

void RemoveFeatures() {
    // In the reverse order: the controller and the workers go last.
    Features().Unplug();
}

}  // namespace kavro::app
