/*
 * Writes a download to a temporary sibling file and moves it into place at the end. The calls run
 * in the order Open, Write as often as needed, then Commit; the destructor calls Discard, which
 * does nothing more after a successful Commit. The descriptor and the created flag together record
 * what is left to clean up, and the failing steps go through Fail, which keeps the error for the
 * caller.
 */
#include "engine/http/part_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kavro::engine::http_detail {

PartFile::PartFile(std::string strFinalPath)
    : m_strFinalPath(std::move(strFinalPath)), m_strPartPath(m_strFinalPath + ".part") {}

PartFile::~PartFile() {
    Discard();
}

bool PartFile::Fail(const char* szStep, const std::string& strWhat) {
    // Saved first, since building the message may change errno.
    const int nErr = errno;
    // Only the first failure is kept, so a later one cannot hide the cause.
    if (m_nErrno == 0) {
        m_nErrno = nErr != 0 ? nErr : EIO;
        m_strError =
            std::string("cannot ") + szStep + " " + strWhat + ": " + std::strerror(m_nErrno);
    }
    return false;
}

bool PartFile::Open() {
    m_nFd =
        ::open(m_strPartPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_nFd < 0) {
        return Fail("create", m_strPartPath);
    }
    m_bCreated = true;
    return true;
}

bool PartFile::Write(const char* pData, size_t nSize) {
    if (m_nFd < 0) {
        errno = EBADF;
        return Fail("write", m_strPartPath);
    }
    while (nSize > 0) {
        const ssize_t n = ::write(m_nFd, pData, nSize);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail("write", m_strPartPath);
        }
        if (n == 0) {
            errno = EIO;
            return Fail("write", m_strPartPath);
        }
        // After a short write of 6 out of 10 bytes, the loop goes on with the remaining 4.
        pData += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}

bool PartFile::Commit() {
    if (m_nFd < 0) {
        errno = EBADF;
        return Fail("write", m_strPartPath);
    }
    // A full disk may only show at flush or close time.
    if (::fsync(m_nFd) != 0) {
        return Fail("flush", m_strPartPath);
    }
    // The descriptor is given up before close, so Discard cannot close the same number again if
    // close fails.
    const int nFd = std::exchange(m_nFd, -1);
    if (::close(nFd) != 0) {
        return Fail("close", m_strPartPath);
    }
    if (std::rename(m_strPartPath.c_str(), m_strFinalPath.c_str()) != 0) {
        return Fail("rename onto", m_strFinalPath);
    }
    // The part name is gone after the rename; Discard must not unlink it.
    m_bCreated = false;
    return true;
}

void PartFile::Discard() {
    if (m_nFd >= 0) {
        ::close(std::exchange(m_nFd, -1));
    }
    if (m_bCreated) {
        ::unlink(m_strPartPath.c_str());
        m_bCreated = false;
    }
}

}  // namespace kavro::engine::http_detail
