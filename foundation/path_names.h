// The parts of a file path the console takes apart: its last component and its folder.
//
// Paths are the host's and the console's own ("/data/…/name.txt"); nothing here touches the
// file system.
#pragma once

#include <string>

namespace kavro::foundation {

// What follows the last "/" (the whole path when it holds none).
std::string FileNameOf(const std::string& path);

// What precedes the last "/": "." when the path holds none, "/" for a file of the root.
std::string FolderOf(const std::string& path);

}  // namespace kavro::foundation
