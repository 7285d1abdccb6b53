/*
 * Picks recordings by the date in their names and returns those names; it deletes nothing itself.
 * GetRemoveFile checks the range, filters the folder's entries through RecordingNameDate, then
 * sorts what is left by modification time.
 */
#include "foundation/remove_file_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <utility>

#include "foundation/my_format.h"

namespace {

bool IsEightDigits(const std::string& text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(),
                                           [](unsigned char c) { return std::isdigit(c) != 0; });
}

struct Entry {
    std::string name;
    timespec modified{};
};

// Comparing the name last gives std::sort a definite order even for equal times.
bool NewerFirst(const Entry& a, const Entry& b) {
    if (a.modified.tv_sec != b.modified.tv_sec)
        return a.modified.tv_sec > b.modified.tv_sec;
    if (a.modified.tv_nsec != b.modified.tv_nsec)
        return a.modified.tv_nsec > b.modified.tv_nsec;
    return a.name < b.name;
}

}  // namespace

std::string RecordingNameDate(const std::string& name) {
    std::string trimmed = name;
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t' ||
                                trimmed.back() == '\r' || trimmed.back() == '\n'))
        trimmed.pop_back();
    std::vector<std::string> parts;
    CMyFormat::Explode(parts, "_", trimmed, false);
    std::string date;
    // "a_b_240305_c.m4a" has four parts, so the third is taken, and its six characters become
    // "20240305" below.
    if (parts.size() == 4)
        date = parts[2];
    else if (parts.size() == 3)
        date = parts[1];
    else if (parts.size() > 4)
        date = parts[2].substr(0, 8);
    if (date.size() == 6)
        date = "20" + date;
    return date;
}

int GetRemoveFile(const std::string& dir, const std::string& from, const std::string& to,
                  std::vector<std::string>& list) {
    list.clear();
    // With eight digits on both sides, comparing as text gives the same order as comparing the
    // dates.
    if (!IsEightDigits(from) || !IsEightDigits(to))
        return 0;
    DIR* handle = opendir(dir.c_str());
    if (handle == nullptr)
        return 0;
    std::vector<Entry> kept;
    while (const dirent* entry = readdir(handle)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.')
            continue;
        if (name.find(".m4a") == std::string::npos)
            continue;
        const std::string date = RecordingNameDate(name);
        if (date.empty() || date < from || date > to)
            continue;
        struct stat st {};
        // Looks the name up relative to the open folder and does not follow links, so a link is
        // judged by its own type and time. An entry that has vanished since it was listed is
        // skipped.
        if (fstatat(dirfd(handle), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode))
            continue;
        kept.push_back({name, st.st_mtim});
    }
    closedir(handle);
    std::sort(kept.begin(), kept.end(), NewerFirst);
    list.reserve(kept.size());
    for (auto& e : kept)
        list.push_back(std::move(e.name));
    return static_cast<int>(list.size());
}
