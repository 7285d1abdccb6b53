// Opening a phone recording for its upload without being led out of the recording folder.
//
// The recording folder is shared storage that other apps may write to: a symbolic link placed
// there under a recording's name would otherwise upload whatever it points to (a private file
// of this app, for instance). A link is followed only when what it leads to lies inside the
// recording folder (both resolved); the file is then opened component by component below the
// folder refusing links, so nothing swapped in after that check is followed; it is opened
// without blocking (a FIFO) and must be a regular file (fstat).
#pragma once

#include <cstdint>
#include <string>

namespace kavro::recording {

class COpenedRecording {
  public:
    COpenedRecording() = default;
    ~COpenedRecording();
    COpenedRecording(const COpenedRecording&) = delete;
    COpenedRecording& operator=(const COpenedRecording&) = delete;

    int Fd() const { return m_nFd; }
    int64_t Size() const { return m_nSize; }

  private:
    friend bool OpenRecording(const std::string&, const std::string&, COpenedRecording*,
                              std::string*);
    int m_nFd = -1;
    int64_t m_nSize = 0;
};

// Opens path, a file listed under folder, for reading. False, with *why naming the refusal, for
// a link that leads outside folder or nowhere, anything but a regular file, or a path changed
// while it was being opened.
bool OpenRecording(const std::string& path, const std::string& folder, COpenedRecording* out,
                   std::string* why);

}  // namespace kavro::recording
