/*
 * Ages log files by the date in their names, uploads recent ones over SFTP and removes old ones.
 * UploadLogs takes the files in turn: it copies the log under g_LogMutex, sends the copy with the
 * lock released, deletes the copy, then decides whether the log itself goes. EraseLog applies the
 * age limit alone, without the network. Both take the lock afresh for each file.
 */
#include "recording/log_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/app_log.h"
#include "foundation/file_listing.h"
#include "foundation/host_config.h"
#include "foundation/path_names.h"
#include "foundation/session_globals.h"
#include "recording/civil_days.h"
#include "recording/sftp_client.h"
#include "recording/sweep_host.h"

namespace kavro::recording {

namespace {

using kavro::foundation::FileNameOf;

constexpr const char* kNoLogs = "로그 파일이 없습니다.";
constexpr const char* kTempMark = ".upload-";

// The log folder's logs, without the upload's own temporary copies.
std::vector<std::string> ListLogs() {
    std::vector<std::string> listed;
    GetFindFileOnlyLog(g_strLogDir.Get(), listed);
    std::vector<std::string> logs;
    for (std::string& path : listed) {
        // Matches a dot at position 0 only; copies left by an interrupted upload start with one
        // and must not be sent as logs.
        if (FileNameOf(path).rfind('.', 0) != 0) {
            logs.push_back(std::move(path));
        }
    }
    return logs;
}

bool ParseDate(const std::string& path, CMyTime* date) {
    const std::string name = FileNameOf(path);
    // Without an underscore find gives npos and the whole name is tested: "20240105_a.log" yields
    // "20240105", while "notes.log" has nine characters and fails.
    const std::string text = name.substr(0, name.find('_'));
    if (text.size() != 8) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    date->SetDateSeqYMD(text);
    return true;
}

void Toast(const std::string& text) {
    const auto host = SweepHost().Get();
    if (host->ShowToastMsg) {
        host->ShowToastMsg(text, 0);
    }
}

// A copy of path made under g_LogMutex, so it holds whole lines only; empty on failure.
std::string CopyUnderLogLock(const std::string& path) {
    // The copy stays in the log folder under a dotted name, and mkstemp needs the six X at the
    // very end to replace them.
    std::string temp = path.substr(0, path.size() - FileNameOf(path).size()) + "." +
                       FileNameOf(path) + kTempMark + "XXXXXX";
    std::lock_guard<std::mutex> lock(g_LogMutex);
    const int out = ::mkstemp(temp.data());
    if (out < 0) {
        return {};
    }
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = in >= 0;
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n == 0) {
            break;
        }
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        ssize_t off = 0;
        while (ok && off < n) {
            const ssize_t w = ::write(out, buf + off, static_cast<size_t>(n - off));
            // A short write is normal: off moves on by what was written and the loop sends the
            // rest; EINTR leaves off unchanged and tries again.
            ok = w > 0 || (w < 0 && errno == EINTR);
            off += w > 0 ? w : 0;
        }
    }
    if (in >= 0) {
        ::close(in);
    }
    // close comes first so that it runs even after a failure, and its own error also discards the
    // copy.
    ok = ::close(out) == 0 && ok;
    if (!ok) {
        ::unlink(temp.c_str());
        return {};
    }
    return temp;
}

}  // namespace

int LogFileAgeDays(const std::string& path, CMyTime today) {
    CMyTime date = today;
    if (!ParseDate(path, &date)) {
        // A name without a date counts as today's, which keeps the file from both removals.
        return 0;
    }
    // Calendar days, counted on the dates alone: a day of 23 or 25 hours (daylight saving)
    // is a whole day all the same.
    return CalendarDaysBetween(date, today);
}

int EraseLog() {
    CMyTime today;
    int removed = 0;
    for (const std::string& path : ListLogs()) {
        if (LogFileAgeDays(path, today) > 7) {
            std::lock_guard<std::mutex> lock(g_LogMutex);
            removed += std::remove(path.c_str()) == 0 ? 1 : 0;
        }
    }
    return removed;
}

void UploadLogs() {
    const std::vector<std::string> logs = ListLogs();
    if (logs.empty()) {
        Toast(kNoLogs);
        return;
    }
    SFTPClient client;
    CMyTime today;
    for (const std::string& path : logs) {
        const int age = LogFileAgeDays(path, today);
        bool sent = false;
        if (age <= 7) {
            CMyTime date = today;
            ParseDate(path, &date);
            const std::string shown = date.GetDateFmtYMD("-");
            const std::string copy = CopyUnderLogLock(path);
            int32_t errorCode = 0;
            // An empty copy name skips the upload; the remote file takes the log's own name, not
            // the temporary one.
            sent = !copy.empty() &&
                   client.SFTPUploadData(g_strFTPServerIP.Get(), copy,
                                         g_strServerFTPDir.Get() + FileNameOf(path), 0, errorCode);
            if (!copy.empty()) {
                ::unlink(copy.c_str());
            }
            Toast(shown + (sent ? " 로그 파일 전송" : " 로그 파일 전송 실패"));
        }
        // A log of the last week leaves the phone only once it is on the server; an older one
        // goes by the retention rule (EraseLog) whatever the upload did. Today's log stays.
        if (age != 0 && (sent || age > 7)) {
            std::lock_guard<std::mutex> lock(g_LogMutex);
            std::remove(path.c_str());
        }
    }
}

// done runs on the detached thread after the last file, so what it captures must still be alive
// then.
void StartLogUpload(std::function<void()> done) {
    std::thread([done = std::move(done)] {
        UploadLogs();
        if (done) {
            done();
        }
    }).detach();
}

}  // namespace kavro::recording
