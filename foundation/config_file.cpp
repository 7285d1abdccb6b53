#include "foundation/config_file.h"

#include "foundation/decimal.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

std::string Trim(const std::string& s) {
    // "\r" is included so that files with CRLF line ends parse alike; getline has already taken
    // the "\n".
    const char* ws = " \t\r";
    const size_t b = s.find_first_not_of(ws);
    // A blank string has to leave here, as substr would throw on npos.
    if (b == std::string::npos) {
        return {};
    }
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// What a file that is not a regular one is, for the message.
const char* FileKind(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a plain file";
}

void SetError(std::string* error, const std::string& text) {
    if (error) {
        *error = text;
    }
}

}  // namespace

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* text,
                     std::string* error) {
    // Looked at before it is opened: opening a FIFO for reading blocks until a writer comes,
    // and a device is not ours to open.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        SetError(error, "cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, path + " is not a regular file (" + FileKind(st.st_mode) + ")");
        return false;
    }
    const std::string tooLarge =
        path + " is larger than " + std::to_string(maxBytes) + " bytes: not read";
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) {
        SetError(error, tooLarge);
        return false;
    }
    // O_NONBLOCK: should the path have been replaced by a FIFO since, the open does not wait.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        SetError(error, "cannot read " + path + ": " + std::strerror(errno));
        return false;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        SetError(error, path + " is not a regular file (" + FileKind(opened.st_mode) + ")");
        return false;
    }
    std::string data;
    data.reserve(static_cast<size_t>(opened.st_size));
    char buffer[64 * 1024];
    // The file may grow while it is read: at most one byte beyond the bound is asked for.
    while (data.size() <= maxBytes) {
        const size_t want = std::min(sizeof buffer, maxBytes + 1 - data.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            SetError(error, "cannot read " + path + ": " + std::strerror(err));
            return false;
        }
        if (n == 0) {
            break;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (data.size() > maxBytes) {
        SetError(error, tooLarge);
        return false;
    }
    *text = std::move(data);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
    return ReadRegularFile(path, kMaxWholeFileBytes, text, error);
}

bool CheckPrivateFile(const std::string& path, std::string* error) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (error) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
        }
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetError(error, path + " is not a regular file (" + FileKind(st.st_mode) + ")");
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
        if (error) {
            *error = "permissions " + std::string(mode) + " for '" + path +
                     "' are too open: it holds secrets and must not be accessible by others; "
                     "run: chmod 600 '" +
                     path + "'";
        }
        return false;
    }
    return true;
}

bool ReadSecretFile(const std::string& path, std::string* secret, std::string* error) {
    if (!CheckPrivateFile(path, error)) {
        return false;
    }
    std::string text;
    if (!ReadRegularFile(path, kMaxConfigFileBytes, &text, error)) {
        return false;
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
    }
    *secret = std::move(text);
    return true;
}

bool CConfigFile::Parse(const std::string& text, const std::string& source, std::string* error) {
    std::map<std::string, std::string> values;
    std::map<std::string, int> firstLine;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    const auto fail = [&](const std::string& what) {
        SetError(error, source + ":" + std::to_string(number) + ": " + what);
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (line.find('\0') != std::string::npos) {
            return fail("NUL byte (a configuration file is text)");
        }
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        const size_t eq = trimmed.find('=');
        if (eq == std::string::npos || Trim(trimmed.substr(0, eq)).empty()) {
            return fail("expected 'key = value'");
        }
        const std::string key = Trim(trimmed.substr(0, eq));
        const auto [first, isNew] = firstLine.emplace(key, number);
        if (!isNew) {
            return fail("key '" + key + "' given twice (first on line " +
                        std::to_string(first->second) + ")");
        }
        values[key] = Trim(trimmed.substr(eq + 1));
    }
    for (auto& [k, v] : values) {
        m_values[k] = v;
    }
    return true;
}

bool CConfigFile::Load(const std::string& path, std::string* error) {
    std::string text;
    if (!ReadRegularFile(path, kMaxConfigFileBytes, &text, error)) {
        return false;
    }
    return Parse(text, path, error);
}

bool CConfigFile::LoadSecrets(const std::string& path, std::string* error) {
    if (!CheckPrivateFile(path, error)) {
        return false;
    }
    return Load(path, error);
}

std::string CConfigFile::Get(const std::string& key, const std::string& def) const {
    auto it = m_values.find(key);
    // A key present with nothing after "=" gives the empty string, not def; GetInt treats that
    // case as missing.
    return it == m_values.end() ? def : it->second;
}

int CConfigFile::GetInt(const std::string& key, int def) const {
    auto it = m_values.find(key);
    if (it == m_values.end() || it->second.empty()) {
        return def;
    }
    // A value that ParseInt32 rejects gives def without any report.
    return kavro::foundation::ParseInt32(it->second).value_or(def);
}
