#include "app/version_check.h"

#include <atomic>

#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/host_config.h"
#include "foundation/my_format.h"
#include "foundation/session_globals.h"
#include "foundation/update_endpoints.h"
#include "ui/deferred_actions.h"
#include "ui/scene_views.h"
#include "workflow/ui_steps.h"
#include "workflow/workflow_seams.h"

namespace kavro::app {

namespace {

constexpr long kHttpOk = 200;

std::atomic<bool> g_bVersionCheckAnswered{false};  // set on the UI thread, read by any

}  // namespace

std::vector<std::string> ParseVersionList(const std::string& body) {
    std::vector<std::string> entries;
    CMyFormat::Explode(entries, ",", body, false);
    std::vector<std::string> versions;
    for (std::string& entry : entries) {
        // A line break does not separate entries; the rest of the entry is dropped. The cut comes
        // before the trim, so an entry that begins with a line break ends up empty: "3.1,\n3.2"
        // yields just "3.1".
        const size_t lineBreak = entry.find_first_of("\r\n");
        if (lineBreak != std::string::npos) {
            entry.erase(lineBreak);
        }
        CMyFormat::TrimLeft(entry);
        CMyFormat::TrimRight(entry);
        const size_t dot = entry.find('.');
        // Of "3.1, 3.2 ,.5,7" the first two stay; ".5" starts with its dot and "7" has none.
        if (dot == std::string::npos || dot == 0) {
            continue;
        }
        versions.push_back(std::move(entry));
    }
    return versions;
}

VersionFetch GetCurlData(const std::string& url, const kavro::engine::HttpGetOptions& options) {
    VersionFetch fetch;
    const kavro::engine::HttpGetResult got = kavro::engine::HttpGetText(url, options);
    // Stored before the checks, so that the log line of a failed check can name the status.
    fetch.nStatus = got.nStatus;
    if (!got.bOk) {
        fetch.strError = got.strError;
        return fetch;
    }
    if (got.nStatus != kHttpOk) {
        // A 2xx other than 200 (no content, partial content) is no version list either.
        fetch.strError = "HTTP status " + std::to_string(got.nStatus);
        return fetch;
    }
    fetch.bOk = true;
    fetch.versions = ParseVersionList(got.strBody);
    return fetch;
}

// Versions are not ordered: a running version newer than every listed one gives kUpdate too, as
// does a successful fetch with an empty list.
VersionOutcome DecideVersion(const VersionFetch& fetch, const std::string& running) {
    if (!fetch.bOk) {
        return VersionOutcome::kFailed;
    }
    for (const std::string& version : fetch.versions) {
        if (version == running) {
            return VersionOutcome::kAllowed;
        }
    }
    return VersionOutcome::kUpdate;
}

bool VersionCheckAnswered() {
    return g_bVersionCheckAnswered.load();
}

kavro::engine::HttpGetOptions& VersionCheckOptions() {
    static kavro::engine::HttpGetOptions options;  // set by tests before a check starts
    return options;
}

void CheckUpdate(kavro::ui::CUpdateScreens screens, bool bShowPopup) {
    screens.Get<kavro::ui::CUpdateView>().BlockInput(true);
    const std::string url = UpdateVersionUrl();
    const kavro::engine::HttpGetOptions options = VersionCheckOptions();
    const kavro::ui::CSceneHandle target = kavro::ui::CSceneHandle::Current();
    kavro::foundation::PostAppTask("version check", [target, url, options, bShowPopup] {
        const VersionFetch fetch = GetCurlData(url, options);
        const std::string running = g_strDeviceVersion.Get();
        const VersionOutcome outcome = DecideVersion(fetch, running);
        if (outcome == VersionOutcome::kFailed) {
            AddLog("CheckUpdate failed status(%ld) (%s)", fetch.nStatus, fetch.strError.c_str());
        } else {
            AddLog("CheckUpdate version(%s) allowed(%zu) %s", running.c_str(),
                   fetch.versions.size(), outcome == VersionOutcome::kAllowed ? "ok" : "update");
        }
        using kavro::ui::CUpdateScreens;
        // A slot of its own: a message parked later in the background cannot replace it.
        kavro::workflow::ShowOnUiThread<CUpdateScreens>(
            target, g_pVersionCheckFunction, [outcome, bShowPopup](CUpdateScreens s) {
                kavro::ui::CUpdateView& update = s;
                kavro::ui::CMessageView& messages = s;
                update.BlockInput(false);
                g_bVersionCheckAnswered = true;
                switch (outcome) {
                    case VersionOutcome::kFailed:
                        if (bShowPopup) {
                            messages.ShowMessage("버전체크 실패로\n프로그램을 종료합니다.",
                                                 {kavro::ui::OK_QUIT, kavro::ui::CONFIRM_NONE},
                                                 false);
                        }
                        break;
                    case VersionOutcome::kAllowed:
                        if (g_strUseRecord.Get() == "1") {
                            kavro::foundation::CallIfSet(
                                kavro::workflow::WorkflowSeams().Get()->StartRecordingSweep);
                        }
                        break;
                    case VersionOutcome::kUpdate:
                        if (bShowPopup) {
                            messages.ShowMessage(
                                "버전이 달라 업데이트를 해야합니다.\nAPK 파일을 다시 받으세요.",
                                {kavro::ui::OK_DOWNLOAD, kavro::ui::CONFIRM_NONE}, false);
                            update.SetMessageOkButton("다운로드", true);
                        }
                        break;
                }
            });
    });
}

}  // namespace kavro::app
