/*
 * Downloads files on one worker thread per task and reports back on the UI thread. StartFileTask
 * checks the request and starts RunWorker; RunDownload lets libcurl feed OnBody, which writes to a
 * part file that is committed only after the whole transfer succeeded. Results travel as closures
 * through PerformInUiThread, holding shared pointers instead of the downloader or its Task.
 * Cancelling only sets a flag, which the libcurl callbacks poll. The task list is guarded by
 * m_mutex, while workers signal through the atomic flags of their Task.
 */
#include "engine/http/http_downloader.h"

#include <atomic>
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
    int64_t nReceived = 0;
    int64_t nExpected = 0;
    long nRefusedStatus = 0;  // non-2xx status whose body we refused to store
    bool bWriteFailed = false;
};

// Returning nBytes tells libcurl to go on; kWriteAbort ends the transfer. The reason is left in
// Transfer, since libcurl itself reports just a write error.
size_t OnBody(char* pData, size_t nSize, size_t nCount, void* pUser) {
    auto& t = *static_cast<Transfer*>(pUser);
    const size_t nBytes = nSize * nCount;
    if (t.task.bCancel.load()) {
        return kWriteAbort;
    }
    long nStatus = 0;
    // Asked for on each chunk, because after a redirect the status is that of a later response.
    curl_easy_getinfo(t.pCurl, CURLINFO_RESPONSE_CODE, &nStatus);
    if (nStatus >= 300 && nStatus < 400) {
        return nBytes;  // body of a redirect: not part of the file
    }
    if (!http_detail::IsSuccessStatus(nStatus)) {
        t.nRefusedStatus = nStatus;  // an error page is not the file
        return kWriteAbort;
    }
    if (!t.file.Write(pData, nBytes)) {
        t.bWriteFailed = true;
        return kWriteAbort;
    }
    t.nReceived += static_cast<int64_t>(nBytes);
    curl_off_t nLength = -1;
    curl_easy_getinfo(t.pCurl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &nLength);
    // libcurl gives -1 for an unknown length; the progress callback gets 0 instead.
    t.nExpected = nLength > 0 ? static_cast<int64_t>(nLength) : 0;
    if (t.gate.ShouldReport(t.nReceived, t.nExpected, ProgressGate::Clock::now())) {
        PostProgress(t.pShared, t.task.pInfo, t.nReceived, t.nExpected);
    }
    return nBytes;
}

// libcurl calls this about once a second even while connecting or stalled, so a cancel takes
// effect without waiting for data.
int OnTransferInfo(void* pUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A value other than 0 makes libcurl abort the transfer.
    return static_cast<Transfer*>(pUser)->task.bCancel.load() ? 1 : 0;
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
    // Opened before any network work, so a destination that cannot be written fails without a
    // request.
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
    // Carries on from the result of ApplyTransferLimits: one refused option there or here means
    // the transfer is not run.
    const auto set = [&](CURLoption option, auto value) {
        if (rc == CURLE_OK) {
            rc = curl_easy_setopt(pC, option, value);
        }
    };
    set(CURLOPT_ERRORBUFFER, szError);
    set(CURLOPT_URL, pInfo->strUrl.c_str());
    set(CURLOPT_WRITEFUNCTION, &OnBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&t));
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
    set(CURLOPT_XFERINFODATA, static_cast<void*>(&t));
    if (rc == CURLE_OK) {
        rc = curl_easy_perform(pC);
    }
    long nStatus = 0;
    curl_easy_getinfo(pC, CURLINFO_RESPONSE_CODE, &nStatus);

    // The order of these checks matters. A cancel, a failed write and a refused status all reach
    // rc as an abort, so the specific causes are tested before the general one. A cancel that
    // comes after the last byte still wins, and nothing is committed.
    if (task.bCancel.load()) {
        return Failure(DownloadError::kCanceled, 0, "download canceled");
    }
    if (t.bWriteFailed) {
        return Failure(DownloadError::kFile, file.Errno(), file.Error());
    }
    // The second half covers responses for which OnBody refused nothing. A 404 with an error page
    // sets nRefusedStatus; a 404 without a body ends with CURLE_OK and shows only in nStatus. A
    // 302 that leads nowhere is caught the same way.
    if (t.nRefusedStatus != 0 || (rc == CURLE_OK && !http_detail::IsSuccessStatus(nStatus))) {
        const long nShown = t.nRefusedStatus != 0 ? t.nRefusedStatus : nStatus;
        return Failure(DownloadError::kHttpStatus, static_cast<int>(nShown),
                       "HTTP status " + std::to_string(nShown));
    }
    if (rc != CURLE_OK) {
        return Failure(DownloadError::kNetwork, static_cast<int>(rc),
                       http_detail::CurlErrorText(rc, szError));
    }
    // Reached only with a 2xx status and a complete transfer, so a partial body or an error page
    // does not replace the destination.
    if (!file.Commit()) {
        return Failure(DownloadError::kFile, file.Errno(), file.Error());
    }
    // The gate may have held back the last chunk; this posts the final byte count ahead of the
    // success.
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
