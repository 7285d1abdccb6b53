// HTTP file downloader of the engine layer (libcurl).
//
// A download task fetches one http:// or https:// URL into a file. The body is written to
// "<path>.part" and renamed onto <path> only when the transfer completed with a 2xx status, so
// an interrupted, refused or failed download never leaves a partial file under the final name
// (an older file already at <path> stays untouched until the rename replaces it). The part file
// is removed on every failure.
//
// Each task runs on its own worker thread. Its callbacks are posted to the run-on-UI-thread
// queue (PerformInUiThread) and so run on the UI thread, in order:
//   progress(task, received, expected)*  then exactly one of  success(task) | error(task, ...)
// Every call of StartFileTask ends in exactly one success or error callback, also when it is
// refused at once (the error is then posted, never called from inside StartFileTask).
// Progress is rate-limited: the first reading, each change of the whole percent when the total
// is known, otherwise at most one per nProgressIntervalMs; the last reading is always reported
// before success. `expected` is the announced body length, 0 when the server did not say.
//
// Errors carry (nErrorCode, nErrorCodeInternal, strError):
//   kRefused     0          URL not http/https or unparsable, empty path, or a task to the
//                           same path still running
//   kNetwork     CURLcode   connect, TLS, stall abort, redirect limit, early close... with
//                           libcurl's error text; CURLE_FILESIZE_EXCEEDED for a body over
//                           nMaxBytes, CURLE_OPERATION_TIMEDOUT for one below the average rate
//   kHttpStatus  status     final response not 2xx; text "HTTP status N", followed by the
//                           reason when a redirect was refused (http_common.h)
//   kFile        errno      part file cannot be created, written (disk full), flushed or
//                           renamed, or the announced length does not fit the free space of
//                           its folder (ENOSPC, before any byte is written); text names the
//                           step and the path
//   kCanceled    0          CancelAll; text "download canceled"
//
// Size bound (nMaxBytes, 0 for none): an announced length above it is refused before any byte
// of the body is written; a body without a length is stopped when it would pass it.
//
// Time bounds (HttpDownloadOptions::limits): production defaults are a 15 s connect bound and
// an abort when fewer than 1 byte/s arrive for 30 s. libcurl measures the rate over its last
// few seconds, so a server that stalls right after a burst is given up about 5 s later than
// nLowSpeedSeconds. Beyond that the whole transfer has a deadline that grows with its size:
// after nAverageGraceSeconds it must have received nMinAverageBytesPerSecond for every second
// since then (production: 4 KiB/s after the first minute), so a large package on a slow line
// may take long, but a server that trickles a few bytes a second cannot hold the download for
// ever. Tests shorten these bounds through the options.
//
// Threads: construct, start, cancel and destroy on the UI thread (start and cancel are also
// safe from other threads). The destructor cancels the running tasks and waits for their
// workers (a cancel takes effect within about a second, also while connecting); callbacks
// still queued for the UI thread are then dropped, so no callback ever runs after the
// downloader is gone. A callback may destroy the downloader.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/http/http_common.h"

namespace kavro::engine {

struct HttpDownloadOptions {
    HttpTransferLimits limits;      // connect and stall bounds, redirects, CA bundle
    int nProgressIntervalMs = 100;  // progress interval when the percent does not move
    int64_t nMaxBytes = 0;          // largest body stored; 0: no bound
    // The average rate the whole transfer must keep after its grace (0: no such bound).
    int64_t nMinAverageBytesPerSecond = 4096;
    long nAverageGraceSeconds = 60;
};

// What a task was started with; handed to every callback of the task.
struct DownloadTask {
    std::string strIdentifier;
    std::string strUrl;
    std::string strPath;
};

enum class DownloadError : int {
    kRefused = 1,
    kNetwork = 2,
    kHttpStatus = 3,
    kFile = 4,
    kCanceled = 5,
};

class HttpDownloader {
  public:
    using ProgressCallback =
        std::function<void(const DownloadTask& task, int64_t nReceived, int64_t nExpected)>;
    using SuccessCallback = std::function<void(const DownloadTask& task)>;
    using ErrorCallback = std::function<void(const DownloadTask& task, int nErrorCode,
                                             int nErrorCodeInternal, const std::string& strError)>;

    struct Callbacks {
        ProgressCallback onProgress;  // each may be empty
        SuccessCallback onSuccess;
        ErrorCallback onError;
    };

    explicit HttpDownloader(Callbacks callbacks, HttpDownloadOptions options = {});
    ~HttpDownloader();
    HttpDownloader(const HttpDownloader&) = delete;
    HttpDownloader& operator=(const HttpDownloader&) = delete;

    // Starts downloading strUrl to strPath. Returns false when the task was refused (its
    // kRefused error callback is posted all the same).
    bool StartFileTask(const std::string& strUrl, const std::string& strPath,
                       const std::string& strIdentifier = {});

    // Cancels every task running now; each ends with a kCanceled error (unless it had already
    // finished). Tasks started afterwards are not affected.
    void CancelAll();

    // Tasks whose worker has not finished yet.
    size_t RunningTasks() const;

    // Implementation details, defined in the source file.
    struct Shared;
    struct Task;

  private:
    void ReapFinishedLocked();

    std::shared_ptr<Shared> m_pShared;  // callbacks and options; outlives us in queued closures
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Task>> m_vtTasks;  // guarded by m_mutex
};

}  // namespace kavro::engine
