// The HTTP file downloader against a real HTTP server on loopback: content, progress and
// callbacks on the UI thread, and that no failure (status, broken or stalled transfer, cancel,
// unwritable or full destination) ever leaves a file under the final name.
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include "engine/http/http_downloader.h"
#include "http_test_server.h"
#include "http_test_support.h"

namespace kavro::test {
namespace {

using engine::DownloadError;
using engine::DownloadTask;
using engine::HttpDownloader;
using engine::HttpDownloadOptions;
using engine::UiThreadQueue;
using Framing = HttpRoute::Framing;
using Fault = HttpRoute::Fault;

// Records what the downloader reports, and whether it all arrived on the UI (test) thread.
struct Recorder {
    // One progress report as received. nExpected is 0 when the answer does not state its length.
    struct Progress {
        int64_t nReceived;
        int64_t nExpected;
    };
    // Taken when the Recorder is built, so it must be built on the thread that drains the UI
    // queue.
    std::thread::id uiThread = std::this_thread::get_id();
    // Sticky: one callback on a wrong thread keeps it false until the Recorder is replaced.
    bool bAllOnUiThread = true;
    std::vector<Progress> vtProgress;
    int nSuccess = 0;
    int nErrors = 0;
    // Set when progress arrives after a success or error, which must be the last report of a task.
    bool bProgressAfterEnd = false;
    DownloadTask lastTask;
    // The DownloadError as an int. nInternal holds the detail beneath it, whose meaning depends on
    // the kind: the HTTP status for kHttpStatus, the curl code for kNetwork, errno for kFile.
    int nErrorCode = 0;
    int nInternal = 0;
    std::string strError;

    bool Ended() const { return nSuccess + nErrors > 0; }
    void Note() { bAllOnUiThread = bAllOnUiThread && std::this_thread::get_id() == uiThread; }

    // The callbacks hold a pointer to this Recorder, so it must outlive both the downloader and
    // anything still queued. Assigning a fresh Recorder to the same object resets the counts and
    // keeps that pointer valid.
    HttpDownloader::Callbacks Make() {
        return {[this](const DownloadTask&, int64_t nReceived, int64_t nExpected) {
                    Note();
                    bProgressAfterEnd = bProgressAfterEnd || Ended();
                    vtProgress.push_back({nReceived, nExpected});
                },
                [this](const DownloadTask& task) {
                    Note();
                    lastTask = task;
                    ++nSuccess;
                },
                [this](const DownloadTask& task, int nCode, int nInternalCode,
                       const std::string& strText) {
                    Note();
                    lastTask = task;
                    ++nErrors;
                    nErrorCode = nCode;
                    nInternal = nInternalCode;
                    strError = strText;
                }};
    }
};

// Makes a stalled transfer give up after about a second, so that the timeout cases end well within
// the bounded wait.
HttpDownloadOptions ShortStallOptions() {
    HttpDownloadOptions options;
    options.limits.nConnectTimeoutSeconds = 2;
    options.limits.nLowSpeedSeconds = 1;
    return options;
}

class DownloaderTest : public ::testing::Test {
  protected:
    // The queue is shared by the whole process, so it is emptied before and after each test. A
    // callback left over from one test would otherwise run in the next with a pointer to a
    // Recorder that is gone.
    void SetUp() override {
        UiThreadQueue::Instance().Clear();
        ASSERT_TRUE(m_dir.Ok());
        m_strDest = m_dir.File("package.apk");
    }
    void TearDown() override { UiThreadQueue::Instance().Clear(); }

    // Runs one download to m_strDest and waits (bounded) for its end.
    void Download(const std::string& strUrl, HttpDownloadOptions options = {}) {
        // The downloader lives only for this call, so the waits below must finish before its
        // destructor can cancel the task.
        HttpDownloader downloader(m_rec.Make(), options);
        downloader.StartFileTask(strUrl, m_strDest, "task-1");
        ASSERT_TRUE(DrainUntil([&] { return m_rec.Ended(); })) << "download never ended";
        // The end callback can run while the worker is still counted as running, so its exit is
        // awaited separately.
        ASSERT_TRUE(DrainUntil([&] { return downloader.RunningTasks() == 0; }));
        // Runs whatever was queued behind the end report, so that a late progress or a second end
        // shows up in m_rec.
        UiThreadQueue::Instance().RunPending();
    }

    // Expects exactly one error with a text, and neither the final file nor its ".part" companion
    // on disk. It suits only tests where nothing stood at m_strDest beforehand.
    void ExpectErrorWithoutFile(DownloadError eCode) {
        EXPECT_EQ(m_rec.nSuccess, 0);
        EXPECT_EQ(m_rec.nErrors, 1);
        EXPECT_EQ(m_rec.nErrorCode, static_cast<int>(eCode)) << m_rec.strError;
        EXPECT_FALSE(m_rec.strError.empty());
        EXPECT_TRUE(m_rec.bAllOnUiThread);
        EXPECT_FALSE(FileExists(m_strDest));
        EXPECT_FALSE(FileExists(m_strDest + ".part"));
    }

    HttpTestServer m_server;
    ScratchDir m_dir;
    std::string m_strDest;
    Recorder m_rec;
};

// --- Success -------------------------------------------------------------------------------

TEST_F(DownloaderTest, StoresBodyByteExactWithProgressOnUiThread) {
    // The extra 17 bytes make the size, 3145745, no multiple of a power-of-two buffer, so the last
    // piece is a short one.
    const std::string strBody = RandomBytes(3 * 1024 * 1024 + 17, 7);
    const struct {
        Framing eFraming;
        bool bLengthKnown;
    } kCases[] = {
        {Framing::kContentLength, true}, {Framing::kChunked, false}, {Framing::kUntilClose, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(static_cast<int>(c.eFraming));
        m_rec = Recorder{};
        // Without this, the file from the previous framing would satisfy the content check even if
        // nothing new was stored.
        std::filesystem::remove(m_strDest);
        m_server.SetRoute("/pkg", {200, strBody, {}, c.eFraming});
        Download(m_server.Url("/pkg"));

        EXPECT_EQ(m_rec.nErrors, 0) << m_rec.strError;
        ASSERT_EQ(m_rec.nSuccess, 1);
        EXPECT_TRUE(m_rec.bAllOnUiThread);
        EXPECT_FALSE(m_rec.bProgressAfterEnd);
        EXPECT_EQ(m_rec.lastTask.strIdentifier, "task-1");
        EXPECT_EQ(m_rec.lastTask.strPath, m_strDest);
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of binary data.
        EXPECT_TRUE(ReadWholeFile(m_strDest) == strBody) << "content differs";
        EXPECT_FALSE(FileExists(m_strDest + ".part"));

        ASSERT_FALSE(m_rec.vtProgress.empty());
        for (size_t i = 1; i < m_rec.vtProgress.size(); ++i) {
            // Strictly greater: a report that repeats the previous byte count is a failure too.
            EXPECT_GT(m_rec.vtProgress[i].nReceived, m_rec.vtProgress[i - 1].nReceived);
        }
        const auto& last = m_rec.vtProgress.back();
        EXPECT_EQ(last.nReceived, static_cast<int64_t>(strBody.size()));
        // Chunked bodies and bodies ended by closing the connection state no total, so each of
        // their reports must carry 0.
        const int64_t nExpected = c.bLengthKnown ? static_cast<int64_t>(strBody.size()) : 0;
        for (const auto& p : m_rec.vtProgress) {
            EXPECT_EQ(p.nExpected, nExpected);
        }
    }
}

TEST_F(DownloaderTest, ProgressIsLimitedToWholePercentSteps) {
    // A 4 MiB body arrives in hundreds of network reads; with the time interval out of the
    // way only whole-percent changes may be reported: at most 0..100.
    const std::string strBody = RandomBytes(4 * 1024 * 1024, 3);
    m_server.SetRoute("/pkg", {200, strBody});
    HttpDownloadOptions options;
    // An hour between timed reports means that none falls due during the test.
    options.nProgressIntervalMs = 3600 * 1000;
    Download(m_server.Url("/pkg"), options);

    ASSERT_EQ(m_rec.nSuccess, 1) << m_rec.strError;
    // Whole percents from 0 to 100 are 101 values, hence the upper bound.
    EXPECT_LE(m_rec.vtProgress.size(), 101u);
    EXPECT_GE(m_rec.vtProgress.size(), 2u);
    int64_t nLastPercent = -1;
    for (const auto& p : m_rec.vtProgress) {
        // Integer division rounds down: of 4194304 bytes, 41943 received is still 0 percent and
        // 41944 is 1. The body length must be known here, or this would divide by zero.
        const int64_t nPercent = p.nReceived * 100 / p.nExpected;
        // Starting from -1 lets a first report of 0 percent pass, while two reports within the
        // same percent fail.
        EXPECT_GT(nPercent, nLastPercent);
        nLastPercent = nPercent;
    }
    EXPECT_EQ(nLastPercent, 100);
}

// The redirect has a body of its own, "moved", which must not end up in the stored file.
TEST_F(DownloaderTest, FollowsRedirectToTheFile) {
    m_server.SetRoute("/old", {302, "moved", {"Location: " + m_server.Url("/new")}});
    m_server.SetRoute("/new", {200, "the package"});
    Download(m_server.Url("/old"));
    ASSERT_EQ(m_rec.nSuccess, 1) << m_rec.strError;
    EXPECT_EQ(ReadWholeFile(m_strDest), "the package");
}

// Two downloads to the same path: the failed one must leave the old content untouched and no
// partial file, and only the second may replace it.
TEST_F(DownloaderTest, OldFileIsReplacedOnlyBySuccessfulDownload) {
    WriteWholeFile(m_strDest, "old package");
    m_server.SetRoute("/pkg", {404, "no such package"});
    Download(m_server.Url("/pkg"));
    EXPECT_EQ(m_rec.nErrors, 1);
    EXPECT_EQ(ReadWholeFile(m_strDest), "old package");
    EXPECT_FALSE(FileExists(m_strDest + ".part"));

    m_rec = Recorder{};
    m_server.SetRoute("/pkg", {200, "new package"});
    Download(m_server.Url("/pkg"));
    EXPECT_EQ(m_rec.nSuccess, 1) << m_rec.strError;
    EXPECT_EQ(ReadWholeFile(m_strDest), "new package");
}

TEST_F(DownloaderTest, ErrorCallbackMayRestartTheSamePath) {
    m_server.SetRoute("/missing", {404, "gone"});
    m_server.SetRoute("/pkg", {200, "second try"});
    bool bRestarted = false;
    bool bErrorSeen = false;
    int nSuccess = 0;
    // Declared before the callbacks because onError reaches the downloader through this variable.
    // It is filled before any callback can run, since callbacks run only when this thread drains
    // the queue.
    std::unique_ptr<HttpDownloader> pDownloader;
    HttpDownloader::Callbacks callbacks;
    callbacks.onSuccess = [&](const DownloadTask&) { ++nSuccess; };
    callbacks.onError = [&](const DownloadTask&, int, int, const std::string&) {
        bErrorSeen = true;
        // Succeeds only if the failed task has given up its claim on the path by the time its
        // error is reported; otherwise the restart would be refused as a second writer.
        bRestarted = pDownloader->StartFileTask(m_server.Url("/pkg"), m_strDest);
    };
    pDownloader = std::make_unique<HttpDownloader>(callbacks);
    pDownloader->StartFileTask(m_server.Url("/missing"), m_strDest);
    // The second condition ends the wait as soon as a restart is refused, instead of letting it
    // run to its limit.
    ASSERT_TRUE(DrainUntil([&] { return nSuccess > 0 || (bErrorSeen && !bRestarted); }));
    EXPECT_TRUE(bRestarted);
    EXPECT_EQ(nSuccess, 1);
    EXPECT_EQ(ReadWholeFile(m_strDest), "second try");
}

// --- HTTP and network failures --------------------------------------------------------------

TEST_F(DownloaderTest, NonSuccessStatusIsAnErrorAndLeavesNoFile) {
    const struct {
        int nStatus;
        std::string strBody;
        std::vector<std::string> vtHeaders;
    } kCases[] = {{404, "not here", {}},
                  {500, RandomBytes(200000, 1), {}},  // a large error page is not stored either
                  {403, "", {}},
                  {302, "nowhere to go", {}}};  // redirect without Location
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nStatus);
        m_rec = Recorder{};
        m_server.SetRoute("/pkg", {c.nStatus, c.strBody, c.vtHeaders});
        Download(m_server.Url("/pkg"));
        ExpectErrorWithoutFile(DownloadError::kHttpStatus);
        // The status itself is passed on as the internal code, for a redirect that leads nowhere
        // as well.
        EXPECT_EQ(m_rec.nInternal, c.nStatus);
        EXPECT_EQ(m_rec.strError, "HTTP status " + std::to_string(c.nStatus));
        EXPECT_TRUE(m_rec.vtProgress.empty()) << "an error page is not download progress";
    }
}

TEST_F(DownloaderTest, BrokenOrStalledTransferFailsWithinBoundAndLeavesNoFile) {
    // The body is far larger than the 100000 bytes after which the faults strike, so the transfer
    // is cut or stalled part way. A closed connection must give the partial-file code and a silent
    // one the timeout code, also when not a single byte was sent.
    const std::string strBody = RandomBytes(1024 * 1024, 5);
    const struct {
        const char* szName;
        HttpRoute route;
        int nCurlCode;
    } kCases[] = {
        {"closes mid-body",
         {200, strBody, {}, Framing::kContentLength, Fault::kCloseAfter, 100000},
         CURLE_PARTIAL_FILE},
        {"closes mid-chunk",
         {200, strBody, {}, Framing::kChunked, Fault::kCloseAfter, 100000},
         CURLE_PARTIAL_FILE},
        {"stalls mid-body",
         {200, strBody, {}, Framing::kContentLength, Fault::kStallAfter, 100000},
         CURLE_OPERATION_TIMEDOUT},
        {"never answers",
         {200, strBody, {}, Framing::kContentLength, Fault::kStallAfter, 0},
         CURLE_OPERATION_TIMEDOUT},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_rec = Recorder{};
        m_server.SetRoute("/pkg", c.route);
        // The default stall limit is 30 seconds, so the two stalling cases need the short one.
        Download(m_server.Url("/pkg"), ShortStallOptions());
        ExpectErrorWithoutFile(DownloadError::kNetwork);
        EXPECT_EQ(m_rec.nInternal, c.nCurlCode) << m_rec.strError;
    }
}

// The expected curl codes tell the reasons apart. The ftp target is a port where nobody listens,
// so an attempt to connect would give a connection error instead of the unsupported-protocol code.
TEST_F(DownloaderTest, RedirectFailuresAreErrors) {
    m_server.SetRoute("/loop", {302, "", {"Location: " + m_server.Url("/loop")}});
    // libcurl would follow ftp:// by default; here it must not even try to connect.
    const std::string strFtp =
        "ftp://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/package.apk";
    m_server.SetRoute("/to-ftp", {302, "", {"Location: " + strFtp}});
    m_server.SetRoute("/to-file", {302, "", {"Location: file:///etc/hostname"}});
    const struct {
        const char* szPath;
        int nCurlCode;
    } kCases[] = {{"/loop", CURLE_TOO_MANY_REDIRECTS},
                  {"/to-ftp", CURLE_UNSUPPORTED_PROTOCOL},
                  {"/to-file", CURLE_UNSUPPORTED_PROTOCOL}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szPath);
        m_rec = Recorder{};
        Download(m_server.Url(c.szPath));
        ExpectErrorWithoutFile(DownloadError::kNetwork);
        EXPECT_EQ(m_rec.nInternal, c.nCurlCode) << m_rec.strError;
    }
}

TEST_F(DownloaderTest, RedirectsAreFollowedOnlyOnTheirHostAndPort) {
    const std::string strPort = std::to_string(m_server.Port());
    const std::string strOtherPort = std::to_string(UnusedLoopbackPort());
    m_server.SetRoute("/pkg", {200, "the package"});
    const struct {
        const char* szPath;
        std::string strLocation;
        std::string strRefusal;  // empty: followed
    } kCases[] = {
        {"/relative", "/pkg", ""},
        {"/same", "http://127.0.0.1:" + strPort + "/pkg", ""},
        {"/named", "http://localhost:" + strPort + "/pkg",
         "redirect to another host refused (localhost:" + strPort + ")"},
        {"/port", "http://127.0.0.1:" + strOtherPort + "/pkg",
         "redirect to another port refused (127.0.0.1:" + strOtherPort + ")"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szPath);
        m_rec = Recorder{};
        std::filesystem::remove(m_strDest);
        const int nBefore = m_server.Requests("/pkg");
        m_server.SetRoute(c.szPath, {302, "moved", {"Location: " + c.strLocation}});
        Download(m_server.Url(c.szPath));
        if (c.strRefusal.empty()) {
            ASSERT_EQ(m_rec.nSuccess, 1) << m_rec.strError;
            EXPECT_EQ(ReadWholeFile(m_strDest), "the package");
            continue;
        }
        ExpectErrorWithoutFile(DownloadError::kHttpStatus);
        EXPECT_EQ(m_rec.nInternal, 302);
        EXPECT_EQ(m_rec.strError, "HTTP status 302: " + c.strRefusal);
        // Not even asked: "localhost" is this same server under another name.
        EXPECT_EQ(m_server.Requests("/pkg"), nBefore);
    }
}

TEST_F(DownloaderTest, ABodyOverTheBoundIsRefusedAndNotStoredPastIt) {
    constexpr int64_t kBound = 100000;
    const std::string strAtBound = RandomBytes(kBound, 11);
    const std::string strOver = RandomBytes(3 * kBound, 12);
    const struct {
        const char* szName;
        HttpRoute route;
        bool bStored;
    } kCases[] = {
        {"length at the bound", {200, strAtBound}, true},
        {"chunked to the bound", {200, strAtBound, {}, Framing::kChunked}, true},
        // The answer stalls after its head: only the refusal of the length can end it in time.
        {"length over the bound",
         {200, strOver, {}, Framing::kContentLength, Fault::kStallAfter, 200},
         false},
        {"chunked past the bound", {200, strOver, {}, Framing::kChunked}, false},
        {"until close past the bound", {200, strOver, {}, Framing::kUntilClose}, false},
    };
    HttpDownloadOptions options;
    options.nMaxBytes = kBound;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_rec = Recorder{};
        std::filesystem::remove(m_strDest);
        m_server.SetRoute("/pkg", c.route);
        Download(m_server.Url("/pkg"), options);
        for (const auto& p : m_rec.vtProgress) {
            EXPECT_LE(p.nReceived, kBound);
        }
        if (c.bStored) {
            ASSERT_EQ(m_rec.nSuccess, 1) << m_rec.strError;
            EXPECT_TRUE(ReadWholeFile(m_strDest) == strAtBound);
            continue;
        }
        ExpectErrorWithoutFile(DownloadError::kNetwork);
        EXPECT_EQ(m_rec.nInternal, CURLE_FILESIZE_EXCEEDED) << m_rec.strError;
        EXPECT_EQ(m_rec.strError.rfind("body larger than the bound of 100000 bytes", 0), 0u)
            << m_rec.strError;
    }
}

TEST_F(DownloaderTest, AnAnnouncedLengthBeyondTheFreeSpaceIsRefusedBeforeWriting) {
    // More than any disk holds; the answer then stalls, so only the refusal can end it in time.
    const std::string strLength = "1152921504606846976";
    m_server.SetRoute("/pkg", {200,
                               "0123456789",
                               {"Content-Length: " + strLength},
                               Framing::kUntilClose,
                               Fault::kStallAfter,
                               200});
    Download(m_server.Url("/pkg"));
    ExpectErrorWithoutFile(DownloadError::kFile);
    EXPECT_EQ(m_rec.nInternal, ENOSPC);
    EXPECT_EQ(m_rec.strError.rfind("not enough free space for " + m_strDest +
                                       ".part: " + strLength + " bytes announced, ",
                                   0),
              0u)
        << m_rec.strError;
    EXPECT_TRUE(m_rec.vtProgress.empty());
}

TEST_F(DownloaderTest, ATrickleBelowTheAverageRateEndsTheDownload) {
    // 40 bytes a second stays above the stall floor of 1 byte a second for as long as the server
    // cares to send: only the average rate ends it.
    const std::string strBody = RandomBytes(200000, 13);
    m_server.SetRoute("/pkg",
                      {200, strBody, {}, Framing::kContentLength, Fault::kTrickleAfter, 1000});
    HttpDownloadOptions options = ShortStallOptions();
    options.nMinAverageBytesPerSecond = 2048;
    options.nAverageGraceSeconds = 1;
    Download(m_server.Url("/pkg"), options);
    ExpectErrorWithoutFile(DownloadError::kNetwork);
    EXPECT_EQ(m_rec.nInternal, CURLE_OPERATION_TIMEDOUT) << m_rec.strError;
    EXPECT_EQ(m_rec.strError.rfind("transfer too slow: ", 0), 0u) << m_rec.strError;
    EXPECT_NE(m_rec.strError.find("below 2048 bytes/s on average after the first 1 s"),
              std::string::npos)
        << m_rec.strError;

    // The same bound passes a body that keeps the rate.
    m_rec = Recorder{};
    m_server.SetRoute("/pkg", {200, strBody});
    Download(m_server.Url("/pkg"), options);
    ASSERT_EQ(m_rec.nSuccess, 1) << m_rec.strError;
    EXPECT_TRUE(ReadWholeFile(m_strDest) == strBody);
}

// No HTTP status exists when the connection itself fails, so this counts as a network error with
// curl's own code.
TEST_F(DownloaderTest, ClosedPortIsAnError) {
    Download("http://127.0.0.1:" + std::to_string(UnusedLoopbackPort()) + "/pkg");
    ExpectErrorWithoutFile(DownloadError::kNetwork);
    EXPECT_EQ(m_rec.nInternal, CURLE_COULDNT_CONNECT) << m_rec.strError;
}

// --- Cancel and destruction -----------------------------------------------------------------

TEST_F(DownloaderTest, CancelEndsATaskThatOnlyTheCancelCanEnd) {
    // Production stall limits (30 s): within the bounded wait only the cancel can end these.
    const std::string strBody = RandomBytes(1024 * 1024, 9);
    // The two rounds cancel at different stages: while the body is arriving, with a partial file
    // already on disk, and while the worker still waits for the first byte of the answer.
    const struct {
        const char* szName;
        size_t nStallAfter;
        bool bWaitForProgress;
    } kCases[] = {{"mid-body", 200000, true}, {"before the answer", 0, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.szName);
        m_rec = Recorder{};
        m_server.SetRoute(
            "/pkg", {200, strBody, {}, Framing::kContentLength, Fault::kStallAfter, c.nStallAfter});
        HttpDownloader downloader(m_rec.Make());
        ASSERT_TRUE(downloader.StartFileTask(m_server.Url("/pkg"), m_strDest));
        if (c.bWaitForProgress) {
            ASSERT_TRUE(DrainUntil([&] { return !m_rec.vtProgress.empty(); }));
            // Shows that there was a partial file to remove, which gives the later check for its
            // absence a meaning.
            EXPECT_TRUE(FileExists(m_strDest + ".part"));
        } else {
            // No progress will come in this round, so the server's request count shows that the
            // worker has got as far as waiting for an answer.
            ASSERT_TRUE(DrainUntil([&] { return m_server.Requests("/pkg") > 0; }));
        }
        downloader.CancelAll();
        // The cancel is reported like any other error, through the UI queue, so it has to be
        // drained before the result can be read.
        ASSERT_TRUE(DrainUntil([&] { return m_rec.Ended(); }));
        ASSERT_TRUE(DrainUntil([&] { return downloader.RunningTasks() == 0; }));
        ExpectErrorWithoutFile(DownloadError::kCanceled);
        EXPECT_EQ(m_rec.strError, "download canceled");
    }
}

TEST_F(DownloaderTest, DestroyingTheDownloaderStopsTheWorkerAndDropsQueuedCallbacks) {
    m_server.SetRoute("/pkg", {200,
                               RandomBytes(1024 * 1024, 2),
                               {},
                               Framing::kContentLength,
                               Fault::kStallAfter,
                               200000});
    {
        HttpDownloader downloader(m_rec.Make());
        ASSERT_TRUE(downloader.StartFileTask(m_server.Url("/pkg"), m_strDest));
        // Wait for queued progress without running it.
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Looks only at the queue's size. DrainUntil would run the callbacks, and the test needs
        // them still waiting when the downloader is destroyed.
        while (UiThreadQueue::Instance().Size() == 0 && std::chrono::steady_clock::now() < tEnd) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_GT(UiThreadQueue::Instance().Size(), 0u);
    }  // the destructor cancels and joins the stalled worker
    // Draining after the destructor must deliver nothing: neither the progress queued earlier nor
    // an error for the cancelled task reaches the Recorder.
    UiThreadQueue::Instance().RunPending();
    EXPECT_TRUE(m_rec.vtProgress.empty());
    EXPECT_FALSE(m_rec.Ended());
    EXPECT_FALSE(FileExists(m_strDest));
    EXPECT_FALSE(FileExists(m_strDest + ".part"));
}

// --- Refused tasks and file errors ----------------------------------------------------------

TEST_F(DownloaderTest, RefusesAnythingButHttpAndHttpsUrls) {
    // Besides foreign schemes, the list holds an address without a scheme, which libcurl by itself
    // would take as http, an empty string, and "http//" with its colon missing.
    const char* kUrls[] = {"file:///etc/hostname", "ftp://127.0.0.1:1/pkg", "gopher://127.0.0.1/",
                           "dict://127.0.0.1/",    "127.0.0.1/pkg",         "",
                           "http//127.0.0.1/pkg"};
    for (const char* szUrl : kUrls) {
        SCOPED_TRACE(szUrl);
        m_rec = Recorder{};
        HttpDownloader downloader(m_rec.Make());
        EXPECT_FALSE(downloader.StartFileTask(szUrl, m_strDest));
        // A false return is still followed by an error callback, but only once the queue runs, so
        // a caller is never called back from inside StartFileTask.
        EXPECT_EQ(m_rec.nErrors, 0) << "refusal must be posted, not called back at once";
        UiThreadQueue::Instance().RunPending();
        ExpectErrorWithoutFile(DownloadError::kRefused);
    }
}

// The stalled first task keeps the path occupied. The second must be refused without a request of
// its own and without disturbing the first, which still runs until it is cancelled and then
// reports the second error.
TEST_F(DownloaderTest, RefusesASecondTaskToAPathStillBeingWritten) {
    m_server.SetRoute(
        "/pkg",
        {200, RandomBytes(500000, 4), {}, Framing::kContentLength, Fault::kStallAfter, 100000});
    HttpDownloader downloader(m_rec.Make());
    ASSERT_TRUE(downloader.StartFileTask(m_server.Url("/pkg"), m_strDest));
    EXPECT_FALSE(downloader.StartFileTask(m_server.Url("/pkg"), m_strDest));
    ASSERT_TRUE(DrainUntil([&] { return m_rec.nErrors == 1; }));
    EXPECT_EQ(m_rec.nErrorCode, static_cast<int>(DownloadError::kRefused));
    ASSERT_TRUE(DrainUntil([&] { return m_server.Requests("/pkg") > 0; }));
    // Checked after the first request has arrived; a count of 2 would mean that the refused task
    // had contacted the server as well.
    EXPECT_EQ(m_server.Requests("/pkg"), 1);
    EXPECT_EQ(downloader.RunningTasks(), 1u);
    downloader.CancelAll();
    ASSERT_TRUE(DrainUntil([&] { return m_rec.nErrors == 2; }));
    EXPECT_EQ(m_rec.nErrorCode, static_cast<int>(DownloadError::kCanceled));
}

// A missing parent folder gives ENOENT and a plain file used as a folder gives ENOTDIR. The
// message must name the ".part" path, the one that could not be opened.
TEST_F(DownloaderTest, UnwritableDestinationFailsBeforeAnyRequest) {
    WriteWholeFile(m_dir.File("plain-file"), "x");
    m_server.SetRoute("/pkg", {200, "data"});
    const struct {
        std::string strPath;
        int nErrno;
    } kCases[] = {{m_dir.File("no/such/dir/package.apk"), ENOENT},
                  {m_dir.File("plain-file/package.apk"), ENOTDIR}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.strPath);
        m_rec = Recorder{};
        m_strDest = c.strPath;
        Download(m_server.Url("/pkg"));
        ExpectErrorWithoutFile(DownloadError::kFile);
        EXPECT_EQ(m_rec.nInternal, c.nErrno);
        EXPECT_NE(m_rec.strError.find(c.strPath + ".part"), std::string::npos) << m_rec.strError;
    }
    // Still 0 after both rounds: the destination is opened before the server is contacted.
    EXPECT_EQ(m_server.Requests("/pkg"), 0);
}

TEST_F(DownloaderTest, WriteFailureMidBodyIsAnErrorAndLeavesNoFile) {
    // A file-size limit makes writes fail part way, as a full disk does.
    m_server.SetRoute("/pkg", {200, RandomBytes(1024 * 1024, 6)});
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, whose default action ends the process. With the signal
    // ignored, the write fails with EFBIG instead, which the downloader can report.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 64 KiB is well below the 1 MiB body. Only the soft limit is lowered, so it can be raised
    // again without privileges.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // A failed assertion inside Download returns only to this point, so the limit and the signal
    // handler, which apply to the whole process, are restored either way.
    Download(m_server.Url("/pkg"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    ExpectErrorWithoutFile(DownloadError::kFile);
    EXPECT_EQ(m_rec.nInternal, EFBIG);
    EXPECT_NE(m_rec.strError.find("cannot write"), std::string::npos) << m_rec.strError;
}

TEST_F(DownloaderTest, FailedRenameIsAnErrorAndLeavesThePathAlone) {
    // The final path is a folder: the body arrives but cannot be put in place.
    std::filesystem::create_directory(m_strDest);
    // The file inside shows afterwards that the folder was neither replaced nor emptied.
    WriteWholeFile(m_strDest + "/keep", "kept");
    m_server.SetRoute("/pkg", {200, "data"});
    Download(m_server.Url("/pkg"));
    // ExpectErrorWithoutFile wants nothing at the final path, but here the folder must survive, so
    // the results are checked one by one.
    EXPECT_EQ(m_rec.nSuccess, 0);
    ASSERT_EQ(m_rec.nErrors, 1);
    EXPECT_EQ(m_rec.nErrorCode, static_cast<int>(DownloadError::kFile));
    EXPECT_NE(m_rec.strError.find("cannot rename"), std::string::npos) << m_rec.strError;
    EXPECT_EQ(ReadWholeFile(m_strDest + "/keep"), "kept");
    EXPECT_FALSE(FileExists(m_strDest + ".part"));
}

}  // namespace
}  // namespace kavro::test
