// The file a download is written into: "<final path>.part", renamed onto the final path only
// by Commit, so the final name never holds a partial file. Until Commit succeeds the part file
// is removed again when the object goes away (or on Discard). One thread at a time.
#pragma once

#include <cstddef>
#include <string>

namespace kavro::engine::http_detail {

class PartFile {
  public:
    explicit PartFile(std::string strFinalPath);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    // Creates (or truncates) the part file. A symbolic link in its place is not followed.
    bool Open();
    // Writes all bytes (short writes are continued); false on any failure, see Error().
    bool Write(const char* pData, size_t nSize);
    // Flushes the data to the device, closes and renames onto the final path.
    bool Commit();
    // Closes and removes the part file (nothing happens to the final path).
    void Discard();

    const std::string& PartPath() const { return m_strPartPath; }
    // errno of the first failure (0 when none) and its text naming the failed step.
    int Errno() const { return m_nErrno; }
    const std::string& Error() const { return m_strError; }

  private:
    bool Fail(const char* szStep, const std::string& strWhat);

    std::string m_strFinalPath;
    std::string m_strPartPath;
    int m_nFd = -1;
    bool m_bCreated = false;  // the part file exists on disk and is ours to remove
    int m_nErrno = 0;
    std::string m_strError;
};

}  // namespace kavro::engine::http_detail
