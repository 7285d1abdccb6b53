#include "engine/http/http_downloader.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>
#include <utility>

#include "engine/http/curl_easy_setup.h"
#include "engine/http/part_file.h"
#include "engine/http/progress_gate.h"
#include "engine/ui_thread_queue.h"

namespace kavro::engine {

// Shared by the downloader, its workers and the posted closures, so a closure that runs after the
// downloader is gone can still read bAlive and do nothing.
struct HttpDownloader::Shared {
    Callbacks callbacks;             // set at construction, read-only afterwards
    HttpDownloadOptions options;     // set at construction, read-only afterwards
    std::atomic<bool> bAlive{true};  // cleared by the downloader's destructor (UI thread)
};

// The worker keeps a raw pointer to its Task, so a Task must stay at one address and live until
// the worker is joined. bEnded frees the path for a new download; bFinished allows the join.
struct HttpDownloader::Task {
    std::shared_ptr<const DownloadTask> pInfo;  // immutable after start
    std::atomic<bool> bCancel{false};           // set by CancelAll/destructor, read by worker
    std::atomic<bool> bEnded{false};     // set by the worker once the destination is released
    std::atomic<bool> bFinished{false};  // set by the worker as its last step
    std::thread worker;                  // owned by the downloader, under its m_mutex
};

namespace {

using http_detail::PartFile;
using http_detail::ProgressGate;
using Shared = HttpDownloader::Shared;
using Task = HttpDownloader::Task;

#ifdef CURL_WRITEFUNC_ERROR
constexpr size_t kWriteAbort = CURL_WRITEFUNC_ERROR;
#else
// For a chunk that is not empty, 0 is a short count, which libcurl also treats as a write error.
constexpr size_t kWriteAbort = 0;
#endif

void PostProgress(const std::shared_ptr<Shared>& pShared,
                  const std::shared_ptr<const DownloadTask>& pInfo, int64_t nReceived,
                  int64_t nExpected) {
    PerformInUiThread([pShared, pInfo, nReceived, nExpected] {
        // Tested when the closure runs, not when it is posted, because the downloader may be
        // destroyed in between.
        if (pShared->bAlive.load() && pShared->callbacks.onProgress) {
            pShared->callbacks.onProgress(*pInfo, nReceived, nExpected);
        }
    });
}

void PostSuccess(const std::shared_ptr<Shared>& pShared,
                 const std::shared_ptr<const DownloadTask>& pInfo) {
    PerformInUiThread([pShared, pInfo] {
        if (pShared->bAlive.load() && pShared->callbacks.onSuccess) {
            pShared->callbacks.onSuccess(*pInfo);
        }
    });
}

void PostError(const std::shared_ptr<Shared>& pShared,
               const std::shared_ptr<const DownloadTask>& pInfo, DownloadError eError,
               int nInternal, std::string strError) {
    PerformInUiThread([pShared, pInfo, eError, nInternal, strError = std::move(strError)] {
        if (pShared->bAlive.load() && pShared->callbacks.onError) {
            pShared->callbacks.onError(*pInfo, static_cast<int>(eError), nInternal, strError);
        }
    });
}

// State of one transfer, touched only by its worker thread (libcurl calls back on it).
struct Transfer {
    const std::shared_ptr<Shared>& pShared;
    Task& task;
    CURL* pCurl;
    PartFile& file;
    ProgressGate gate;
    ProgressGate::Clock::time_point tStart = ProgressGate::Clock::now();
    int64_t nReceived = 0;
    int64_t nExpected = 0;
    long nRefusedStatus = 0;  // non-2xx status whose body we refused to store
    bool bWriteFailed = false;
    bool bSpaceChecked = false;  // the free space was compared with the announced length
    std::string strNoSpace{};    // set when the announced length does not fit
    int64_t nAnnounced = 0;      // the length the 2xx answer announced, 0 when none
    bool bTooLarge = false;      // the body would pass nMaxBytes
    bool bTooSlow = false;       // the average rate fell below its bound
};

const HttpDownloadOptions& Options(const Transfer& t) {
    return t.pShared->options;
}

// Bytes free for an unprivileged writer in the folder of path; -1 when unknown.
int64_t FreeBytesBeside(const std::string& strPath) {
    const size_t nSlash = strPath.find_last_of('/');
    const std::string strFolder =
        nSlash == std::string::npos ? "." : (nSlash == 0 ? "/" : strPath.substr(0, nSlash));
    struct statvfs fs {};
    if (::statvfs(strFolder.c_str(), &fs) != 0) {
        return -1;
    }
    return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

// Before the first byte of the body is written: does the announced length fit?
bool AnnouncedLengthFits(Transfer& t, int64_t nAnnounced) {
    t.bSpaceChecked = true;
    const int64_t nFree = FreeBytesBeside(t.file.PartPath());
    if (nAnnounced <= 0 || nFree < 0 || nAnnounced <= nFree) {
        return true;
    }
    t.strNoSpace = "not enough free space for " + t.file.PartPath() + ": " +
                   std::to_string(nAnnounced) + " bytes announced, " + std::to_string(nFree) +
                   " free";
    return false;
}

// At the end of a 2xx answer's head, before any of its body: a length over the bound or beyond
// the free space ends the transfer here, whatever the server would send next.
size_t OnHeader(char* pData, size_t nSize, size_t nCount, void* pUser) {
    auto& t = *static_cast<Transfer*>(pUser);
    const size_t nBytes = nSize * nCount;
    const bool bEndOfHead =
        (nBytes == 2 && pData[0] == '\r' && pData[1] == '\n') || (nBytes == 1 && pData[0] == '\n');
    long nStatus = 0;
    curl_easy_getinfo(t.pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    if (!bEndOfHead || !http_detail::IsSuccessStatus(nStatus)) {
        return nBytes;
    }
    curl_off_t nLength = -1;
    curl_easy_getinfo(t.pCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength);
    t.nAnnounced = nLength > 0 ? static_cast<int64_t>(nLength) : 0;
    const int64_t nMax = Options(t).nMaxBytes;
    if (nMax > 0 && t.nAnnounced > nMax) {
        t.bTooLarge = true;
        return 0;
    }
    return AnnouncedLengthFits(t, t.nAnnounced) ? nBytes : 0;
}

size_t OnBody(char* pData, size_t nSize, size_t nCount, void* pUser) {
    auto& t = *static_cast<Transfer*>(pUser);
    const size_t nBytes = nSize * nCount;
    if (t.task.bCancel.load()) {
        return kWriteAbort;
    }
    long nStatus = 0;
    curl_easy_getinfo(t.pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    if (nStatus >= 300 && nStatus < 400) {
        return nBytes;  // body of a redirect: not part of the file
    }
    if (!http_detail::IsSuccessStatus(nStatus)) {
        t.nRefusedStatus = nStatus;  // an error page is not the file
        return kWriteAbort;
    }
    curl_off_t nLength = -1;
    curl_easy_getinfo(t.pCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength);
    const int64_t nAnnounced = nLength > 0 ? static_cast<int64_t>(nLength) : 0;
    if (!t.bSpaceChecked && !AnnouncedLengthFits(t, nAnnounced)) {
        return kWriteAbort;
    }
    const int64_t nMax = Options(t).nMaxBytes;
    if (nMax > 0 && (nAnnounced > nMax || static_cast<int64_t>(nBytes) > nMax - t.nReceived)) {
        t.bTooLarge = true;
        return kWriteAbort;
    }
    if (!t.file.Write(pData, nBytes)) {
        t.bWriteFailed = true;
        return kWriteAbort;
    }
    t.nReceived += static_cast<int64_t>(nBytes);
    t.nExpected = nAnnounced;
    if (t.gate.ShouldReport(t.nReceived, t.nExpected, ProgressGate::Clock::now())) {
        PostProgress(t.pShared, t.task.pInfo, t.nReceived, t.nExpected);
    }
    return nBytes;
}

// libcurl calls this about once a second even while connecting or stalled, so a cancel and the
// average-rate bound take effect without waiting for data.
int OnTransferInfo(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& t = *static_cast<Transfer*>(pUser);
    if (t.task.bCancel.load()) {
        return 1;
    }
    const int64_t nRate = Options(t).nMinAverageBytesPerSecond;
    if (nRate <= 0) {
        return 0;
    }
    using std::chrono::milliseconds;
    const int64_t nElapsedMs =
        std::chrono::duration_cast<milliseconds>(ProgressGate::Clock::now() - t.tStart).count();
    const int64_t nGraceMs = static_cast<int64_t>(Options(t).nAverageGraceSeconds) * 1000;
    // Past the grace, every second since it ended must have brought nRate bytes.
    if (nElapsedMs > nGraceMs && t.nReceived * 1000 < nRate * (nElapsedMs - nGraceMs)) {
        t.bTooSlow = true;
        return 1;
    }
    return 0;
}

// The error fields have a meaning only when bOk is false.
struct Outcome {
    bool bOk = false;
    DownloadError eError = DownloadError::kNetwork;
    int nInternal = 0;
    std::string strError;
};

Outcome Failure(DownloadError eError, int nInternal, std::string strError) {
    return Outcome{false, eError, nInternal, std::move(strError)};
}

// Runs the transfer on the worker thread. When it returns, the part file is gone (renamed or
// removed) and the worker touches the destination no more.
Outcome RunDownload(const std::shared_ptr<Shared>& pShared, Task& task) {
    const auto& pInfo = task.pInfo;
    PartFile file(pInfo->strPath);
    if (!file.Open()) {
        return Failure(DownloadError::kFile, file.Errno(), file.Error());
    }
    http_detail::CurlEasyPtr pCurl = http_detail::NewEasyHandle();
    if (!pCurl) {
        return Failure(DownloadError::kNetwork, CURLE_OUT_OF_MEMORY,
                       curl_easy_strerror(CURLE_OUT_OF_MEMORY));
    }
    CURL* pC = pCurl.get();
    Transfer t{pShared, task, pC, file,
               ProgressGate(std::chrono::milliseconds(pShared->options.nProgressIntervalMs))};
    char szError[CURL_ERROR_SIZE] = {};
    CURLcode rc = http_detail::ApplyTransferLimits(pC, pShared->options.limits);
    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) {
            rc = curl_easy_setopt(pC, option, value);
        }
    };
    set(CURLOPT_ERRORBUFFER, szError);
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    set(CURLOPT_HEADERFUNCTION, &OnHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&t));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&t));
    const HttpDownloadOptions& options = pShared->options;
    std::string strRefused;
    if (rc == CURLE_OK) {
        rc = http_detail::PerformFollowingRedirects(pC, pInfo->strUrl, options.limits, szError,
                                                    &strRefused);
    }
    long nStatus = 0;
    curl_easy_getinfo(pC, CURLINFO_RESPONSE_CODE, &nStatus);

    if (task.bCancel.load()) {
        return Failure(DownloadError::kCanceled, 0, "download canceled");
    }
    if (t.bWriteFailed) {
        return Failure(DownloadError::kFile, file.Errno(), file.Error());
    }
    if (!t.strNoSpace.empty()) {
        return Failure(DownloadError::kFile, ENOSPC, t.strNoSpace);
    }
    if (t.bTooLarge) {
        return Failure(DownloadError::kNetwork, CURLE_FILESIZE_EXCEEDED,
                       "body larger than the bound of " + std::to_string(options.nMaxBytes) +
                           " bytes" +
                           (t.nAnnounced > 0 ? " (announced " + std::to_string(t.nAnnounced) + ")"
                                             : std::string()));
    }
    if (t.bTooSlow) {
        const auto nSeconds =
            std::chrono::duration_cast<std::chrono::seconds>(ProgressGate::Clock::now() - t.tStart)
                .count();
        return Failure(DownloadError::kNetwork, CURLE_OPERATION_TIMEDOUT,
                       "transfer too slow: " + std::to_string(t.nReceived) + " bytes in " +
                           std::to_string(nSeconds) + " s, below " +
                           std::to_string(options.nMinAverageBytesPerSecond) +
                           " bytes/s on average after the first " +
                           std::to_string(options.nAverageGraceSeconds) + " s");
    }
    if (t.nRefusedStatus != 0 || (rc == CURLE_OK && !http_detail::IsSuccessStatus(nStatus))) {
        const long nShown = t.nRefusedStatus != 0 ? t.nRefusedStatus : nStatus;
        return Failure(DownloadError::kHttpStatus, static_cast<int>(nShown),
                       "HTTP status " + std::to_string(nShown) +
                           (strRefused.empty() ? std::string() : ": " + strRefused));
    }
    if (rc != CURLE_OK) {
        return Failure(DownloadError::kNetwork, static_cast<int>(rc),
                       http_detail::CurlErrorText(rc, szError));
    }
    if (t.nExpected > 0 && t.nReceived != t.nExpected) {
        // libcurl reports a short body itself; this keeps a miscount from passing as whole.
        return Failure(DownloadError::kNetwork, CURLE_PARTIAL_FILE,
                       "received " + std::to_string(t.nReceived) + " of " +
                           std::to_string(t.nExpected) + " announced bytes");
    }
    if (!file.Commit()) {
        return Failure(DownloadError::kFile, file.Errno(), file.Error());
    }
    if (!t.gate.WasReported(t.nReceived)) {
        PostProgress(pShared, pInfo, t.nReceived, t.nExpected);
    }
    return Outcome{true, DownloadError::kNetwork, 0, {}};
}

void RunWorker(const std::shared_ptr<Shared>& pShared, Task& task) {
    Outcome outcome = RunDownload(pShared, task);
    // The destination is free from here on: a callback may start a new task to the same path.
    task.bEnded.store(true);
    if (outcome.bOk) {
        PostSuccess(pShared, task.pInfo);
    } else {
        PostError(pShared, task.pInfo, outcome.eError, outcome.nInternal,
                  std::move(outcome.strError));
    }
    // Must stay the last use of task: once this is set, ReapFinishedLocked may join the thread and
    // delete the Task.
    task.bFinished.store(true);
}

}  // namespace

HttpDownloader::HttpDownloader(Callbacks callbacks, HttpDownloadOptions options)
    : m_pShared(std::make_shared<Shared>()) {
    m_pShared->callbacks = std::move(callbacks);
    m_pShared->options = std::move(options);
}

HttpDownloader::~HttpDownloader() {
    // Cleared first, so callbacks still waiting in the UI queue are dropped.
    m_pShared->bAlive.store(false);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Every task is flagged before the first join, so the workers wind down side by side instead
    // of one after another.
    for (auto& pTask : m_vtTasks) {
        pTask->bCancel.store(true);
    }
    for (auto& pTask : m_vtTasks) {
        // Destroying a joinable std::thread would end the process. The lock is held during the
        // join, so worker code must not take m_mutex.
        if (pTask->worker.joinable()) {
            pTask->worker.join();
        }
    }
}

// The caller holds m_mutex. Only workers past their last step are joined, so the wait is no longer
// than a thread's exit.
void HttpDownloader::ReapFinishedLocked() {
    std::erase_if(m_vtTasks, [](std::unique_ptr<Task>& pTask) {
        if (!pTask->bFinished.load()) {
            return false;
        }
        if (pTask->worker.joinable()) {
            pTask->worker.join();
        }
        return true;
    });
}

// A refusal is reported twice: by the false result at once, and by an onError posted to the UI
// thread. On true, the outcome comes through the callbacks alone.
bool HttpDownloader::StartFileTask(const std::string& strUrl, const std::string& strPath,
                                   const std::string& strIdentifier) {
    auto pInfo = std::make_shared<const DownloadTask>(DownloadTask{strIdentifier, strUrl, strPath});
    std::string strError;
    if (!IsAllowedHttpUrl(strUrl, &strError)) {
        PostError(m_pShared, pInfo, DownloadError::kRefused, 0, std::move(strError));
        return false;
    }
    if (strPath.empty()) {
        PostError(m_pShared, pInfo, DownloadError::kRefused, 0, "empty destination path");
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    ReapFinishedLocked();
    for (const auto& pTask : m_vtTasks) {
        // Tests bEnded rather than bFinished: the success callback may run before the worker sets
        // bFinished, and it must be able to reuse the path.
        if (!pTask->bEnded.load() && pTask->pInfo->strPath == strPath) {
            PostError(m_pShared, pInfo, DownloadError::kRefused, 0,
                      "a download to this path is already running");
            return false;
        }
    }
    auto pTask = std::make_unique<Task>();
    pTask->pInfo = pInfo;
    // Moving the unique_ptr into the list does not move the Task, so this pointer holds even if
    // the worker starts before the push_back.
    Task* pRaw = pTask.get();
    try {
        pTask->worker = std::thread([pShared = m_pShared, pRaw] { RunWorker(pShared, *pRaw); });
    } catch (const std::system_error& e) {
        // No thread was started, so pTask can simply be dropped; it never entered the list.
        PostError(m_pShared, pInfo, DownloadError::kRefused, 0,
                  std::string("cannot start download thread: ") + e.what());
        return false;
    }
    m_vtTasks.push_back(std::move(pTask));
    return true;
}

void HttpDownloader::CancelAll() {
    // Returns without waiting. A worker that sees the flag in time ends with kCanceled through
    // onError; one already past its last check completes normally.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& pTask : m_vtTasks) {
        pTask->bCancel.store(true);
    }
}

size_t HttpDownloader::RunningTasks() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t n = 0;
    for (const auto& pTask : m_vtTasks) {
        // Finished tasks stay in the list until the next StartFileTask, so the list's size would
        // count too many.
        n += pTask->bFinished.load() ? 0 : 1;
    }
    return n;
}

}  // namespace kavro::engine
