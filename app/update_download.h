// The update download: the new application package fetched into the host's package folder and
// handed to the host for installation.
//
// The download is bounded: a package larger than update_max_bytes (default 512 MiB) is refused
// as soon as its length is announced, or stopped when it grows past the bound; an announced
// length that does not fit the free space of the package folder is refused before anything is
// written; and after its first minute the download must keep an average of 4 KiB/s, so a server
// that trickles a few bytes a second cannot hold it for ever (engine/http/http_downloader.h).
// Redirects are followed only on the package URL's own host (engine/http/http_common.h).
//
// The package reaches the host only when something vouches that it is whole and the one
// published: its detached signature when update_signing_key is configured
// (app/package_signature.h), otherwise its announced length and published digest
// (app/package_digest.h). A package that fails a check is deleted and the error is shown;
// OK then ends the program, as after any download error.
//
// Threads: UI thread (the downloader delivers its callbacks there); the package is checked on
// a worker.
#pragma once

#include "ui/views/screens.h"

#include <functional>
#include <string>

#include "app/package_digest.h"
#include "engine/http/http_downloader.h"
#include "foundation/seam.h"

namespace kavro::ui {}

namespace kavro::app {

// The host call that installs a package; the default asks the host activity (requestUpdate).
struct CUpdatePort {
    std::function<void(const std::string& path)> RequestUpdate;
};
kavro::foundation::CSeam<CUpdatePort>& UpdatePort();

// The package's place: APK_DIR + "/KAVRO_MOBILE_V3.1-release.apk".
std::string PackagePath();

// Transfer bounds of the download and of the digest and signature fetches; tests shorten them.
// The size bound is not taken from here but from update_max_bytes.
kavro::engine::HttpDownloadOptions& UpdateDownloadOptions();

// Percent of received out of expected in whole numbers; 0 when nothing is expected.
int DownloadPercent(int64_t nReceived, int64_t nExpected);

// OK action 2 (UI thread): the old package deleted, the download started with its progress.
void GetApk(kavro::ui::CUpdateScreens screens);

// Stops a running download (the end of the process, tests).
void StopUpdateDownload();

}  // namespace kavro::app
