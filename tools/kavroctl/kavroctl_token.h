// The session token of kavroctl's logout and work requests. It is a secret of the agent's
// session: it never stands on the command line (where every local user sees it in ps), it is
// read from a file private to its owner or from standard input, and login can save it into
// such a file.
#pragma once

#include <iosfwd>
#include <string>

namespace kavro::ctl {

// Reads the token: from standard input (in) when source is "-" (the first line), else from the
// file source, which must be private to its owner (one trailing line end dropped). False with
// a message when it cannot be read or is empty.
bool ReadToken(const std::string& source, std::istream& in, std::string* token, std::string* error);

// Writes token into path, readable by its owner only: under a temporary name in the same
// folder, flushed to disk, then renamed over path. False with a message.
bool SaveToken(const std::string& path, const std::string& token, std::string* error);

}  // namespace kavro::ctl
