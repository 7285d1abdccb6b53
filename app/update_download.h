// The update download: the new application package fetched into the host's package folder and
// handed to the host for installation.
//
// The package reaches the host only when it is complete (its size matches what the server
// announced) and, when the server publishes a SHA-256 digest beside it (package URL + ".sha256"),
// when it matches that digest. A package that fails a check is deleted and the error is shown;
// OK then ends the program, as after any download error.
//
// Threads: UI thread (the downloader delivers its callbacks there); the digest is checked on a
// worker.
#pragma once

#include "ui/views/screens.h"

#include <functional>
#include <string>

#include "engine/http/http_downloader.h"
#include "foundation/seam.h"

namespace kavro::ui {}

namespace kavro::app {

// The host call that installs a package; the default asks the host activity (requestUpdate).
struct CUpdatePort {
    std::function<void(const std::string& path)> RequestUpdate;
};
kavro::foundation::CSeam<CUpdatePort>& UpdatePort();

// Error codes of the package checks, beside the downloader's own (engine/http).
enum PackageCheckError : int {
    kPackageIncomplete = 6,         // size differs from the announced length
    kPackageDigestMismatch = 7,     // SHA-256 differs from the published one
    kPackageDigestUnavailable = 8,  // the digest could not be fetched or read
};

// The package's place: APK_DIR + "/KAVRO_MOBILE_V3.1-release.apk".
std::string PackagePath();

// Transfer bounds of the download and of the digest fetch; tests shorten them.
kavro::engine::HttpDownloadOptions& UpdateDownloadOptions();

// Percent of received out of expected in whole numbers; 0 when nothing is expected.
int DownloadPercent(int64_t nReceived, int64_t nExpected);

// OK action 2 (UI thread): the old package deleted, the download started with its progress.
void GetApk(kavro::ui::CUpdateScreens screens);

// Stops a running download (the end of the process, tests).
void StopUpdateDownload();

}  // namespace kavro::app
