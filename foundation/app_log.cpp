#include "foundation/app_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "engine/debug_log.h"
#include "foundation/host_config.h"
#include "foundation/my_time.h"

std::mutex g_LogMutex;

namespace {

// The day's file as it is held open between lines; everything guarded by g_LogMutex.
struct CDayFile {
    int fd = -1;
    std::string path;           // the path it was opened under
    bool bFailureSaid = false;  // a failed write was reported and none has succeeded since
};

// Never destroyed: a worker may still log while the process ends.
CDayFile& DayFile() {
    static CDayFile* const file = new CDayFile;
    return *file;
}

std::string LogPathFor(CMyTime& now) {
    return g_strLogDir.Get() + "/" + now.GetDateSeqYMD() + "_" + g_strPhoneNumber.Get() + ".log";
}

void CloseDayFile(CDayFile& file) {
    if (file.fd >= 0) {
        ::close(file.fd);
    }
    file.fd = -1;
    file.path.clear();
}

// Whether the file is still linked into a folder. Asks for the link count alone: a status
// read that includes the change time makes the next append write the file's times again on
// file systems with fine-grained time stamps, which would double the cost of every line.
bool StillLinked(int fd) {
#if defined(__linux__) && defined(STATX_NLINK) && (!defined(__ANDROID__) || __ANDROID_API__ >= 30)
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_NLINK, &sx) == 0 && (sx.stx_mask & STATX_NLINK)) {
        return sx.stx_nlink > 0;
    }
#endif
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// True when the open file is still the one a line for path goes to: the same path, and the
// file still linked (the log maintenance deletes logs, the folder may have been removed, a
// file renamed over it unlinks it). No path walk: this runs for every line.
bool StillCurrent(const CDayFile& file, const std::string& path) {
    return file.fd >= 0 && file.path == path && StillLinked(file.fd);
}

// The day's file is created for the owner alone (0600, whatever the umask): its lines carry
// customer numbers and names. Returns the errno of a failed open, else 0.
int OpenDayFile(CDayFile& file, const std::string& path) {
    CloseDayFile(file);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    file.fd = fd;
    file.path = path;
    return 0;
}

// Writes the whole line, normally in one write(); returns 0 or the errno of the failure. A
// line that only partly reached the file is cut off again, so that the file keeps whole lines
// only and the next line does not continue a broken one.
int WriteWholeLine(int fd, const std::string& line) {
    size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        const int error = n < 0 ? errno : EIO;
        if (done > 0) {
            // Appending leaves the offset at the end of the file, just past the piece written.
            const off_t end = ::lseek(fd, 0, SEEK_CUR);
            if (end >= static_cast<off_t>(done)) {
                [[maybe_unused]] const int cut = ::ftruncate(fd, end - static_cast<off_t>(done));
            }
        }
        return error;
    }
    return 0;
}

void SayWriteFailed(const std::string& path, int error) {
    kavro::engine::DebugLog(
        "AddLog: cannot write (%s): %s; log lines are lost until a write "
        "succeeds",
        path.c_str(), std::strerror(error));
    const auto hooks = kavro::foundation::AppLogHooks().Get();
    kavro::foundation::CallIfSet(hooks->WriteFailed, path, error);
}

// An open that fails for want of space is a failed write of the line; any other failed open
// (no folder yet, no permission) is the long-standing "(%s) is null" case alone.
bool IsOutOfSpace(int error) {
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

void AppendLine(const std::string& message) {
    CMyTime now;  // one value for both the file date and the line's stamp
    const std::string path = LogPathFor(now);
    std::string line = now.GetTimeFmtHMSH();
    line.reserve(line.size() + message.size() + 2);
    line += ' ';
    line += message;
    line += '\n';
    int failed = 0;  // the errno of a failure to report once the lock is released
    {
        std::lock_guard<std::mutex> lock(g_LogMutex);
        CDayFile& file = DayFile();
        // Until the host has delivered the log directory the path would point at the
        // file-system root; the line is dropped exactly as if that open had failed, instead of
        // writing there when the process happens to be allowed to.
        if (g_strLogDir.Empty()) {
            CloseDayFile(file);
            kavro::engine::DebugLog("(%s) is null", path.c_str());
            return;
        }
        if (!StillCurrent(file, path)) {
            const int error = OpenDayFile(file, path);
            if (error != 0) {
                kavro::engine::DebugLog("(%s) is null", path.c_str());
                if (!IsOutOfSpace(error) || file.bFailureSaid) {
                    return;
                }
                file.bFailureSaid = true;
                failed = error;
            }
        }
        if (failed == 0) {
            const int error = WriteWholeLine(file.fd, line);
            if (error == 0) {
                file.bFailureSaid = false;
            } else {
                CloseDayFile(file);  // the next line opens the file afresh
                if (!file.bFailureSaid) {
                    file.bFailureSaid = true;
                    failed = error;
                }
            }
        }
    }
    if (failed != 0) {
        SayWriteFailed(path, failed);
    }
}

}  // namespace

namespace kavro::foundation {

CSeam<CAppLogHooks>& AppLogHooks() {
    static CSeam<CAppLogHooks> seam;
    return seam;
}

}  // namespace kavro::foundation

std::string CurrentLogFilePath() {
    CMyTime now;
    return LogPathFor(now);
}

void AddLogText(const std::string& text) {
    AppendLine(text);
}

void AddLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string message = kavro::engine::FormatTextV(format, args);
    va_end(args);
    AppendLine(message);
}
