// The application logs' housekeeping: retention at the scene's start (EraseLog) and the upload
// of the last week's logs to the SFTP service (the in-option popup's log upload).
//
// Log file names begin with their date: "YYYYMMDD_<phone number>.log".
//
// The upload never holds g_LogMutex for a network transfer: under the lock it copies the file
// to a hidden temporary file beside it (so no line is half in the copy), then uploads the copy
// without the lock, since every thread that logs (the UI thread too) would otherwise wait for
// up to the upload's time-out, and SFTPUploadData logs itself, which would deadlock on the same
// lock.
#pragma once

#include <functional>
#include <string>

#include "foundation/my_time.h"

namespace kavro::recording {

// Whole days from a log file's date (the text of its name before the first "_", YYYYMMDD) to
// today; 0 when the date does not parse (counted as today's log).
int LogFileAgeDays(const std::string& path, CMyTime today);

// Retention: lists the log folder itself and deletes every log dated more than 7 whole days
// before today. Returns how many were deleted. Runs at the scene's start and again once the host
// has named the log folder (LOG_TXT_DIR), which it does after the scene has started.
int EraseLog();

// The log upload worker's body: each log of the last 7 days (today included) uploaded to
// g_strFTPServerIP as g_strServerFTPDir + its name, a toast for each ("YYYY-MM-DD 로그 파일 전송"
// or "... 실패"). A log of the last week but today's is deleted once its upload succeeded (a
// failed one stays for the next upload or the retention); one older than 7 days is deleted
// without upload, as the retention would. No logs: the toast "로그 파일이 없습니다.".
void UploadLogs();

// Starts UploadLogs on its own thread; done runs on that thread when it ends.
void StartLogUpload(std::function<void()> done);

}  // namespace kavro::recording
