#include "foundation/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "foundation/path_names.h"

namespace kavro::foundation {

namespace {

CDurableFileCalls SystemCalls() {
    CDurableFileCalls calls;
    calls.Fsync = [](int fd) { return ::fsync(fd); };
    calls.Rename = [](const char* from, const char* to) { return std::rename(from, to); };
    return calls;
}

}  // namespace

CSeam<CDurableFileCalls>& DurableFileCalls() {
    static CSeam<CDurableFileCalls> seam(&SystemCalls);
    return seam;
}

int SyncFile(int fd) {
    const auto calls = DurableFileCalls().Get();
    return calls->Fsync ? calls->Fsync(fd) : ::fsync(fd);
}

int RenameFile(const std::string& from, const std::string& to) {
    const auto calls = DurableFileCalls().Get();
    return calls->Rename ? calls->Rename(from.c_str(), to.c_str())
                         : std::rename(from.c_str(), to.c_str());
}

void SyncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        SyncFile(fd);
        ::close(fd);
    }
}

bool WriteAllTo(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool FinishDurableFile(int fd, const std::string& temp, const std::string& path,
                       const std::string& text, int* error,
                       const std::function<void()>& beforeRename) {
    bool ok = WriteAllTo(fd, text) && SyncFile(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && beforeRename) {
        beforeRename();
    }
    if (ok && RenameFile(temp, path) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        if (error != nullptr) {
            *error = failure;
        }
        return false;
    }
    SyncFolder(FolderOf(path));
    if (error != nullptr) {
        *error = 0;
    }
    return true;
}

}  // namespace kavro::foundation
