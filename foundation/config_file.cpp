/*
 * Reads "key = value" settings into a map and reads single secrets from files of their own. Files
 * holding secrets must first pass CheckPrivateFile, which refuses those open to group or others.
 * Load and LoadSecrets both end in Parse, which adds to the values already held, so a file loaded
 * later overrides equal keys of an earlier one. Failures return false with a message, and error
 * may be null.
 */
#include "foundation/config_file.h"

#include "foundation/decimal.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

}  // namespace

bool ReadWholeFile(const std::string& path, std::string* text, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
        }
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    *text = ss.str();
    return true;
}

bool CheckPrivateFile(const std::string& path, std::string* error) {
    struct stat st {};
    // stat follows symbolic links, so the type and mode checked are those of the target.
    if (::stat(path.c_str(), &st) != 0) {
        if (error) {
            *error = "cannot read " + path + ": " + std::strerror(errno);
        }
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        if (error) {
            *error = path + " is not a regular file";
        }
        return false;
    }
    // Any permission bit for group or others is enough to refuse: 0640 leaves 040 and fails, while
    // 0600 leaves 0 and passes.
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
    if (!ReadWholeFile(path, &text, error)) {
        return false;
    }
    // Only one line end, as an editor adds it, is removed: "abc\r\n" gives "abc". Other blanks
    // stay, since they may belong to the secret, and a "\r" without a following "\n" stays too.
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
    // Collected apart and merged only after the last line has parsed, so a malformed file leaves
    // the settings as they were.
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counts blank and comment lines too, so the number in the message matches the file.
        ++number;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') {
            continue;
        }
        // The first "=" splits the line, so a value may contain more of them: "a = b=c" gives
        // "b=c". A "#" counts as a comment only at the start of a line; later it is part of the
        // value.
        const size_t eq = trimmed.find('=');
        if (eq == std::string::npos || Trim(trimmed.substr(0, eq)).empty()) {
            if (error) {
                *error = source + ":" + std::to_string(number) + ": expected 'key = value'";
            }
            return false;
        }
        // A key repeated within the file keeps its last value.
        values[Trim(trimmed.substr(0, eq))] = Trim(trimmed.substr(eq + 1));
    }
    for (auto& [k, v] : values) {
        m_values[k] = v;
    }
    return true;
}

bool CConfigFile::Load(const std::string& path, std::string* error) {
    std::string text;
    if (!ReadWholeFile(path, &text, error)) {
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
