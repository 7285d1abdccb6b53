/*
 * Remembers failed error reports as small note files and retries them, at most one upload a pass.
 * KeepUnsentReport writes the give-up time and the record line; a later pass lists the notes,
 * reads each one back, drops those that are damaged, too old or without their error log, and hands
 * one of the rest to the SFTP client. The only state in memory is the name tried last, so a
 * restart loses just the place in the rotation.
 */
#include "recording/unsent_reports.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "foundation/app_log.h"
#include "foundation/durable_file.h"
#include "foundation/host_config.h"
#include "foundation/record_info_file.h"
#include "foundation/session_globals.h"
#include "recording/call_file_names.h"
#include "recording/civil_days.h"
#include "recording/sftp_client.h"

namespace kavro::recording {

namespace {

using Clock = std::chrono::steady_clock;

// The name of the report tried last; the next pass takes the one after it. The sweep thread
// uses it; the lock keeps a test's or a tool's pass on another thread safe too.
std::mutex s_LastTriedMutex;
std::string s_strLastTried;  // guarded by s_LastTriedMutex

struct CNote {
    std::string strName;  // file name in ERR_TXT_DIR
    std::string strLine;  // the record line
    CMyTime gaveUp;
    bool bUsable = false;
};

// Takes exactly 14 digits: "20240131235959" gives the date 20240131 and the time 235959. On false
// the time is left untouched.
bool ParseStamp(const std::string& digits, CMyTime* time) {
    if (digits.size() != 14 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    time->SetDateSeqYMD(digits.substr(0, 8));
    time->SetTimeSeqHMS(digits.substr(8, 6));
    return true;
}

CNote ReadNote(const std::string& dir, const std::string& name) {
    CNote note;
    note.strName = name;
    // With O_NOFOLLOW a symbolic link under a note's name does not open, and the note counts as
    // unusable.
    const int fd = ::open((dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return note;
    }
    // The stamp, its line feed and a record line of at most the bytes the sweep reads.
    char buffer[16 + kavro::calls::kRecordLineMaxBytes];
    size_t got = 0;
    // One read may return less than asked, so reading goes on to the end of the file, an error or
    // a full buffer; an interrupted read is repeated.
    while (got < sizeof buffer) {
        const ssize_t n = ::read(fd, buffer + got, sizeof buffer - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    const std::string text(buffer, got);
    const size_t newline = text.find('\n');
    if (newline == std::string::npos) {
        return note;
    }
    note.strLine = text.substr(newline + 1);
    // The record line must lead back to the note's own file name: for ".unsent-abc" LocalCallName
    // has to give "abc". The - 1 takes off the closing zero that sizeof counts. Names must start
    // with the prefix, as those from the directory scan do.
    note.bUsable = ParseStamp(text.substr(0, newline), &note.gaveUp) && !note.strLine.empty() &&
                   LocalCallName(note.strLine) == name.substr(sizeof kUnsentNotePrefix - 1);
    return note;
}

void RemoveLogged(const std::string& path) {
    const auto start = Clock::now();
    const int result = std::remove(path.c_str()) == 0 ? 0 : -1;
    AddLog(
        "remove file(%s) result(%d) time(%lldms)", path.c_str(), result,
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
}

}  // namespace

bool KeepUnsentReport(const std::string& recordLine, CMyTime when) {
    const std::string dir = g_strErrTxtDir.Get();
    const std::string path = dir + "/" + kUnsentNotePrefix + LocalCallName(recordLine);
    // The "~" in place of the prefix's "-" keeps a leftover temporary file out of the scan for
    // notes. mkostemp writes the real name into this string, so temp must be passed on only after
    // that call.
    std::string temp = dir + "/.unsent~XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const std::string text =
        std::string(when.GetDateSeqYMD()) + when.GetTimeSeqHMS() + "\n" + recordLine;
    return kavro::foundation::FinishDurableFile(fd, temp, path, text, nullptr);
}

CUnsentPass RetryUnsentReports(SFTPClient& client, CMyTime now) {
    CUnsentPass result;
    const std::string dir = g_strErrTxtDir.Get();
    if (dir.empty()) {
        return result;
    }
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            if (std::strncmp(e->d_name, kUnsentNotePrefix, sizeof kUnsentNotePrefix - 1) == 0) {
                names.emplace_back(e->d_name);
            }
        }
        ::closedir(d);
    }
    if (names.empty()) {
        return result;
    }
    // readdir gives the names in no fixed order, but the search for the next report below needs
    // them ascending.
    std::sort(names.begin(), names.end());
    std::vector<CNote> waiting;
    for (const std::string& name : names) {
        CNote note = ReadNote(dir, name);
        const std::string notePath = dir + "/" + name;
        if (!note.bUsable) {
            // A damaged note names no report it could send; the error log (if any) stays like
            // any other until the agent deletes the error logs.
            AddLog("unsent error report note (%s) cannot be used: removed", notePath.c_str());
            RemoveLogged(notePath);
            ++result.nDropped;
            continue;
        }
        const std::string errorLog = ErrorLogPath(note.strLine);
        const int age = CalendarDaysBetween(note.gaveUp, now);
        // An age of 7 days is still tried, 8 is dropped.
        if (age > kUnsentReportDays || ::access(errorLog.c_str(), F_OK) != 0) {
            AddLog("unsent error report (%s) %s: dropped", errorLog.c_str(),
                   age > kUnsentReportDays ? "older than 7 days" : "is gone");
            // The error log goes before its note: if the process stops in between, the next pass
            // finds the note without a log and drops it. The other way round, a log would stay
            // that no note names.
            if (age > kUnsentReportDays) {
                RemoveLogged(errorLog);
            }
            RemoveLogged(notePath);
            ++result.nDropped;
            continue;
        }
        waiting.push_back(std::move(note));
    }
    result.nKept = static_cast<int>(waiting.size());
    if (waiting.empty()) {
        return result;
    }
    // In turn: the first name after the one tried last.
    const CNote* chosen = &waiting.front();
    {
        std::lock_guard<std::mutex> lock(s_LastTriedMutex);
        // With a, b and c waiting and b tried last, c is next; after c nothing is greater and the
        // turn returns to a. The comparison works even when the note tried last has been removed.
        const auto next = std::find_if(waiting.begin(), waiting.end(),
                                       [](const CNote& n) { return n.strName > s_strLastTried; });
        if (next != waiting.end()) {
            chosen = &*next;
        }
        // Set before the upload, so a report that keeps failing cannot hold up the others.
        s_strLastTried = chosen->strName;
    }
    const CNote& note = *chosen;

    const std::string& line = note.strLine;
    const size_t sep = line.find("__");
    // The address is the part before the first "__": "host__rest" gives "host". A line without the
    // separator is used whole.
    const std::string address = sep == std::string::npos ? line : line.substr(0, sep);
    const std::string errorLog = ErrorLogPath(line);
    const std::string remote = g_strServerFTPDir.Get() + line + kErrorLogSuffix;
    int32_t errorCode = 0;
    const auto start = Clock::now();
    result.bAttempted = true;
    result.bSent = client.SFTPUploadData(address, errorLog, remote, 0, errorCode);
    AddLog(
        result.bSent ? "FtpWrite m4atxt.err send success IP(%s) (%s) to(%s) time(%lldms)"
                     : "FtpWrite m4atxt.err send fail IP(%s) (%s) to(%s) time(%lldms)",
        address.c_str(), errorLog.c_str(), remote.c_str(),
        static_cast<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count()));
    if (result.bSent) {
        // Same order as for an expired report: the log first, then the note. A failed upload
        // leaves both for a later pass.
        RemoveLogged(errorLog);
        RemoveLogged(dir + "/" + note.strName);
        --result.nKept;
    }
    return result;
}

}  // namespace kavro::recording
