#include "foundation/app_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "engine/debug_log.h"
#include "foundation/host_config.h"
#include "foundation/my_time.h"

std::mutex g_LogMutex;

namespace {

std::string LogPathFor(CMyTime& now) {
    return g_strLogDir.Get() + "/" + now.GetDateSeqYMD() + "_" + g_strPhoneNumber.Get() + ".log";
}

// The day's file is created for the owner alone (0600, whatever the umask): its lines carry
// customer numbers and names.
FILE* OpenForAppend(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return nullptr;
    }
    FILE* file = ::fdopen(fd, "a");
    if (!file) {
        ::close(fd);
    }
    return file;
}

void AppendLine(const std::string& message) {
    CMyTime now;  // one value for both the file date and the line's stamp
    const std::string path = LogPathFor(now);
    const std::string stamp = now.GetTimeFmtHMSH();
    std::lock_guard<std::mutex> lock(g_LogMutex);
    // Until the host has delivered the log directory the path would point at the file-system
    // root; the line is dropped exactly as if that open had failed, instead of writing there
    // when the process happens to be allowed to.
    FILE* file = g_strLogDir.Empty() ? nullptr : OpenForAppend(path);
    if (!file) {
        kavro::engine::DebugLog("(%s) is null", path.c_str());
        return;
    }
    std::fprintf(file, "%s %s\n", stamp.c_str(), message.c_str());
    std::fclose(file);
}

}  // namespace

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
