// The recordings an agent asked to erase by date.
#pragma once

#include <string>
#include <vector>

// Date part (YYYYMMDD) of a recording name, or empty when it has none. The name is split at
// every "_" after trailing blanks and line ends are removed: four parts give part 3, three parts
// part 2, more parts the first 8 characters of part 3; fewer than three parts have no date.
// A six-character date part (YYMMDD) gets "20" in front.
std::string RecordingNameDate(const std::string& name);

// Fills list (emptied first) with the names of the entries directly inside dir (no
// subdirectories, no names beginning with ".") that contain ".m4a" and whose date part lies
// from..to (8-digit texts, compared as text, both ends included), newest modification time
// first (names break ties, so the order is stable). The names are kept as read, without the
// folder. Returns the count; an unreadable folder or a bad date gives 0.
int GetRemoveFile(const std::string& dir, const std::string& from, const std::string& to,
                  std::vector<std::string>& list);
