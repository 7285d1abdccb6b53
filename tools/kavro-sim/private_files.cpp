/*
 * Creates folders and files with owner-only permissions and reports failures as text in *error.
 * Both file functions first make sure the folder of their path exists. Appending then opens the
 * file in place, while a new file is built under a temporary name and appears at its path only
 * once complete.
 */
#include "tools/kavro-sim/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kavro::sim {

namespace {

// "a.log" gives an empty text, meaning the current directory; "/a" gives "/", and "/a/b" gives
// "/a".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return {};
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a new directory entry durable across a crash. Best effort: the caller is not told of a
// failure.
void SyncFolder(const std::string& dir) {
    const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool MakePrivateDirs(const std::string& dir, std::string* error) {
    if (dir.empty() || dir == "/") {
        return true;
    }
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) {
            *error = dir + " exists and is not a directory";
            return false;
        }
        return true;
    }
    // Recurses up to the nearest existing ancestor, then creates on the way back: with only "a"
    // present, "a/b/c" makes "a/b" first.
    if (!MakePrivateDirs(FolderOf(dir), error)) {
        return false;
    }
    // EEXIST is accepted because another process may create the folder between the stat and this
    // call.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        *error = "cannot create directory " + dir + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

int OpenPrivateAppend(const std::string& path, std::string* error) {
    if (!MakePrivateDirs(FolderOf(path), error)) {
        return -1;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat st {};
    // The mode given to open applies only to a file it creates, so an older one is checked here
    // through its descriptor: 0644 & 077 = 044 is narrowed. Devices and files of other users are
    // left alone.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 077) != 0) {
        ::fchmod(fd, 0600);  // it holds what clients sent: no one else reads it
    }
    return fd;
}

bool WriteNewPrivateFile(const std::string& path, const std::string& content, bool* existed,
                         std::string* error) {
    *existed = false;
    const std::string dir = FolderOf(path);
    if (!MakePrivateDirs(dir, error)) {
        return false;
    }
    std::string temp = path + ".tmp-XXXXXX";
    // mkstemp replaces the X's in temp itself, so the later link and unlink use the real name.
    const int fd = ::mkstemp(temp.data());  // mode 0600
    if (fd < 0) {
        *error = "cannot create " + temp + ": " + std::strerror(errno);
        return false;
    }
    ::fchmod(fd, 0600);
    size_t done = 0;
    // A write may take only part of the data, so each pass resumes at done. An error or a zero
    // leaves done short, and the temporary file is then discarded.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    const bool written = done == content.size() && ::fsync(fd) == 0;
    // Saved because close and unlink may overwrite errno before the message is built.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(temp.c_str());
        *error = "cannot write " + temp + ": " + std::strerror(writeErrno);
        return false;
    }
    // link, unlike rename, never replaces: of two processes creating the file at once, one
    // wins and the other finds the winner's file.
    const int linked = ::link(temp.c_str(), path.c_str());
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        *existed = linkErrno == EEXIST;
        *error = "cannot create " + path + ": " + std::strerror(linkErrno);
        return false;
    }
    SyncFolder(dir);
    return true;
}

}  // namespace kavro::sim
