#include "app/update_download.h"

#include <sys/stat.h>
#include <optional>

#include <cstdarg>
#include <cstdio>
#include <memory>

#include "app/package_digest.h"
#include "app/package_signature.h"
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

// Declared apart from its body because GCC does not accept the attribute on a definition. It lets
// the compiler check the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = kavro::engine::FormatTextV(format, args);
    va_end(args);
    return text;
}

// lstat does not follow links, so a link whose target is missing still counts as existing and
// GetApk removes it.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

// The -1 of a failed stat equals no announced length above 0, so OnSuccess then reports an
// incomplete package.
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

// The fetch of a small file published beside the package (its digest or its signature).
kavro::engine::HttpGetResult FetchBeside(const std::string& url,
                                         const kavro::engine::HttpTransferLimits& limits) {
    kavro::engine::HttpGetOptions options;
    options.limits = limits;
    options.limits.nTotalTimeoutSeconds = 20;
    options.nMaxBodyBytes = 4096;
    return kavro::engine::HttpGetText(url, options);
}

// On a worker: what vouches for the package (its signature when a signing key is configured,
// else its announced length and published digest), then the verdict on the UI thread.
void CheckPackage(const std::string& path, const std::string& url, int64_t announced,
                  kavro::engine::HttpTransferLimits limits) {
    const int64_t size = FileSize(path);
    const std::string signingKey = UpdateSigningKey();
    CPackageVerdict verdict;
    if (announced > 0 && size != announced) {
        verdict = JudgeByDigest(announced, size, {}, [] { return std::string(); });
    } else if (!signingKey.empty()) {
        verdict = JudgeBySignature(path, signingKey, FetchBeside(url + ".sig", limits));
    } else {
        const kavro::engine::HttpGetResult got = FetchBeside(url + ".sha256", limits);
        CDigestAnswer answer;
        if (got.bOk && got.nStatus == 200) {
            answer = {CDigestAnswer::EKind::kPublished, got.strBody};
        } else if (got.nStatus == 404) {
            answer = {CDigestAnswer::EKind::kNotPublished, {}};
        } else {
            answer = {CDigestAnswer::EKind::kUnavailable, got.strError};
        }
        verdict = JudgeByDigest(announced, size, answer, [&path] { return FileSha256(path); });
    }
    kavro::engine::PerformInUiThread(
        [path, verdict] { FinishPackage(path, verdict.nCode, verdict.strWhat); });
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
    const std::string url = task.strUrl;
    const int64_t announced = g_nExpectedBytes;
    const kavro::engine::HttpTransferLimits limits = UpdateDownloadOptions().limits;
    if (!kavro::foundation::PostAppTask("package check", [path, url, announced, limits] {
            CheckPackage(path, url, announced, limits);
        })) {
        FinishPackage(path, kPackageDigestUnavailable, "no worker for the package check");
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
    // Multiplied first, as 3 / 4 alone would be 0: 3 of 4 gives 300 / 4 = 75. Fractions are cut,
    // so 199 of 200 gives 99, and more bytes than expected give a value above 100.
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
    kavro::engine::HttpDownloadOptions options = UpdateDownloadOptions();
    options.nMaxBytes = UpdateMaxBytes();
    g_pDownloader = std::make_unique<kavro::engine::HttpDownloader>(callbacks, options);
    const std::string url = UpdatePackageUrl();
    AddLog("APK download start (%s)", path.c_str());
    g_pDownloader->StartFileTask(url, path, "");
}

void StopUpdateDownload() {
    // Has no effect when no download was started. A digest check already handed to a worker does
    // not belong to the downloader and runs on.
    g_pDownloader.reset();
}

}  // namespace kavro::app
