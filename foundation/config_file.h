// Configuration and secrets files.
//
// Format (both files): one "key = value" per line; blank lines and lines whose first
// non-blank character is '#' are ignored; blanks around key and value are removed; a value
// runs to the end of the line (it may contain '=' and '#'). A line without '=' is an error
// that names the file and line number. A later line with the same key replaces an earlier one.
//
// A secrets file (protocol key, upload account, host-key fingerprint) is refused, as ssh does
// for private keys, when anyone but its owner may read or write it: it must be a regular file
// with no group or other permission bits (chmod 600).
#pragma once

#include <map>
#include <string>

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

    // Parses the text of a configuration file (source names it in error messages).
    bool Parse(const std::string& text, const std::string& source, std::string* error);

  private:
    std::map<std::string, std::string> m_values;
};

// Checks that path is a regular file that only its owner can read or write.
bool CheckPrivateFile(const std::string& path, std::string* error);

// Reads a file holding one secret (a key or a password): the whole content less one trailing
// line end ("\n" or "\r\n"). The file must pass CheckPrivateFile.
bool ReadSecretFile(const std::string& path, std::string* secret, std::string* error);

// Reads a whole file into text.
bool ReadWholeFile(const std::string& path, std::string* text, std::string* error);
