// Recursive listings of the console's working folders.
//
// The recording sweep lists the record-text and recording folders on every pass, the log
// maintenance lists the log folder; each keeps appending to a list it owns, so a path already in
// the list is never added twice. A walk cannot meet a path twice (links are not followed) except
// through a folder ending in ":" or "\\", which is joined without "/"; so the duplicate test (a
// hash set) is built only over what the list held before, and over the new paths only in that
// case: a walk into an empty list, the sweep's every pass, costs no hashing at all.
#pragma once

#include <string>
#include <vector>

// Appends the full path of every regular file and symbolic link under path (descending into
// every subdirectory; links are listed, never followed) that is not already in list. The path is
// joined to an entry name with "/" unless it already ends with "/", ":" or "\". Order is the
// order in which the folder listing returns the entries. A path longer than kMaxListedPath bytes
// is skipped with a log line instead of being cut (a cut path names some other file). Returns
// false, with the log line "Cannot open directory <path>", when path itself cannot be opened;
// an unreadable subdirectory is logged and skipped, and counted in *unreadable when given (the
// listing is then not whole: a caller that decides on what is missing must not).
bool GetFindFile(const std::string& path, std::vector<std::string>& list,
                 size_t* unreadable = nullptr);

// The same walk for the log folder itself: when the top folder cannot be opened the line goes to
// the engine's debug output instead of the application log, which may be that very folder.
bool GetFindFileOnlyLog(const std::string& path, std::vector<std::string>& list);

inline constexpr size_t kMaxListedPath = 4095;
