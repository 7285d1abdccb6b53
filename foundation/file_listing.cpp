#include "foundation/file_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>
#include <unordered_set>

#include "engine/debug_log.h"
#include "foundation/app_log.h"

namespace {

enum class LogTo { App, Debug };

void Report(LogTo where, const char* what, const std::string& path) {
    if (where == LogTo::App)
        AddLog("%s %s", what, path.c_str());
    else
        kavro::engine::DebugLog("%s %s", what, path.c_str());
}

// A folder ending in ":" or "\\" is joined to a name without "/": "d/e:" + "f" gives "d/e:f",
// which a file named "e:f" in "d" gives too. Only then can one walk meet a path twice.
bool JoinsWithoutSlash(const std::string& dir) {
    return !dir.empty() && (dir.back() == ':' || dir.back() == '\\');
}

std::string Join(const std::string& dir, const char* name) {
    if (!dir.empty() && (dir.back() == '/' || JoinsWithoutSlash(dir)))
        return dir + name;
    std::string full;
    full.reserve(dir.size() + 1 + std::char_traits<char>::length(name));
    full += dir;
    full += '/';
    full += name;
    return full;
}

enum class Kind { File, Directory, Other };

// The type in the directory entry saves a system call per file; DT_UNKNOWN, which some file
// systems return, falls through to lstat. It must be lstat and not stat: a link to a directory
// then counts as a file and is not entered, so a link pointing back up the tree cannot make the
// walk endless.
Kind KindOf(const std::string& full, const dirent* entry) {
#if defined(_DIRENT_HAVE_D_TYPE) || defined(DT_UNKNOWN)
    switch (entry->d_type) {
        case DT_REG:
        case DT_LNK:
            return Kind::File;
        case DT_DIR:
            return Kind::Directory;
        case DT_UNKNOWN:
            break;
        default:
            return Kind::Other;
    }
#endif
    struct stat st {};
    if (lstat(full.c_str(), &st) != 0)
        return Kind::Other;
    if (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return Kind::File;
    if (S_ISDIR(st.st_mode))
        return Kind::Directory;
    return Kind::Other;
}

// The walk appends every path it finds; duplicates are removed afterwards (RemoveDuplicates),
// against what the list held before and, only where a join without "/" could repeat a path,
// among the new paths themselves. A walk into an empty list builds no set at all.
class CWalk {
  public:
    explicit CWalk(std::vector<std::string>& list) : m_list(list), m_nBefore(list.size()) {}

    size_t Unreadable() const { return m_nUnreadable; }

    void RemoveDuplicates() {
        if (m_nBefore == 0 && !m_bAmbiguous)
            return;
        std::unordered_set<std::string> seen(m_list.begin(),
                                             m_list.begin() + static_cast<long>(m_nBefore));
        size_t kept = m_nBefore;
        for (size_t i = m_nBefore; i < m_list.size(); ++i) {
            const bool fresh =
                m_bAmbiguous ? seen.insert(m_list[i]).second : seen.count(m_list[i]) == 0;
            if (fresh) {
                if (kept != i)
                    m_list[kept] = std::move(m_list[i]);
                ++kept;
            }
        }
        m_list.resize(kept);
    }

    // Subdirectories always report to the application log; only the top folder may differ.
    bool Walk(const std::string& dir, LogTo openFailure) {
        DIR* handle = opendir(dir.c_str());
        if (handle == nullptr) {
            Report(openFailure, "Cannot open directory", dir);
            ++m_nUnreadable;
            return false;
        }
        m_bAmbiguous = m_bAmbiguous || JoinsWithoutSlash(dir);
        while (const dirent* entry = readdir(handle)) {
            const std::string_view name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            std::string full = Join(dir, entry->d_name);
            if (full.size() > kMaxListedPath) {
                Report(LogTo::App, "Path too long, skipped:", full.substr(0, 256) + "...");
                continue;
            }
            switch (KindOf(full, entry)) {
                case Kind::File:
                    m_list.push_back(std::move(full));
                    break;
                case Kind::Directory:
                    Walk(full, LogTo::App);
                    break;
                case Kind::Other:
                    break;
            }
        }
        closedir(handle);
        return true;
    }

  private:
    std::vector<std::string>& m_list;
    const size_t m_nBefore;     // paths the list held before the walk
    bool m_bAmbiguous = false;  // a folder was joined without "/"
    size_t m_nUnreadable = 0;
};

}  // namespace

bool GetFindFile(const std::string& path, std::vector<std::string>& list, size_t* unreadable) {
    if (path.size() > kMaxListedPath) {
        AddLog("Cannot open directory %s", path.c_str());
        return false;
    }
    CWalk walk(list);
    const bool opened = walk.Walk(path, LogTo::App);
    walk.RemoveDuplicates();
    if (unreadable != nullptr) {
        *unreadable = walk.Unreadable() - (opened ? 0 : 1);
    }
    return opened;
}

bool GetFindFileOnlyLog(const std::string& path, std::vector<std::string>& list) {
    if (path.size() > kMaxListedPath) {
        kavro::engine::DebugLog("Cannot open directory %s", path.c_str());
        return false;
    }
    CWalk walk(list);
    const bool opened = walk.Walk(path, LogTo::Debug);
    walk.RemoveDuplicates();
    return opened;
}
