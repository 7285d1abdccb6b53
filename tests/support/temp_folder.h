// The files of a test: a private temporary folder, and whole files written and read.
#pragma once

#include <string>

namespace kavro::testsupport {

// A private folder under $TMPDIR (or /tmp) named PREFIX-PID-XXXXXX after the process that made
// it, removed with everything in it when the object is destroyed. The folders of the same prefix
// whose process no longer runs (a test that crashed or was killed) are removed when the next one
// is made. Path() is empty when the folder could not be made.
class CTempFolder {
  public:
    explicit CTempFolder(const std::string& prefix = "kavro-test");
    ~CTempFolder();
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    // Writes name in the folder with the given mode; returns its path.
    std::string Write(const std::string& name, const std::string& content, int mode = 0600) const;

  private:
    std::string m_path;
};

// Writes text to path with the given mode; false on failure.
bool WriteFile(const std::string& path, const std::string& text, int mode = 0644);
// The whole file, empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace kavro::testsupport
