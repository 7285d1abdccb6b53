/*
 * Makes folders and files that only their owner can open. Folders are created from the top down,
 * one path prefix at a time, and the first failure ends the walk. A file gets its mode through the
 * open descriptor.
 */
#include "desktop/runner/private_paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kavro::desk {

namespace {

// One folder: created 0700, or already there as a folder.
bool MakeFolder(const std::string& dir, std::string* error) {
    if (::mkdir(dir.c_str(), 0700) == 0) {
        return true;
    }
    // Saved at once, because stat may overwrite errno.
    const int e = errno;
    struct stat st {};
    if (e == EEXIST && ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return true;
    }
    *error = "cannot create " + dir + ": " + std::strerror(e == EEXIST ? ENOTDIR : e);
    return false;
}

}  // namespace

// The search starts at 1 to pass over a leading slash: "/a//b/" makes "/a", then "/a//b", and the
// final slash leaves nothing more to create.
bool CreatePrivateDirectories(const std::string& dir, std::string* error) {
    if (dir.empty()) {
        *error = "no folder named";
        return false;
    }
    // Each prefix that ends before a "/" (a run of them counts once), then the whole path.
    for (size_t at = dir.find('/', 1); at != std::string::npos; at = dir.find('/', at + 1)) {
        if (dir[at - 1] == '/') {
            continue;
        }
        if (!MakeFolder(dir.substr(0, at), error)) {
            return false;
        }
    }
    return dir.back() == '/' || MakeFolder(dir, error);
}

bool PreparePrivateFile(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // The mode given to open counts only for a new file; this call also tightens an existing one.
    const bool ok = ::fchmod(fd, 0600) == 0;
    const int e = errno;
    ::close(fd);
    if (!ok) {
        *error = "cannot make " + path + " private: " + std::strerror(e);
    }
    return ok;
}

}  // namespace kavro::desk
