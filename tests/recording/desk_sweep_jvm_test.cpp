// The sweep against the desktop host's phone over real JNI (Wi-Fi, call log) and the embedded
// SFTP server: an answered outbound call's recording arrives with its metadata under the record
// line's name, an unanswered call's record file is removed, a redial does not answer for the
// call before it, and a connected call the phone did not record gives up with its error log on
// the server.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/features.h"
#include "engine/ui_thread_queue.h"
#include "foundation/host_config.h"
#include "foundation/record_info.h"
#include "foundation/record_info_file.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "host/entry_handlers.h"
#include "host/jni_bridge.h"
#include "recording/record_counters.h"
#include "recording/record_pass.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "recording/sweep_timings.h"
#include "tests/host/jvm_fixture.h"
#include "tests/recording/recording_test_env.h"
#include "tests/recording/sftp_fixture.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr char kNumber[] = "01012345678";

class DeskSweep : public kavro::sshtest::CSftpServerSuite<> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CSftpServerSuite::SetUp());
        kavro::host::EntryHandlers().Uninstall();
        kavro::engine::UiThreadQueue::Instance().Clear();
        ASSERT_EQ(kavro::test::Control("reset"), "OK");
        kavro::host::EntryHandlers().Amend([](kavro::host::CEntryHandlers& h) {
            h.ReturnNative = [](int, const std::string&) {};
        });
        JniBridge::CheckPermission();  // the configuration, folders included
        ASSERT_TRUE(kavro::test::WaitUntil(
            [] { return kavro::engine::UiThreadQueue::Instance().Size() > 0; }));
        kavro::engine::UiThreadQueue::Instance().RunPending();
        for (CSharedText* dir : {&g_strAutoRecordDir, &g_strAutoRecordTxtDir, &g_strM4aDir}) {
            std::error_code ec;
            for (const auto& e : fs::directory_iterator(dir->Get(), ec)) {
                fs::remove_all(e.path(), ec);
            }
        }
        // The call end stores the record file, as the call workflow does.
        kavro::host::EntryHandlers().Amend([this](kavro::host::CEntryHandlers& h) {
            h.DisconnectCall = [this](const std::string& text) {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto outcome = kavro::calls::WriteRecordInfoFile(g_strAutoRecordTxtDir.Get(),
                                                                       m_start, CMyTime(), text);
                m_records.push_back(outcome.path);
            };
        });
        JniBridge::RegisterPhoneState(true);  // call ends are reported while registered
        kavro::sshtest::UseShortSftpLimits();
        kavro::sshtest::UseEmbeddedServer(*s_server);
        g_strServerFTPDir.Set("/");
        // The pass runs right after the call instead of 20 seconds later.
        kavro::recording::SweepTimings().nRecentCallSeconds = -1;
        kavro::recording::SweepTimings().nUploadPauseMs = 0;
        g_bStorageThread = true;
    }
    void TearDown() override {
        kavro::test::Control("hangup");
        kavro::test::Control("reset");
        kavro::recording::SweepTimings().Reset();
        TimeLimits().Reset();
        ClearSftpAccount();
        g_bStorageThread = false;
        kavro::host::EntryHandlers().Uninstall();
        kavro::engine::UiThreadQueue::Instance().Clear();
        CSftpServerSuite::TearDown();
    }

    // Places a call (the host's own answer and talk settings apply) and waits for its record
    // file; returns the record line.
    std::string Call(const std::string& callId) {
        kavro::calls::RecordIdentity identity;
        identity.uploadServer = "127.0.0.1";
        identity.userId = "user01";
        identity.serviceId = "svc01";
        identity.agentName = "agent";
        identity.ownNumber = "01099990000";
        CMyTime start;
        {
            // Set before the call is placed, because the call-end handler reads it for the record
            // file. The record line below is built from the same start.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_start = start;
        }
        const std::string text =
            kavro::calls::BuildOutboundRecordInfo(identity, callId, kNumber, "0", start);
        const size_t before = Records().size();
        JniBridge::SendCall(text, kNumber);
        // EXPECT rather than ASSERT, since gtest's fatal checks can only be used in functions that
        // return void. The failure reaches the caller as the empty string below.
        EXPECT_TRUE(kavro::test::WaitUntil([&] { return Records().size() > before; }, 30s));
        // The record file can appear before the phone is idle again, so both are awaited.
        EXPECT_TRUE(kavro::test::WaitUntil([] { return JniBridge::IsIdle(); }));
        return Records().size() > before ? text : std::string();
    }
    // Returns a copy taken under the mutex, so callers can go through it while the handler adds to
    // the original.
    std::vector<std::string> Records() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    kavro::recording::CSweepPassReport Pass() {
        // A new client for each pass, so no session carries over from an earlier one.
        SFTPClient client;
        return kavro::recording::CSweepPass(client).Run(
            kavro::recording::RecordCounterGeneration());
    }

    std::mutex m_mutex;
    CMyTime m_start;                     // guarded by m_mutex: the call's start
    std::vector<std::string> m_records;  // guarded by m_mutex
};

TEST_F(DeskSweep, AnsweredCallArrivesWithItsMetadata) {
    ASSERT_EQ(kavro::test::Control("answer-delay 100"), "OK");
    ASSERT_EQ(kavro::test::Control("talk-time 4500"), "OK");
    const std::string line = Call("C7001");
    // Fatal on purpose: a non-empty line also means that a record file was stored, which
    // Records().back() below relies on.
    ASSERT_FALSE(line.empty());
    const auto report = Pass();
    EXPECT_EQ(report.nUploaded, 1u);
    const std::string remote = s_server->Root() + "/" + line;
    EXPECT_TRUE(fs::exists(remote + ".m4a"));
    // The metadata travels as a second file beside the recording, with the extension .m4atxt.
    EXPECT_NE(kavro::sshtest::ReadFile(remote + ".m4atxt").find("model("), std::string::npos);
    // The record file is the sweep's work item, so it goes once the upload is done, while the
    // recording itself is kept.
    EXPECT_FALSE(fs::exists(Records().back()));
    // Counts the folder's entries; exactly one holds only because SetUp emptied the folder.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(g_strAutoRecordDir.Get()), fs::directory_iterator()),
        1)
        << "the recording stays on the phone";
    EXPECT_NE(kavro::test::ReadFile(kavro::test::DataDir() + "/journal.txt").find("\tcall-log\t"),
              std::string::npos);
}

TEST_F(DeskSweep, UnansweredCallIsRemoved) {
    ASSERT_EQ(kavro::test::Control("answer-delay -1"), "OK");
    ASSERT_EQ(kavro::test::Control("ring-timeout 300"), "OK");
    ASSERT_FALSE(Call("C7002").empty());
    const auto report = Pass();
    // Counted apart from uploads and settled in a single pass.
    EXPECT_EQ(report.nNotConnected, 1u);
    EXPECT_FALSE(fs::exists(Records().back()));
}

TEST_F(DeskSweep, ConnectedCallWithoutRecordingUploadsTheErrorLog) {
    ASSERT_EQ(kavro::test::Control("record off"), "OK");
    ASSERT_EQ(kavro::test::Control("answer-delay 100"), "OK");
    ASSERT_EQ(kavro::test::Control("talk-time 4500"), "OK");
    const std::string line = Call("C7003");
    ASSERT_FALSE(line.empty());
    // The report is not looked at; the files and the journal show the outcome.
    Pass();
    EXPECT_FALSE(fs::exists(Records().back()));
    // The error log takes the metadata file's name with .err added, so it sits on the server where
    // the call's metadata would have been.
    EXPECT_NE(kavro::sshtest::ReadFile(s_server->Root() + "/" + line + ".m4atxt.err")
                  .find("Not found m4a file"),
              std::string::npos);
    EXPECT_NE(kavro::test::ReadFile(kavro::test::DataDir() + "/journal.txt").find("notification"),
              std::string::npos);
}

// A call to a number dialled again soon after (a redial, or the first call of the next run)
// is judged by its own call-log entry: the later call's short talk does not make the earlier
// answered call "not connected", which would drop its record and never send its recording.
TEST_F(DeskSweep, ARedialDoesNotAnswerForTheCallBeforeIt) {
    ASSERT_EQ(kavro::test::Control("answer-delay 100"), "OK");
    ASSERT_EQ(kavro::test::Control("talk-time 4500"), "OK");
    const std::string answered = Call("C7004");
    ASSERT_FALSE(answered.empty());
    ASSERT_EQ(kavro::test::Control("talk-time 1200"), "OK");
    const std::string redial = Call("C7005");
    ASSERT_FALSE(redial.empty());
    const auto report = Pass();
    EXPECT_EQ(report.nUploaded, 1u);
    EXPECT_EQ(report.nNotConnected, 1u);
    EXPECT_TRUE(fs::exists(s_server->Root() + "/" + answered + ".m4a"))
        << "the answered call was taken for its redial";
    EXPECT_FALSE(fs::exists(s_server->Root() + "/" + redial + ".m4a"));
}

// The scene starts (and runs the log retention) before the host has named the log folder; the
// retention runs again when the host delivers it.
TEST_F(DeskSweep, OldLogsGoOnceTheHostNamesTheLogFolder) {
    const std::string logDir = g_strLogDir.Get();
    ASSERT_FALSE(logDir.empty());
    CMyTime old;
    old.AddDay(-9);
    CMyTime recent;
    recent.AddDay(-3);
    const std::string oldLog = logDir + "/" + old.GetDateSeqYMD() + "_01000000000.log";
    const std::string recentLog = logDir + "/" + recent.GetDateSeqYMD() + "_01000000000.log";
    ASSERT_TRUE(kavro::sshtest::WriteFile(oldLog, "old\n"));
    ASSERT_TRUE(kavro::sshtest::WriteFile(recentLog, "recent\n"));
    kavro::app::InstallFeatures();
    JniBridge::CheckPermission();  // the host delivers its configuration again
    const bool removed = kavro::test::WaitUntil([&] { return !fs::exists(oldLog); });
    kavro::app::RemoveFeatures();
    EXPECT_TRUE(removed) << "a log 9 days old survived the host's configuration";
    EXPECT_TRUE(fs::exists(recentLog));
    fs::remove(recentLog);
}

}  // namespace
