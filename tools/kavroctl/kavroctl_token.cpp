/*
 * Moves the session token between the commands and a file or standard input. ReadToken checks what
 * it read and sets the caller's token only on success; SaveToken fills a temporary file beside the
 * target and renames it over, so a reader finds either the old file or the whole new one.
 */
#include "tools/kavroctl/kavroctl_token.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <istream>
#include <vector>

#include "foundation/config_file.h"

namespace kavro::ctl {

bool ReadToken(const std::string& source, std::istream& in, std::string* token,
               std::string* error) {
    std::string text;
    if (source == "-") {
        if (!std::getline(in, text)) {
            *error = "no token on standard input (--token-file -)";
            return false;
        }
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    } else if (!ReadSecretFile(source, &text, error)) {
        *error = "--token-file: " + *error;
        return false;
    }
    if (text.empty()) {
        *error = "--token-file " + source + ": the token is empty";
        return false;
    }
    // getline leaves no line feed in text, so that part of the test catches files of several
    // lines.
    if (text.find_first_of("&\n\r") != std::string::npos) {
        *error = "--token-file " + source + ": a token is one line without '&'";
        return false;
    }
    *token = std::move(text);
    return true;
}

bool SaveToken(const std::string& path, const std::string& token, std::string* error) {
    std::string temp = path + ".XXXXXX";
    // mkstemp writes the chosen name over the six X, so it needs a writable buffer with a closing
    // NUL.
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    // mkstemp creates the file with mode 0600.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) {
        *error = "--save-token: cannot create a file next to " + path + ": " + std::strerror(errno);
        return false;
    }
    temp = name.data();
    const std::string text = token + "\n";
    size_t done = 0;
    bool ok = true;
    // write may take fewer bytes than asked, so the loop goes on from done.
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    // Kept because close can change errno; if ok is still true below, it was rename that failed.
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
        *error =
            "--save-token: cannot write " + path + ": " + std::strerror(ok ? errno : savedErrno);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace kavro::ctl
