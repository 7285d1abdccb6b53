#include "tests/support/temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace kavro::testsupport {

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    ::remove(path);
    return 0;
}

void RemoveTree(const std::string& path) {
    ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempBase() {
    const char* base = std::getenv("TMPDIR");
    return base != nullptr && *base != '\0' ? base : "/tmp";
}

// The process that made a folder named PREFIX-PID-XXXXXX; 0 when the name is not of that form.
pid_t OwnerOf(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() + 1 || name.compare(0, prefix.size(), prefix) != 0 ||
        name[prefix.size()] != '-') {
        return 0;
    }
    const size_t digits = prefix.size() + 1;
    const size_t dash = name.find('-', digits);
    if (dash == std::string::npos || dash == digits || name.size() != dash + 7 ||
        dash - digits > 9) {
        return 0;
    }
    for (size_t i = digits; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return 0;
        }
    }
    return static_cast<pid_t>(std::atol(name.c_str() + digits));
}

// The folders of this prefix left by processes that no longer run (a crash, a kill).
void RemoveStaleFolders(const std::string& base, const std::string& prefix) {
    DIR* dir = ::opendir(base.c_str());
    if (dir == nullptr) {
        return;
    }
    const uid_t me = ::geteuid();
    while (const struct dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const pid_t owner = OwnerOf(name, prefix);
        if (owner <= 0 || (::kill(owner, 0) == 0 || errno != ESRCH)) {
            continue;
        }
        const std::string path = base + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me) {
            RemoveTree(path);
        }
    }
    ::closedir(dir);
}

}  // namespace

CTempFolder::CTempFolder(const std::string& prefix) {
    const std::string base = TempBase();
    RemoveStaleFolders(base, prefix);
    std::string pattern = base + "/" + prefix + "-" + std::to_string(::getpid()) + "-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) {
        m_path = pattern;
    }
}

CTempFolder::~CTempFolder() {
    if (!m_path.empty()) {
        RemoveTree(m_path);
    }
}

std::string CTempFolder::Write(const std::string& name, const std::string& content,
                               int mode) const {
    const std::string path = m_path + "/" + name;
    WriteFile(path, content, mode);
    return path;
}

bool WriteFile(const std::string& path, const std::string& text, int mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::close(fd) == 0;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace kavro::testsupport
