#include "foundation/log_maintenance.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <unordered_set>

#include "foundation/app_log.h"
#include "foundation/file_listing.h"
#include "foundation/host_config.h"
#include "foundation/path_names.h"
#include "foundation/session_globals.h"

std::vector<std::string> g_vtLogTxtFiles;
std::mutex g_LogListMutex;

namespace {

// Deletes the files of folder that keep(path) refuses; returns how many went.
template <typename Keep>
int DeleteUnder(const std::string& folder, Keep keep) {
    // An empty name, as when the host has not sent the key yet, deletes nothing. The listing below
    // is finished before the first removal, so the folder is not changed while it is being read.
    if (folder.empty())
        return 0;
    std::vector<std::string> files;
    GetFindFile(folder, files);
    int deleted = 0;
    for (const std::string& path : files) {
        if (keep(path))
            continue;
        if (std::remove(path.c_str()) == 0)
            ++deleted;
    }
    return deleted;
}

// write may take fewer bytes than asked, so the loop goes on from where it stopped: if 4096 of
// 65536 bytes went out, the next call offers the remaining 61440. A call interrupted by a signal
// is repeated.
bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Copies source onto dest through dest + ".part"; false (and no file left) when anything fails.
bool CopyFile(const std::string& source, const std::string& dest) {
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const std::string part = dest + ".part";
    const int out = open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = true;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        if (!WriteAll(out, buffer, static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    close(in);
    // fsync and close stand before "&& ok" so that they run even after a failed copy; otherwise
    // the descriptor would leak. The rename comes last, once the data is flushed, so an existing
    // dest stays untouched until a full copy is ready.
    ok = fsync(out) == 0 && ok;
    ok = close(out) == 0 && ok;
    ok = ok && std::rename(part.c_str(), dest.c_str()) == 0;
    if (!ok)
        std::remove(part.c_str());
    return ok;
}

}  // namespace

LogFolders CurrentLogFolders() {
    return {g_strAutoRecordTxtDir.Get(), g_strLogDir.Get(), g_strM4aDir.Get(),
            g_strErrTxtDir.Get()};
}

bool IsErrorLogPath(const std::string& folder, const std::string& path) {
    // For folder "/a/error/" the search starts at position 9, so "/a/error/x.txt" is no error log
    // and "/a/error/x.err" is one. A path that does not begin with folder is searched from its
    // start.
    const size_t start = path.compare(0, folder.size(), folder) == 0 ? folder.size() : 0;
    return path.find("err", start) != std::string::npos;
}

int DeleteAllLogs(const LogFolders& folders) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    const auto none = [](const std::string&) { return false; };
    int deleted = DeleteUnder(folders.strRecordTxtDir, none);
    deleted += DeleteUnder(folders.strLogDir, none);
    deleted += DeleteUnder(folders.strM4aDir, [&](const std::string& path) {
        return IsErrorLogPath(folders.strM4aDir, path);
    });
    return deleted;
}

int DeleteErrorLogs(const LogFolders& folders) {
    std::lock_guard<std::mutex> lock(g_Mutex);
    int deleted = DeleteUnder(folders.strErrTxtDir, [](const std::string&) { return false; });
    deleted += DeleteUnder(folders.strM4aDir, [&](const std::string& path) {
        return !IsErrorLogPath(folders.strM4aDir, path);
    });
    return deleted;
}

LogCopyResult CopyLogs(const std::string& logDir, const std::string& destDir) {
    // What the folder holds now is copied; the shared list keeps gathering (once per path) for
    // the log upload, but a path listed earlier and deleted since is no log to copy.
    std::vector<std::string> listed;
    if (!logDir.empty())
        GetFindFileOnlyLog(logDir, listed);
    {
        std::lock_guard<std::mutex> lock(g_LogListMutex);
        std::vector<std::string> merged = g_vtLogTxtFiles;
        merged.insert(merged.end(), listed.begin(), listed.end());
        g_vtLogTxtFiles.clear();
        std::unordered_set<std::string> seen;
        for (std::string& path : merged)
            if (seen.insert(path).second)
                g_vtLogTxtFiles.push_back(std::move(path));
    }
    LogCopyResult result;
    result.nListed = static_cast<int>(listed.size());
    for (const std::string& path : listed) {
        const std::string dest = destDir + "/" + kavro::foundation::FileNameOf(path);
        if (dest == path)
            continue;
        std::lock_guard<std::mutex> lock(g_LogMutex);
        if (CopyFile(path, dest))
            ++result.nCopied;
    }
    return result;
}
