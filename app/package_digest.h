// SHA-256 of a downloaded package and the digest text a server publishes beside it.
#pragma once

#include <string>

namespace kavro::app {

// Lowercase hexadecimal SHA-256 of the file at path; empty when it cannot be read.
std::string FileSha256(const std::string& path);

// The digest of a ".sha256" text ("<64 hex digits>" optionally followed by blanks and a file
// name, as sha256sum writes it), lowercase; empty when the text does not start with one.
std::string ParseSha256Text(const std::string& text);

}  // namespace kavro::app
