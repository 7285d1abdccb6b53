#include "app/update_download.h"

#include <sys/stat.h>
#include <optional>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "app/package_digest.h"
#include "engine/debug_log.h"
#include "engine/http/http_get.h"
#include "engine/ui_thread_queue.h"
#include "foundation/app_log.h"
#include "foundation/app_tasks.h"
#include "foundation/host_config.h"
#include "foundation/update_endpoints.h"
#include "host/jni_bridge.h"
#include "ui/scene_views.h"
#include "workflow/ui_steps.h"

namespace kavro::app {

namespace {

using kavro::ui::CUpdateScreens;

// UI thread only.
std::unique_ptr<kavro::engine::HttpDownloader> g_pDownloader;
int64_t g_nExpectedBytes = 0;  // the last length the server announced

CUpdatePort HostUpdatePort() {
    return {[](const std::string& path) { JniBridge::RequestUpdate(path); }};
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = kavro::engine::FormatTextV(format, args);
    va_end(args);
    return text;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

int64_t FileSize(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

// The download's views of the main scene, when there is one (the downloader calls back on the UI
// thread).
std::optional<CUpdateScreens> UpdateScreens() {
    if (kavro::ui::CSceneViews* scene = kavro::ui::MainScene()) {
        return CUpdateScreens(*scene);
    }
    return std::nullopt;
}

// The download error box: OK ends the program.
void ShowDownloadError(CUpdateScreens screens, int code, int internal, const std::string& what) {
    const std::string text = Format("error code(%d)\nerror codeInternal(%d)\nerror msg(%s)", code,
                                    internal, what.c_str());
    AddLogText(text);
    screens.Get<kavro::ui::CMessageView>().ShowMessage(
        text, {kavro::ui::OK_QUIT, kavro::ui::CONFIRM_NONE}, false);
    screens.Get<kavro::ui::CUpdateView>().SetMessageOkButton("확인", true);
}

// On the UI thread: the checked package goes to the host, or is deleted with its error.
void FinishPackage(const std::string& path, int code, const std::string& what) {
    const std::optional<CUpdateScreens> screens = UpdateScreens();
    if (code != 0) {
        std::remove(path.c_str());
        AddLog("APK check failed (%s)", what.c_str());
        if (screens) {
            ShowDownloadError(*screens, code, 0, what);
        }
        return;
    }
    AddLog("APK ready (%s)", path.c_str());
    kavro::foundation::CallIfSet(UpdatePort().Get()->RequestUpdate, path);
    if (screens) {
        screens->Get<kavro::ui::CUpdateView>().SetMessageOkButton("다운로드", true);
    }
}

// On a worker: the published digest, when there is one, against the file's.
void CheckDigest(const std::string& path, const std::string& url,
                 kavro::engine::HttpTransferLimits limits) {
    kavro::engine::HttpGetOptions options;
    options.limits = limits;
    options.limits.nTotalTimeoutSeconds = 20;
    options.nMaxBodyBytes = 4096;
    const kavro::engine::HttpGetResult got = kavro::engine::HttpGetText(url + ".sha256", options);
    int code = 0;
    std::string what;
    if (got.nStatus == 404) {
        // The server publishes no digest: the complete length is all there is to check.
    } else if (!got.bOk || got.nStatus != 200) {
        code = kPackageDigestUnavailable;
        what = "package digest not available: " + got.strError;
    } else {
        const std::string published = ParseSha256Text(got.strBody);
        const std::string actual = FileSha256(path);
        if (published.empty()) {
            code = kPackageDigestUnavailable;
            what = "package digest unreadable";
        } else if (actual != published) {
            code = kPackageDigestMismatch;
            what = "package digest mismatch";
        }
    }
    kavro::engine::PerformInUiThread([path, code, what] { FinishPackage(path, code, what); });
}

void OnProgress(int64_t received, int64_t expected) {
    g_nExpectedBytes = expected;
    if (const std::optional<CUpdateScreens> screens = UpdateScreens()) {
        screens->Get<kavro::ui::CUpdateView>().ShowDownloadProgress(
            DownloadPercent(received, expected));
    }
}

void OnSuccess(const kavro::engine::DownloadTask& task) {
    const std::string path = task.strPath;
    if (!Exists(path)) {
        AddLog("APK download ended without a file (%s)", path.c_str());
        return;
    }
    const int64_t size = FileSize(path);
    if (g_nExpectedBytes > 0 && size != g_nExpectedBytes) {
        FinishPackage(path, kPackageIncomplete,
                      "package size " + std::to_string(size) + " differs from the announced " +
                          std::to_string(g_nExpectedBytes));
        return;
    }
    const std::string url = task.strUrl;
    const kavro::engine::HttpTransferLimits limits = UpdateDownloadOptions().limits;
    if (!kavro::foundation::PostAppTask("package digest",
                                        [path, url, limits] { CheckDigest(path, url, limits); })) {
        FinishPackage(path, kPackageDigestUnavailable, "no worker for the package digest");
    }
}

void OnError(int code, int internal, const std::string& text) {
    if (const std::optional<CUpdateScreens> screens = UpdateScreens()) {
        ShowDownloadError(*screens, code, internal, text);
    } else {
        AddLog("APK download error code(%d) codeInternal(%d) (%s)", code, internal, text.c_str());
    }
}

}  // namespace

kavro::foundation::CSeam<CUpdatePort>& UpdatePort() {
    static kavro::foundation::CSeam<CUpdatePort> seam(&HostUpdatePort);
    return seam;
}

std::string PackagePath() {
    return g_strApkDir.Get() + "/" + kPackageFileName;
}

kavro::engine::HttpDownloadOptions& UpdateDownloadOptions() {
    static kavro::engine::HttpDownloadOptions options;
    return options;
}

int DownloadPercent(int64_t nReceived, int64_t nExpected) {
    if (nExpected <= 0) {
        return 0;
    }
    return static_cast<int>(nReceived * 100 / nExpected);
}

void GetApk(CUpdateScreens screens) {
    kavro::ui::CUpdateView& update = screens;
    update.SetMessageOkButton("다운로드", false);
    const std::string path = PackagePath();
    if (Exists(path) && std::remove(path.c_str()) != 0) {
        AddLog("APK file is not deleted");
        screens.Get<kavro::ui::CMessageView>().ShowMessage(
            "기존 파일을 삭제하지 못하였습니다.\n파일을 삭제하고 다시 시도해 주세요.\n위치 : " +
                path,
            {kavro::ui::OK_QUIT, kavro::ui::CONFIRM_NONE}, false);
        // OK must take the touch that ends the program.
        update.SetMessageOkButton("확인", true);
        return;
    }
    g_nExpectedBytes = 0;
    kavro::engine::HttpDownloader::Callbacks callbacks;
    callbacks.onProgress = [](const kavro::engine::DownloadTask&, int64_t received,
                              int64_t expected) { OnProgress(received, expected); };
    callbacks.onSuccess = [](const kavro::engine::DownloadTask& task) { OnSuccess(task); };
    callbacks.onError = [](const kavro::engine::DownloadTask&, int code, int internal,
                           const std::string& text) { OnError(code, internal, text); };
    g_pDownloader =
        std::make_unique<kavro::engine::HttpDownloader>(callbacks, UpdateDownloadOptions());
    const std::string url = UpdatePackageUrl();
    AddLog("APK download start (%s)", path.c_str());
    g_pDownloader->StartFileTask(url, path, "");
}

void StopUpdateDownload() {
    g_pDownloader.reset();
}

}  // namespace kavro::app
