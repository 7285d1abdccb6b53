// Folders and files the runner makes for the agent's data (the data folder, screenshots of the
// console, which show customer names and numbers): for the owner alone, whatever the umask.
#pragma once

#include <string>

namespace kavro::desk {

// Creates dir and every missing folder above it, each 0700; folders that exist keep their
// mode. False with *error when a part cannot be created or is not a folder.
bool CreatePrivateDirectories(const std::string& dir, std::string* error);

// Makes path a 0600 file before a writer that opens it with the default mode (fopen) fills it:
// a missing file is created empty, an existing one is set to 0600 (it is about to be
// overwritten). False with *error when it cannot.
bool PreparePrivateFile(const std::string& path, std::string* error);

}  // namespace kavro::desk
