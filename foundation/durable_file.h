// Files that other threads or a later start of the console read are never seen half written:
// they are written under a temporary name in the same folder, flushed to the disk, renamed over
// the final name, and then the folder itself is flushed so that the rename survives a power
// loss. The record information files, the error count files and the notes of unsent error
// reports are written so.
//
// The two calls whose order makes that promise (the flush of the file before its rename) go
// through a seam, so a test can watch them in the order they happen; a kill cannot show a
// missing flush.
#pragma once

#include <functional>
#include <string>

#include "foundation/seam.h"

namespace kavro::foundation {

struct CDurableFileCalls {
    std::function<int(int fd)> Fsync;                             // default ::fsync
    std::function<int(const char* from, const char* to)> Rename;  // default ::rename
};

CSeam<CDurableFileCalls>& DurableFileCalls();

// Through the seam; the results and errno as the system calls give them.
int SyncFile(int fd);
int RenameFile(const std::string& from, const std::string& to);
// Flushes the folder's entry list (after a rename into it). A folder that cannot be opened is
// not an error of the file, which is already in place.
void SyncFolder(const std::string& dir);

// Writes all of text to fd, continuing partial writes; false (errno set) on failure.
bool WriteAllTo(int fd, const std::string& text);

// Writes text to path through temp (a name in path's folder that the caller made, fd open on
// it): write, flush, close, rename over path, flush the folder. On failure the temporary file is
// removed and *error holds errno. Closes fd in every case. beforeRename, when set, runs with the
// temporary file whole and closed (the crash tests kill the process there).
bool FinishDurableFile(int fd, const std::string& temp, const std::string& path,
                       const std::string& text, int* error,
                       const std::function<void()>& beforeRename = nullptr);

}  // namespace kavro::foundation
