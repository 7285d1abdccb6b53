// The recording sweep worker of this process (one per process, so these tests have a binary of
// their own): passes while enabled, skipped without Wi-Fi when mobile data is not allowed (with
// one notice per login), and a logout during an upload that leaves both lobby counters at 0 at
// once while the UI thread keeps reading them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/check_storage.h"
#include "recording/record_counters.h"
#include "recording/sftp_account.h"
#include "recording/sweep_timings.h"
#include "tests/recording/sftp_fixture.h"
#include "tests/recording/sweep_test_env.h"

namespace kavro::sshtest {
namespace {

using namespace kavro::recording;

constexpr int kWaitMs = 20000;

bool StartedAtLeast(const CSweepProgress& p, unsigned long n) {
    return p.nStarted >= n;
}
bool EndedAtLeast(const CSweepProgress& p, unsigned long n) {
    return p.nEnded >= n;
}
bool SkippedAtLeast(const CSweepProgress& p, unsigned long n) {
    return p.nSkipped >= n;
}

class SweepWorkerTest : public CSftpAccountSuite<::testing::Test, 3000> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CSftpAccountSuite::SetUp());
        SweepTimings().nPassIntervalMs = 100;
        SweepTimings().nUploadPauseMs = 0;
        g_bUseData = false;
    }
    void TearDown() override {
        IdleRecordingSweep();
        // The pass under way (if any) ends before the folders go.
        const unsigned long started = RecordingSweepProgress().nStarted;
        WaitForRecordingSweep(&EndedAtLeast, started, kWaitMs);
        SweepTimings().Reset();
        CSftpAccountSuite::TearDown();
    }

    CLogCapture m_log;
    CSweepFolders m_dirs;
    CTestPhone m_phone;
};

TEST_F(SweepWorkerTest, EnabledWorkerUploadsARecordOnItsOwn) {
    std::string line;
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0100", "01012345678", &line);
    m_dirs.WriteRecording(300, 3, "worker-audio");
    const unsigned long ended = RecordingSweepProgress().nEnded;
    g_bStorageThread = true;
    StartRecordingSweep();
    ASSERT_TRUE(WaitForRecordingSweep(&EndedAtLeast, ended + 1, kWaitMs));
    EXPECT_FALSE(FileExists(record));
    EXPECT_EQ(ReadFile(s_server->Root() + "/" + line + ".m4a"), "worker-audio");
    EXPECT_EQ(ReadRecordCounts().nSent, 1);
    // Idle again: both counters back to 0.
    IdleRecordingSweep();
    EXPECT_EQ(ReadRecordCounts().nSent, 0);
    EXPECT_EQ(ReadRecordCounts().nRemain, 0);
}

// The worker's owner stops and joins it; a later start begins a new one that works as the first.
TEST_F(SweepWorkerTest, AStoppedWorkerIsJoinedAndALaterStartBeginsAnother) {
    g_bStorageThread = true;
    StartRecordingSweep();
    StopRecordingSweep();  // returns once the worker has ended
    const unsigned long started = RecordingSweepProgress().nStarted;
    std::string line;
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0102", "01012345678", &line);
    m_dirs.WriteRecording(300, 3, "after-restart");
    NotifyRecordFileWritten();  // nobody is there to hear it
    EXPECT_EQ(RecordingSweepProgress().nStarted, started);
    EXPECT_TRUE(FileExists(record));
    StartRecordingSweep();
    ASSERT_TRUE(
        WaitForRecordingSweep(&EndedAtLeast, RecordingSweepProgress().nStarted + 1, kWaitMs));
    EXPECT_FALSE(FileExists(record));
    EXPECT_EQ(ReadFile(s_server->Root() + "/" + line + ".m4a"), "after-restart");
}

TEST_F(SweepWorkerTest, NoWifiWithoutMobileDataSkipsPassesAndSaysWhyOnce) {
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0101", "01012345678");
    m_dirs.WriteRecording(300, 3);
    m_phone.SetWifi(false);
    const CSweepProgress before = RecordingSweepProgress();
    g_bStorageThread = true;
    StartRecordingSweep();
    ASSERT_TRUE(WaitForRecordingSweep(&SkippedAtLeast, before.nSkipped + 3, kWaitMs));
    EXPECT_EQ(RecordingSweepProgress().nStarted, before.nStarted);
    EXPECT_TRUE(FileExists(record));
    EXPECT_EQ(m_phone.Toasts(), 1);
    EXPECT_EQ(m_phone.CallLogQueries(), 0);

    // Mobile data allowed: the next due pass runs.
    g_bUseData = true;
    ASSERT_TRUE(WaitForRecordingSweep(&EndedAtLeast, before.nStarted + 1, kWaitMs));
    EXPECT_FALSE(FileExists(record));
}

TEST_F(SweepWorkerTest, LogoutDuringAnUploadLeavesBothCountersAtZero) {
    for (int i = 0; i < 3; ++i) {
        m_dirs.WriteRecord(300 + i * 100, 60, "OUT", "C020" + std::to_string(i), "01012345678");
        m_dirs.WriteRecording(300 + i * 100, 3, std::string(200000, 'a'));
    }
    // The server stops answering the first recording's data: the pass hangs in the upload.
    s_server->SetFault("stall");
    std::atomic<bool> stop{false};
    std::atomic<int> readings{0};
    std::thread ui([&] {
        while (!stop.load()) {
            const CRecordCounts c = ReadRecordCounts();
            EXPECT_GE(c.nRemain, 0);
            EXPECT_GE(c.nSent, 0);
            ++readings;
            std::this_thread::yield();
        }
    });
    const unsigned long started = RecordingSweepProgress().nStarted;
    g_bStorageThread = true;
    StartRecordingSweep();
    ASSERT_TRUE(WaitForRecordingSweep(&StartedAtLeast, started + 1, kWaitMs));
    for (int i = 0; i < 2000 && s_server->Log().find("stalling") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(s_server->Log().find("stalling"), std::string::npos);
    EXPECT_EQ(ReadRecordCounts().nRemain, 3) << "the pass is still deciding";

    IdleRecordingSweep();
    EXPECT_EQ(ReadRecordCounts().nRemain, 0);
    EXPECT_EQ(ReadRecordCounts().nSent, 0);
    s_server->SetFault("");
    ASSERT_TRUE(WaitForRecordingSweep(&EndedAtLeast, started + 1, kWaitMs));
    EXPECT_EQ(ReadRecordCounts().nRemain, 0) << "the finished pass did not move them again";
    EXPECT_EQ(ReadRecordCounts().nSent, 0);
    stop = true;
    ui.join();
    EXPECT_GT(readings.load(), 0);
}

}  // namespace
}  // namespace kavro::sshtest
