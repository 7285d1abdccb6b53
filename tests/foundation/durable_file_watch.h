// Watches the flush and rename calls of the durable file writers (foundation/durable_file.h)
// in the order they happen: each flush notes the file (device and inode) it flushed, each rename
// notes whether the file it moves had been flushed before, each folder flush which folder.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/durable_file.h"

namespace kavro::test {

class CDurableFileWatch {
  public:
    struct CRename {
        std::string from, to;
        bool bFlushedBefore = false;  // the file moved was flushed before the rename
        bool bFolderFlushed = false;  // the target folder was flushed after it
    };

    CDurableFileWatch() : m_Guard(kavro::foundation::DurableFileCalls(), Calls()) {}

    std::vector<CRename> Renames() const {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Renames;
    }
    // The renames whose target is path.
    std::vector<CRename> RenamesTo(const std::string& path) const {
        std::vector<CRename> out;
        for (const CRename& r : Renames()) {
            if (r.to == path) {
                out.push_back(r);
            }
        }
        return out;
    }

  private:
    using Id = std::pair<dev_t, ino_t>;

    kavro::foundation::CDurableFileCalls Calls() {
        kavro::foundation::CDurableFileCalls calls;
        calls.Fsync = [this](int fd) {
            struct stat st {};
            if (::fstat(fd, &st) == 0) {
                std::lock_guard<std::mutex> lock(m_Mutex);
                if (S_ISDIR(st.st_mode)) {
                    for (CRename& r : m_Renames) {
                        struct stat folder {};
                        const std::string dir = r.to.substr(0, r.to.rfind('/'));
                        if (::stat(dir.c_str(), &folder) == 0 && folder.st_dev == st.st_dev &&
                            folder.st_ino == st.st_ino) {
                            r.bFolderFlushed = true;
                        }
                    }
                } else {
                    m_Flushed.insert({st.st_dev, st.st_ino});
                }
            }
            return ::fsync(fd);
        };
        calls.Rename = [this](const char* from, const char* to) {
            struct stat st {};
            const bool known = ::lstat(from, &st) == 0;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Renames.push_back(
                    {from, to, known && m_Flushed.count({st.st_dev, st.st_ino}) > 0, false});
            }
            return std::rename(from, to);
        };
        return calls;
    }

    mutable std::mutex m_Mutex;
    std::set<Id> m_Flushed;          // guarded by m_Mutex
    std::vector<CRename> m_Renames;  // guarded by m_Mutex
    kavro::foundation::CSeamGuard<kavro::foundation::CDurableFileCalls> m_Guard;
};

}  // namespace kavro::test
