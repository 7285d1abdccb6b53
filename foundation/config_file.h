// Configuration and secrets files.
//
// Format (both files): one "key = value" per line; blank lines and lines whose first
// non-blank character is '#' are ignored; blanks around key and value are removed; a value
// runs to the end of the line (it may contain '=' and '#'). A line without '=', a NUL byte and
// a key given a second time are errors that name the file and line number (a repeated key is
// almost always an edit that was meant to replace the first, and which of the two wins would
// otherwise be a guess).
//
// Every file is read through ReadRegularFile: only a regular file (a symbolic link to one is
// followed) of bounded size is read. A folder, a FIFO or a device such as /dev/zero is refused
// at once, before any byte is read, so that a wrong path can neither block the caller nor make
// it grow without bound. A configuration or secrets file may hold at most kMaxConfigFileBytes.
//
// A secrets file (protocol key, upload account, host-key fingerprint) is refused, as ssh does
// for private keys, when anyone but its owner may read or write it: it must be a regular file
// with no group or other permission bits (chmod 600).
#pragma once

#include <cstddef>
#include <map>
#include <string>

// The most a configuration file, a secrets file or a single-value secret file may hold.
inline constexpr size_t kMaxConfigFileBytes = 1024 * 1024;
// The most ReadWholeFile reads (scenario scripts, data files, private keys).
inline constexpr size_t kMaxWholeFileBytes = 64 * 1024 * 1024;

class CConfigFile {
  public:
    // Reads path; on failure returns false with a message naming the file (and line).
    bool Load(const std::string& path, std::string* error);
    // As Load, after checking that the file is private to its owner.
    bool LoadSecrets(const std::string& path, std::string* error);

    bool Has(const std::string& key) const { return m_values.count(key) != 0; }
    std::string Get(const std::string& key, const std::string& def = {}) const;
    // Parses a decimal value; def when the key is missing or not a whole number in range.
    int GetInt(const std::string& key, int def) const;
    const std::map<std::string, std::string>& Values() const { return m_values; }
    void Set(const std::string& key, const std::string& value) { m_values[key] = value; }

    // Parses the text of a configuration file (source names it in error messages). Nothing is
    // taken from a text that has an error.
    bool Parse(const std::string& text, const std::string& source, std::string* error);

  private:
    std::map<std::string, std::string> m_values;
};

// Checks that path is a regular file that only its owner can read or write.
bool CheckPrivateFile(const std::string& path, std::string* error);

// Reads a file holding one secret (a key or a password): the whole content less one trailing
// line end ("\n" or "\r\n"). The file must pass CheckPrivateFile and hold at most
// kMaxConfigFileBytes.
bool ReadSecretFile(const std::string& path, std::string* secret, std::string* error);

// Reads a whole regular file of at most maxBytes into text. Anything else (missing, a folder,
// a FIFO, a device, a larger file) is false with a message naming the file; a FIFO or a device
// is never opened for reading, so the call does not block.
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* text,
                     std::string* error);

// ReadRegularFile with kMaxWholeFileBytes.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error);
