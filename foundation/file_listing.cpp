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

std::string Join(const std::string& dir, const char* name) {
    if (!dir.empty()) {
        const char last = dir.back();
        if (last == '/' || last == ':' || last == '\\')
            return dir + name;
    }
    return dir + "/" + name;
}

enum class Kind { File, Directory, Other };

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

class CWalk {
  public:
    explicit CWalk(std::vector<std::string>& list)
        : m_list(list), m_seen(list.begin(), list.end()) {}

    size_t Unreadable() const { return m_nUnreadable; }

    // Subdirectories always report to the application log; only the top folder may differ.
    bool Walk(const std::string& dir, LogTo openFailure) {
        DIR* handle = opendir(dir.c_str());
        if (handle == nullptr) {
            Report(openFailure, "Cannot open directory", dir);
            ++m_nUnreadable;
            return false;
        }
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
                    if (m_seen.insert(full).second)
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
    std::unordered_set<std::string> m_seen;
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
    return CWalk(list).Walk(path, LogTo::Debug);
}
