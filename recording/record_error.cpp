#include "recording/record_error.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/my_time.h"
#include "foundation/session_globals.h"
#include "recording/call_file_names.h"
#include "recording/error_count_file.h"
#include "recording/sftp_client.h"
#include "recording/timed_removal.h"
#include "recording/unsent_reports.h"

namespace {

using kavro::recording::CountFilePath;
using kavro::recording::ErrorLogPath;
using kavro::recording::MsSince;
using kavro::recording::RemoveTimed;
using Clock = std::chrono::steady_clock;

bool Exists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f) {
        std::fclose(f);
        return true;
    }
    // Only ENOENT means absent. A file that is there but cannot be opened counts as existing, so
    // GiveUp still tries to delete it and logs the result.
    return errno != ENOENT;
}

// True for an empty text. CheckRetryGate needs this for a missing time and tests the date's length
// separately.
bool AllDigits(const std::string& text) {
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

void GiveUp(SFTPClient& client, const std::string& recordLine, const std::string& errPath,
            const std::string& recordPath, const std::string& countPath, CMyTime& now) {
    const size_t sep = recordLine.find("__");
    const std::string address = sep == std::string::npos ? recordLine : recordLine.substr(0, sep);
    const std::string remote = g_strServerFTPDir.Get() + recordLine + ".m4atxt.err";
    int32_t errorCode = 0;
    const auto start = Clock::now();
    const bool sent = client.SFTPUploadData(address, errPath, remote, 0, errorCode);
    AddLog(sent ? "FtpWrite m4atxt.err send success IP(%s) (%s) to(%s) time(%lldms)"
                : "FtpWrite m4atxt.err send fail IP(%s) (%s) to(%s) time(%lldms)",
           address.c_str(), errPath.c_str(), remote.c_str(), MsSince(start));
    long long ms = 0;
    int result = 0;
    if (sent) {
        result = RemoveTimed(errPath, &ms);
        AddLog("remove file(%s) result(%d) time(%lldms)", errPath.c_str(), result, ms);
    } else {
        // The report is what is left of the call: it stays for the later passes to send
        // (unsent_reports.h) instead of being lost with the call's files.
        const bool kept = kavro::recording::KeepUnsentReport(recordLine, now);
        AddLog(kept ? "m4atxt.err(%s) kept for a later upload"
                    : "m4atxt.err(%s) kept, but its note for a later upload could not be written",
               errPath.c_str());
    }
    result = RemoveTimed(recordPath, &ms);
    AddLog("remove file(%s) result(%d) time(%lldms)", recordPath.c_str(), result, ms);
    if (Exists(countPath)) {
        result = RemoveTimed(countPath, &ms);
        AddLog("remove file(%s) result(%d) time(%lld)", countPath.c_str(), result, ms);
    }
}

}  // namespace

void ReportRecordError(SFTPClient& client, int errType, const std::string& recordLine,
                       const std::string& message, const std::string& recordPath,
                       const std::string& countText) {
    const std::string errPath = ErrorLogPath(recordLine);
    // Appended, and created private to the owner (it names the customer's call).
    const int fd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    FILE* log = fd >= 0 ? ::fdopen(fd, "a") : nullptr;
    if (fd >= 0 && log == nullptr) {
        ::close(fd);
    }
    AddLog("m4atxt.err(%s) %s", errPath.c_str(), log ? "not null" : "is null");
    if (!log) {
        return;
    }
    CMyTime now;
    const std::string date = now.GetDateFmtYMD("-");
    const std::string time = now.GetTimeFmtHMS();
    std::fprintf(
        log, "%s %s : %s -- app version(%s) app version code(%s) os(%s) model(%s) agent name(%s)\n",
        date.c_str(), time.c_str(), message.empty() ? "unknown" : message.c_str(),
        g_strDeviceVersion.Get().c_str(), g_strAppVersionCode.Get().c_str(),
        g_strOSVersion.Get().c_str(), g_strDeviceName.Get().c_str(), g_strAgentNm.Get().c_str());
    std::fclose(log);

    const std::string countPath = CountFilePath(recordLine);
    AddLog("err count file (%s) ErrMsg(%s) ErrType(%d)", countPath.c_str(), message.c_str(),
           errType);
    if (errType != static_cast<int>(ERecordErrorType::kGiveUp)) {
        const int count = StoredCountForNextFailure(countText);
        if (count < 0 && !countText.empty()) {
            AddLog("err count file (%s) damaged count(%s): counted again from 0", countPath.c_str(),
                   countText.c_str());
        }
        if (count <= 3) {
            std::string error;
            if (!WriteErrorCountFile(countPath, count + 1, now, &error)) {
                AddLog("err count file (%s) can't create.", countPath.c_str());
                return;
            }
            AddLog("err count file (%s) Count(%d)", countPath.c_str(), count + 1);
            return;
        }
        AddLog("err count file (%s) Count(%d)", countPath.c_str(), count);
    }
    GiveUp(client, recordLine, errPath, recordPath, countPath, now);
}

CRetryGate CheckRetryGate(const std::string& recordLine, CMyTime now) {
    CRetryGate gate;
    gate.strCountPath = CountFilePath(recordLine);
    const char* path = gate.strCountPath.c_str();
    FILE* file = std::fopen(path, "r");
    if (!file) {
        if (errno == ENOENT) {
            return gate;
        }
        AddLog("err (%s) can't read", path);
        gate.eGate = ERetryGate::kUnreadable;
        return gate;
    }
    char buffer[501] = {};
    const bool read = std::fgets(buffer, sizeof buffer, file) != nullptr;
    std::fclose(file);
    std::string line = read ? buffer : "";
    const size_t newline = line.find('\n');
    if (newline != std::string::npos) {
        line.erase(newline);
    }
    while (!line.empty() && std::strchr(" \t\r\n", line.back()) != nullptr) {
        line.pop_back();
    }
    const CErrorCountLine count = ParseErrorCountLine(line);
    gate.eGate = ERetryGate::kAttempt;
    if (!count.bHasSlash) {
        AddLog("err (%s) holds no count: attempted now", path);
        return gate;
    }
    gate.strCountText = count.strCountText;
    CMyTime failure;
    bool usable = count.strDate.size() == 8 && AllDigits(count.strDate) &&
                  AllDigits(count.strTime) && failure.SetDateSeqYMD(count.strDate) != 0;
    if (usable && count.strTime.size() >= 4) {
        failure.SetTimeSeqHMS(count.strTime);
    }
    const int elapsed = usable ? failure.GetIntervalMinute(now) : 0;
    if (!usable || failure.GetIntervalSecond(now) < 0) {
        AddLog("err (%s) no usable failure time(%s): attempted now", path,
               line.substr(count.strCountText.size() + 1).c_str());
        return gate;
    }
    if (elapsed < RetryWaitMinutes(count)) {
        gate.eGate = ERetryGate::kHoldBack;
        return gate;
    }
    if (!count.bCountValid) {
        // Logged when attempted only: a record held back writes nothing on every pass.
        AddLog("err (%s) damaged count(%s): waits as count 0", path, count.strCountText.c_str());
    }
    AddLog("err (%s) continue. remain time(%d)minute remain count(%d)", path, elapsed,
           count.nCount);
    return gate;
}
