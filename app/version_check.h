// The start-up version check: is the running version still one the server allows?
//
// The list is fetched on a worker with bounded time-outs while the screens keep drawing; the
// agent's touches are blocked until the answer is shown. Only an HTTP 200 answer is a version
// list; anything else (another status, a network failure, a stall, a body cut short) is a failed
// check, and the console refuses to run.
#pragma once

#include "ui/views/screens.h"

#include <string>
#include <vector>

#include "engine/http/http_get.h"

namespace kavro::ui {}

namespace kavro::app {

// The allowed versions of a version file, in file order. Entries are separated by ","; each is
// cut at its first line break (CR or LF), blanks are trimmed from both ends, and it counts only
// when it contains a "." that is not its first character. Entries of any length are kept whole.
std::vector<std::string> ParseVersionList(const std::string& body);

struct VersionFetch {
    bool bOk = false;                   // an HTTP 200 answer whose body was read whole
    long nStatus = 0;                   // the answer's status, 0 when none arrived
    std::vector<std::string> versions;  // when bOk
    std::string strError;               // when not bOk
};

// Fetches and parses the version list at url (blocking, within the bounds of options).
VersionFetch GetCurlData(const std::string& url, const kavro::engine::HttpGetOptions& options);

enum class VersionOutcome { kFailed, kAllowed, kUpdate };

// kAllowed when running equals (as text, exactly) one of the fetched versions.
VersionOutcome DecideVersion(const VersionFetch& fetch, const std::string& running);

// Bounds of the check (production: 10 s connect, 20 s in all); tests shorten them.
kavro::engine::HttpGetOptions& VersionCheckOptions();

// Starts the check (UI thread): input blocked, the list fetched on a worker, then on the UI
// thread: a failure shows "버전체크 실패로\n프로그램을 종료합니다." (OK ends the program); an
// allowed version starts the recording sweep worker when recording uploads are on; any other
// version offers the update download (OK action 2, its button reading "다운로드").
void CheckUpdate(kavro::ui::CUpdateScreens screens, bool bShowPopup);

// True once a version check has shown its answer (any thread). A scripted run (the desktop
// runner's scenarios) starts acting on the screens only then, as the agent can.
bool VersionCheckAnswered();

}  // namespace kavro::app
