// Files of the simulator that hold what its clients sent (journal, log) or its key: created
// mode 0600, in folders created mode 0700, so that no other local user reads them.
#pragma once

#include <string>

namespace kavro::sim {

// Creates dir and its missing parents with mode 0700; existing folders are left as they are.
bool MakePrivateDirs(const std::string& dir, std::string* error);

// Opens path for appending (created 0600 with its missing folders; an existing file of ours
// that others could read is narrowed to 0600). Returns the descriptor, or -1 with a message.
int OpenPrivateAppend(const std::string& path, std::string* error);

// Writes content to path as a new file, mode 0600: under a temporary name in the same folder,
// synced, then linked to path, so that a reader never sees a partly written file. Refuses to
// replace an existing file (*existed is then true and nothing is written).
bool WriteNewPrivateFile(const std::string& path, const std::string& content, bool* existed,
                         std::string* error);

}  // namespace kavro::sim
