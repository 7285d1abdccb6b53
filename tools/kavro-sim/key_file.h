// The protocol key of the simulator.
//
// A key file holds the 16 characters of the shared key; one trailing line end is ignored and
// the file must be private to its owner (mode 0600). The demo key file lives at
// ${KAVRO_HOME:-$HOME/.kavro}/demo/protocol.key and is created on first use with a fresh
// random key, so that no key is ever built into the program or the repository.
#pragma once

#include <string>

namespace kavro::sim {

// The default demo key path; false when neither KAVRO_HOME nor HOME is set.
bool DefaultKeyPath(std::string* path, std::string* error);

// Creates path (and its missing parent directories, mode 0700) holding a fresh random key of
// 16 printable ASCII characters, mode 0600, written under a temporary name, synced and then
// put in place whole. Refuses to replace an existing file.
bool CreateKeyFile(const std::string& path, std::string* error);

// Reads and checks a key file: private to its owner, exactly 16 printable ASCII characters.
// The error text never contains the key.
bool ReadKeyFile(const std::string& path, std::string* key, std::string* error);

// A key that differs from key in every character, for the "wrong key" fault.
std::string OtherKey(const std::string& key);

}  // namespace kavro::sim
