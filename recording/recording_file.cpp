#include "recording/recording_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kavro::recording {

namespace {

// The resolved form of path (every link followed), empty with *error = errno when there is none.
std::string Resolved(const std::string& path, int* error) {
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) {
        *error = errno;
        return {};
    }
    return real.get();
}

class CDescriptor {
  public:
    explicit CDescriptor(int fd) : m_nFd(fd) {}
    ~CDescriptor() {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_nFd; }
    void Reset(int fd) {
        if (m_nFd >= 0) {
            ::close(m_nFd);
        }
        m_nFd = fd;
    }
    int Release() {
        const int fd = m_nFd;
        m_nFd = -1;
        return fd;
    }

  private:
    int m_nFd;
};

bool Refuse(std::string* why, const std::string& text) {
    if (why != nullptr) {
        *why = text;
    }
    return false;
}

}  // namespace

COpenedRecording::~COpenedRecording() {
    if (m_nFd >= 0) {
        ::close(m_nFd);
    }
}

bool OpenRecording(const std::string& path, const std::string& folder, COpenedRecording* out,
                   std::string* why) {
    int error = 0;
    const std::string base = Resolved(folder, &error);
    if (base.empty()) {
        return Refuse(
            why, "the recording folder cannot be resolved: " + std::string(std::strerror(error)));
    }
    const std::string real = Resolved(path, &error);
    if (real.empty()) {
        return Refuse(why, "it leads nowhere: " + std::string(std::strerror(error)));
    }
    const std::string prefix = base == "/" ? base : base + "/";
    if (real.size() <= prefix.size() || real.compare(0, prefix.size(), prefix) != 0) {
        return Refuse(why, "it leads outside the recording folder, to " + real);
    }
    // Component by component below the folder, refusing links: the resolution above stays what
    // is opened even if a folder is swapped for a link meanwhile.
    CDescriptor dir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) {
        return Refuse(
            why, "the recording folder cannot be opened: " + std::string(std::strerror(errno)));
    }
    size_t from = prefix.size();
    for (size_t slash; (slash = real.find('/', from)) != std::string::npos; from = slash + 1) {
        const std::string part = real.substr(from, slash - from);
        const int next =
            ::openat(dir.Get(), part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            return Refuse(why,
                          "it changed while it was opened: " + std::string(std::strerror(errno)));
        }
        dir.Reset(next);
    }
    CDescriptor file(::openat(dir.Get(), real.c_str() + from,
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.Get() < 0) {
        return Refuse(why, "it cannot be opened: " + std::string(std::strerror(errno)));
    }
    struct stat st {};
    if (::fstat(file.Get(), &st) != 0) {
        return Refuse(why, "it cannot be read: " + std::string(std::strerror(errno)));
    }
    if (!S_ISREG(st.st_mode)) {
        return Refuse(why, "it is not a regular file");
    }
    // Opened without blocking only so that a FIFO could not hold the sweep; reads block again.
    const int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags >= 0) {
        ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    }
    if (out->m_nFd >= 0) {
        ::close(out->m_nFd);
    }
    out->m_nFd = file.Release();
    out->m_nSize = static_cast<int64_t>(st.st_size);
    return true;
}

}  // namespace kavro::recording
