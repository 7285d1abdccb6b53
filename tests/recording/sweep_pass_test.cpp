// One sweep pass end to end against the embedded SFTP server: answered outbound and inbound
// calls uploaded with their metadata under the record line's name, unanswered and ID-less calls
// removed, a connected call without a recording given up with its error log uploaded, a server
// that is down keeping the record for the retry schedule, the "#" remote name, recordings paired
// once per pass, files still being written and lines that cannot name files left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <tuple>

#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/call_file_names.h"
#include "recording/record_counters.h"
#include "recording/record_pass.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "recording/sweep_timings.h"
#include "tests/recording/sftp_fixture.h"
#include "tests/recording/sweep_test_env.h"

namespace kavro::sshtest {
namespace {

using kavro::recording::CSweepPass;
using kavro::recording::ReadRecordCounts;
using kavro::recording::RecordCounterGeneration;
using kavro::recording::SweepTimings;

// The test phone answers 30 seconds for a number with no answer of its own, so calls to this one
// count as connected until a test changes that with SetCallLog.
constexpr const char* kCustomer = "01012345678";

class SweepPassTest : public CSftpAccountSuite<> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CSftpAccountSuite::SetUp());
        SweepTimings().nUploadPauseMs = 0;
        g_bStorageThread = true;
        g_bAlarm = true;
        kavro::recording::IdleRecordCounters();
        g_bStorageThread = true;
        m_nTotal = g_nTotal.load();
        m_nIn = g_nIn.load();
        m_nOut = g_nOut.load();
        m_nNoConnect = g_nNoConnect.load();
    }
    void TearDown() override {
        SweepTimings().Reset();
        g_bStorageThread = false;
        CSftpAccountSuite::TearDown();
    }

    kavro::recording::CSweepPassReport Pass() {
        SFTPClient client;
        return CSweepPass(client).Run(RecordCounterGeneration());
    }
    kavro::recording::CSweepPassReport PassAt(const CMyTime& now) {
        SFTPClient client;
        return CSweepPass(client).Run(RecordCounterGeneration(), now);
    }
    // A call of seconds that ended endedAgo seconds before now.
    std::string RecordEndedBefore(const CMyTime& now, int endedAgo, int seconds,
                                  const std::string& callId, const std::string& customer,
                                  std::string* line = nullptr) {
        CMyTime end = now;
        end.AddSecond(-endedAgo);
        CMyTime start = end;
        start.AddSecond(-seconds);
        return m_dirs.WriteRecordText(start, end, RecordText(start, "OUT", callId, customer), line);
    }
    std::string Remote(const std::string& name) const { return s_server->Root() + "/" + name; }

    CLogCapture m_log;
    CSweepFolders m_dirs;
    // Declared last and so destroyed first: the phone's callbacks are gone before the folders are.
    CTestPhone m_phone;
    int m_nTotal = 0, m_nIn = 0, m_nOut = 0, m_nNoConnect = 0;
};

TEST_F(SweepPassTest, AnsweredOutboundAndInboundCallsAreUploadedWithTheirMetadata) {
    std::string outLine, inLine;
    // This call ran from 300 to 240 seconds ago and its recording is stamped 298 seconds ago,
    // inside it. The inbound call ran from 200 to 160 seconds ago, with a recording at 199.
    const std::string outRecord = m_dirs.WriteRecord(300, 60, "OUT", "C0001", kCustomer, &outLine);
    const std::string inRecord =
        m_dirs.WriteRecord(200, 40, "IN", "20261225101010000001", "0212345678", &inLine);
    const std::string outRecording = m_dirs.WriteRecording(300, 2, "outbound-audio");
    const std::string inRecording = m_dirs.WriteRecording(200, 1, "inbound-audio-longer");
    // An error count of an earlier failure whose wait has run out goes with the upload.
    const std::string countPath = m_dirs.ErrDir() + "/" + outLine;
    ASSERT_TRUE(WriteFile(countPath, "0/20200101000000"));

    const auto report = Pass();

    EXPECT_EQ(report.nRecordFiles, 2u);
    EXPECT_EQ(report.nUploaded, 2u);
    EXPECT_EQ(ReadFile(Remote(outLine + ".m4a")), "outbound-audio");
    EXPECT_EQ(ReadFile(Remote(inLine + ".m4a")), "inbound-audio-longer");
    // The size is the byte count of the recording: 14 for "outbound-audio" and 20 for
    // "inbound-audio-longer". OS(14) is the version text set by CSweepFolders and matches the
    // first size only by chance.
    EXPECT_EQ(ReadFile(Remote(outLine + ".m4atxt")),
              "size(14) model(desk-phone) OS(14) version(3.1.0) version code(31)");
    EXPECT_EQ(ReadFile(Remote(inLine + ".m4atxt")),
              "size(20) model(desk-phone) OS(14) version(3.1.0) version code(31)");
    EXPECT_FALSE(FileExists(outRecord));
    EXPECT_FALSE(FileExists(inRecord));
    EXPECT_FALSE(FileExists(countPath));
    // The local metadata file would have the recording's file name with "txt" appended, such as
    // Call_261225_101010.m4atxt; none may be left after the upload.
    EXPECT_FALSE(FileExists(m_dirs.M4aDir() + "/" +
                            outRecording.substr(outRecording.rfind('/') + 1) + "txt"));
    EXPECT_TRUE(FileExists(outRecording)) << "the recording stays on the phone";
    EXPECT_TRUE(FileExists(inRecording));
    const auto counts = ReadRecordCounts();
    EXPECT_EQ(counts.nRemain, 0);
    EXPECT_EQ(counts.nSent, 2);
    EXPECT_EQ(g_nOut - m_nOut, 1);
    EXPECT_EQ(g_nIn - m_nIn, 1);
    EXPECT_EQ(g_nTotal - m_nTotal, 2);
    const std::string log = m_log.Since();
    EXPECT_NE(log.find("g_vtAutoRecordTxtFiles Search (2)"), std::string::npos) << log;
    EXPECT_NE(log.find("GetCallLog(01012345678, 30, OUT) connected_ok"), std::string::npos);
    EXPECT_NE(log.find("FtpWrite m4a send success IP(127.0.0.1) (" + outRecording + ") to (/" +
                       outLine + ".m4a)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("FtpWrite m4atxt send success"), std::string::npos);
    EXPECT_NE(log.find("err (" + countPath + ") continue."), std::string::npos) << log;
}

TEST_F(SweepPassTest, UnansweredCallIsRemovedAndItsRecordingKept) {
    const std::string record = m_dirs.WriteRecord(300, 3, "OUT", "C0002", kCustomer);
    const std::string recording = m_dirs.WriteRecording(300, 1);
    // An answer of 0 leaves the decision to the record's own duration. 4 seconds would count as
    // connected; the 3 seconds written above do not.
    m_phone.SetCallLog(kCustomer, 0);
    const auto report = Pass();
    EXPECT_EQ(report.nNotConnected, 1u);
    EXPECT_FALSE(FileExists(record));
    EXPECT_TRUE(FileExists(recording));
    EXPECT_EQ(g_nNoConnect - m_nNoConnect, 1);
    EXPECT_EQ(g_nTotal - m_nTotal, 1);
    EXPECT_EQ(ReadRecordCounts().nRemain, 0);
    EXPECT_EQ(ReadRecordCounts().nSent, 0);
    EXPECT_NE(m_log.Since().find("Call is not connected remove file(" + record + ") result(0)"),
              std::string::npos);
}

// A failed call-log look-up counts a long call as connected: its failed upload writes a count
// file. When a later look-up finds it was not connected, the count file goes with the record
// file (nothing else would ever read or remove it).
TEST_F(SweepPassTest, ACallFoundNotConnectedAfterAFailedUploadLeavesNoCountFile) {
    std::string line;
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0009", kCustomer, &line);
    m_dirs.WriteRecording(300, 2);
    const std::string countPath = m_dirs.ErrDir() + "/" + line;
    m_phone.SetCallLog(kCustomer, -1);
    g_nFTPServerPort = static_cast<uint16_t>(testsupport::UnusedLoopbackPort());
    Pass();
    ASSERT_EQ(ReadFile(countPath).substr(0, 2), "0/");
    UseEmbeddedServer(*s_server);
    ASSERT_TRUE(WriteFile(countPath, "0/20200101000000"));
    m_phone.SetCallLog(kCustomer, 2);
    m_log.Mark();
    EXPECT_EQ(Pass().nNotConnected, 1u);
    EXPECT_FALSE(FileExists(record));
    EXPECT_FALSE(FileExists(countPath)) << m_log.Since();
    EXPECT_NE(m_log.Since().find("remove file(" + countPath + ") result(0)"), std::string::npos);
}

TEST_F(SweepPassTest, CallWithoutIdIsRemovedWithoutAskingTheCallLog) {
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "", kCustomer);
    Pass();
    EXPECT_FALSE(FileExists(record));
    EXPECT_EQ(m_phone.CallLogQueries(), 0);
    EXPECT_NE(m_log.Since().find("callid is empty(" + record +
                                 ") telnum(01012345678) type(OUT) "
                                 "remove(0)"),
              std::string::npos);
}

TEST_F(SweepPassTest, ConnectedCallWithoutRecordingUploadsTheErrorLog) {
    std::string line;
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0003", kCustomer, &line);
    // A recording of the same day outside the call is listed in the error message.
    const std::string other = m_dirs.WriteRecording(300, -100);
    Pass();
    EXPECT_FALSE(FileExists(record));
    const std::string errorLog = ReadFile(Remote(line + ".m4atxt.err"));
    // duration(30) is the phone's default call-log answer, not the 60 seconds between the record's
    // start and end.
    EXPECT_NE(errorLog.find("Not found m4a file (" + line + ".m4a) duration(30) txt file(" +
                            record + ") found call path list(\n" + other + "\n)"),
              std::string::npos)
        << errorLog;
    EXPECT_EQ(m_phone.Notifications(), 1);
    EXPECT_FALSE(FileExists(m_dirs.ErrDir() + "/" + line)) << "no count file for a give-up";
}

// The give-up's error report usually fails with the uploads before it: it is kept and sent by
// a later pass, while the record file leaves the queue at the give-up.
TEST_F(SweepPassTest, AGiveUpsErrorReportArrivesAtALaterPass) {
    std::string line;
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0130", kCustomer, &line);
    g_nFTPServerPort = static_cast<uint16_t>(testsupport::UnusedLoopbackPort());
    auto report = Pass();
    EXPECT_FALSE(FileExists(record));
    EXPECT_EQ(report.nUnsentReports, 1);
    EXPECT_EQ(ReadRecordCounts().nRemain, 0);
    UseEmbeddedServer(*s_server);
    report = Pass();
    EXPECT_EQ(report.nUnsentReports, 0);
    EXPECT_NE(ReadFile(Remote(line + ".m4atxt.err")).find("Not found m4a file"), std::string::npos);
    EXPECT_FALSE(FileExists(m_dirs.M4aDir() + "/" + line + ".m4atxt.err"));
}

TEST_F(SweepPassTest, ServerDownKeepsTheRecordAndRetriesOnTheSchedule) {
    std::string line;
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0004", kCustomer, &line);
    const std::string recording = m_dirs.WriteRecording(300, 5, "retry-audio");
    const std::string countPath = m_dirs.ErrDir() + "/" + line;
    g_nFTPServerPort = static_cast<uint16_t>(testsupport::UnusedLoopbackPort());

    Pass();
    EXPECT_TRUE(FileExists(record));
    EXPECT_EQ(ReadFile(countPath).substr(0, 2), "0/");
    EXPECT_EQ(ReadRecordCounts().nRemain, 0) << "decided for this pass";

    // The minute has not run out: the next pass holds it back without an attempt.
    m_log.Mark();
    Pass();
    EXPECT_EQ(m_log.Since().find("FtpWrite"), std::string::npos);
    EXPECT_EQ(ReadFile(countPath).substr(0, 2), "0/");

    // Two minutes later (the failure moved back) and the server up again: uploaded.
    ASSERT_TRUE(WriteFile(countPath, "0/20200101000000"));
    UseEmbeddedServer(*s_server);
    Pass();
    EXPECT_FALSE(FileExists(record));
    EXPECT_FALSE(FileExists(countPath));
    EXPECT_EQ(ReadFile(Remote(line + ".m4a")), "retry-audio");
    EXPECT_TRUE(FileExists(m_dirs.M4aDir() + "/" + line + ".m4atxt.err"))
        << "the error log of the failure stays until the agent deletes error logs";
}

TEST_F(SweepPassTest, RecentCallIsLeftForALaterPass) {
    // The call ended 5 seconds ago, inside the 20-second wait after a call. Its recording is there
    // and would match, so the wait alone holds the record back.
    const std::string record = m_dirs.WriteRecord(65, 60, "OUT", "C0005", kCustomer);
    m_dirs.WriteRecording(65, 1);
    Pass();
    EXPECT_TRUE(FileExists(record));
    EXPECT_EQ(m_phone.CallLogQueries(), 0);
    // 5 seconds, or 6 when the second turned between writing the file and the pass.
    EXPECT_TRUE(std::regex_search(
        m_log.Since(),
        std::regex(R"(Last call time is not over 01012345678 second\(20\) IntervalSec\([56]\))")))
        << m_log.Since();
    // A call left for later also counts as decided in this pass, so the remaining count still ends
    // at 0.
    EXPECT_EQ(ReadRecordCounts().nRemain, 0);
}

// The call must have ended more than 19 seconds before the pass: at 19 it waits, at 20 it is
// taken (here an unanswered call, removed once taken).
TEST_F(SweepPassTest, ACallIsTakenTwentySecondsAfterItsEndNotNineteen) {
    struct Case {
        int endedAgo;
        bool taken;
    } cases[] = {{19, false}, {20, true}, {0, false}, {21, true}};
    for (const Case& c : cases) {
        const CMyTime now;
        const std::string record = RecordEndedBefore(now, c.endedAgo, 3, "C0100", kCustomer);
        m_phone.SetCallLog(kCustomer, 0);
        const int asked = m_phone.CallLogQueries();
        m_log.Mark();
        const auto report = PassAt(now);
        EXPECT_EQ(m_phone.CallLogQueries() - asked, c.taken ? 1 : 0) << c.endedAgo;
        EXPECT_EQ(FileExists(record), !c.taken) << c.endedAgo;
        EXPECT_EQ(report.nHeldBack, c.taken ? 0u : 1u) << c.endedAgo;
        EXPECT_EQ(ReadRecordCounts().nRemain, 0) << c.endedAgo;
        if (!c.taken) {
            EXPECT_NE(m_log.Since().find("Last call time is not over 01012345678 second(20) "
                                         "IntervalSec(" +
                                         std::to_string(c.endedAgo) + ")"),
                      std::string::npos)
                << m_log.Since();
        }
        std::remove(record.c_str());
    }
}

// An unanswered call takes its recording out of the pass: the next call whose times hold the
// same recording must not pair with it.
TEST_F(SweepPassTest, AnUnansweredCallKeepsItsRecordingFromTheNextCall) {
    const std::string first = "01011110000", second = "01022220000";
    std::string firstLine, secondLine;
    const std::string a = m_dirs.WriteRecord(300, 100, "OUT", "C0101", first, &firstLine);
    const std::string b = m_dirs.WriteRecord(290, 100, "OUT", "C0102", second, &secondLine);
    m_dirs.WriteRecording(300, 20, "shared-audio");
    // The one listed first is the unanswered one (2 seconds in the call log: not connected
    // however long the call lasted by the console's clock).
    const auto listed = CSweepPass::ListRecordFiles(nullptr);
    ASSERT_EQ(listed.size(), 2u);
    const bool aFirst = listed[0] == a;
    m_phone.SetCallLog(aFirst ? first : second, 2);
    m_phone.SetCallLog(aFirst ? second : first, 30);
    const std::string answered = aFirst ? secondLine : firstLine;

    const auto report = Pass();
    EXPECT_EQ(report.nNotConnected, 1u);
    EXPECT_EQ(report.nUploaded, 0u);
    EXPECT_FALSE(FileExists(Remote(answered + ".m4a")))
        << "the answered call took the unanswered call's recording";
    EXPECT_NE(ReadFile(Remote(answered + ".m4atxt.err")).find("Not found m4a file"),
              std::string::npos);
}

// The recording's upload asks for its size: a server that holds a different size has not
// stored the recording, and the call is kept for its retry.
TEST_F(SweepPassTest, ARecordingOfAnotherSizeOnTheServerIsAFailedUpload) {
    std::string line;
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0103", kCustomer, &line);
    m_dirs.WriteRecording(300, 5, "sized-audio");
    s_server->SetFault("wrong-size");
    const auto report = Pass();
    s_server->SetFault("");
    EXPECT_EQ(report.nUploaded, 0u);
    EXPECT_TRUE(FileExists(record));
    EXPECT_EQ(ReadFile(m_dirs.ErrDir() + "/" + line).substr(0, 2), "0/");
    EXPECT_NE(
        ReadFile(m_dirs.M4aDir() + "/" + line + ".m4atxt.err").find("send failed different size"),
        std::string::npos);
    EXPECT_FALSE(FileExists(Remote(line + ".m4atxt")))
        << "the metadata followed a failed recording";
}

// The two uploads of a call write the same log lines and error texts whichever of them fails:
// IT staff read which file went where, how long it took and what the retry will send again.
TEST_F(SweepPassTest, EachUploadLogsWhereItWentAndAFailureNamesItsFile) {
    struct Case {
        const char* name;
        const char* failAt;  // the checkpoint from which the server's disk is full ("" none)
        bool recordingSent;
        bool metadataSent;
    };
    const Case cases[] = {
        {"BothSent", "", true, true},
        {"RecordingFails", "before-m4a", false, false},
        {"MetadataFails", "between-m4a-m4atxt", true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line;
        const std::string callId = "C02" + std::to_string(n);
        const std::string record =
            m_dirs.WriteRecord(300 + 100 * n, 60, "OUT", callId, kCustomer, &line);
        const std::string recording =
            m_dirs.WriteRecording(300 + 100 * n, 2, "audio-of-" + std::string(c.name));
        ++n;
        const std::string metadata =
            m_dirs.M4aDir() + "/" + recording.substr(recording.rfind('/') + 1) + "txt";
        const std::string failAt = c.failAt;
        m_phone.OnCheckpoint([&](const char* point) {
            if (failAt == point) {
                s_server->SetFault("disk-full");
            }
        });
        m_log.Mark();
        const auto report = Pass();
        m_phone.OnCheckpoint(nullptr);
        s_server->SetFault("");
        const std::string log = m_log.Since();
        const std::string size =
            std::to_string(std::string("audio-of-").size() + std::string(c.name).size());
        const std::regex recordingLine(
            "FtpWrite m4a send " + std::string(c.recordingSent ? "success" : "fail") +
            " IP\\(127\\.0\\.0\\.1\\) \\(" + recording + "\\) to \\(/" + line +
            "\\.m4a\\) time\\([0-9]+ms\\) size\\(" + size + "\\)\n");
        EXPECT_TRUE(std::regex_search(log, recordingLine)) << log;
        const std::string err = m_dirs.M4aDir() + "/" + line + ".m4atxt.err";
        if (!c.recordingSent) {
            EXPECT_EQ(log.find("FtpWrite m4atxt send"), std::string::npos) << log;
            EXPECT_NE(ReadFile(err).find("send failed (" + recording + " to /" + line + ".m4a)"),
                      std::string::npos)
                << ReadFile(err);
        } else {
            const std::regex metadataLine(
                "FtpWrite m4atxt send " + std::string(c.metadataSent ? "success" : "fail") +
                " IP\\(127\\.0\\.0\\.1\\) \\(" + metadata + "\\) to \\(/" + line +
                "\\.m4atxt\\) time\\([0-9]+ms\\)\n");
            EXPECT_TRUE(std::regex_search(log, metadataLine)) << log;
        }
        if (c.recordingSent && !c.metadataSent) {
            EXPECT_NE(ReadFile(err).find("send failed (" + metadata + " to /" + line + ".m4atxt)"),
                      std::string::npos)
                << ReadFile(err);
        }
        EXPECT_EQ(report.nUploaded, c.metadataSent ? 1u : 0u);
        EXPECT_EQ(FileExists(record), !c.metadataSent) << "kept for the retry when a file failed";
        EXPECT_EQ(FileExists(Remote(line + ".m4a")), c.recordingSent);
        EXPECT_EQ(FileExists(Remote(line + ".m4atxt")), c.metadataSent);
    }
}

// A pass killed after its uploads and before its removals leaves the call's files whole on the
// server and its record file on the phone. The retry keeps what the server holds whole instead
// of truncating it and then failing (a full disk here): such a call is decided as uploaded.
// What the server holds that is not the call's file whole is sent again.
TEST_F(SweepPassTest, AFileTheServerHoldsWholeIsKeptAndAnythingElseIsSentAgain) {
    enum class EHeld { kNothing, kWhole, kShorter, kSameSizeOtherBytes };
    struct Case {
        const char* name;
        EHeld recording;  // what the server holds under the call's names before the pass
        EHeld metadata;
        const char* fault;  // the server's fault during the pass
        bool uploaded;
    };
    const Case cases[] = {
        {"BothWholeAndTheDiskFull", EHeld::kWhole, EHeld::kWhole, "disk-full", true},
        {"RecordingWholeAndTheDiskFull", EHeld::kWhole, EHeld::kNothing, "disk-full", false},
        {"RecordingWhole", EHeld::kWhole, EHeld::kNothing, "", true},
        {"RecordingCutShort", EHeld::kShorter, EHeld::kNothing, "", true},
        {"RecordingOfTheSameSizeWithOtherBytes", EHeld::kSameSizeOtherBytes, EHeld::kWhole, "",
         true},
        {"MetadataOfTheSameSizeWithOtherBytes", EHeld::kWhole, EHeld::kSameSizeOtherBytes, "",
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line;
        const std::string record = m_dirs.WriteRecord(300 + 100 * n, 60, "OUT",
                                                      "C03" + std::to_string(n), kCustomer, &line);
        const std::string body = "whole-audio-" + std::to_string(n);
        m_dirs.WriteRecording(300 + 100 * n, 2, body);
        ++n;
        const std::string metadata = "size(" + std::to_string(body.size()) +
                                     ") model(desk-phone) OS(14) version(3.1.0) version code(31)";
        const auto held = [](EHeld what, const std::string& whole) {
            switch (what) {
                case EHeld::kNothing:
                    return std::string();
                case EHeld::kWhole:
                    return whole;
                case EHeld::kShorter:
                    return whole.substr(0, whole.size() / 2);
                case EHeld::kSameSizeOtherBytes:
                    return std::string(whole.size(), 'x');
            }
            return std::string();
        };
        const std::string remoteRecording = Remote(line + ".m4a");
        const std::string remoteMetadata = Remote(line + ".m4atxt");
        for (const auto& [what, path, whole] : {std::tuple{c.recording, remoteRecording, body},
                                                std::tuple{c.metadata, remoteMetadata, metadata}}) {
            if (what != EHeld::kNothing) {
                ASSERT_TRUE(WriteFile(path, held(what, whole)));
            }
        }
        s_server->SetFault(c.fault);
        m_log.Mark();
        const auto report = Pass();
        s_server->SetFault("");
        const std::string log = m_log.Since();
        EXPECT_EQ(report.nUploaded, c.uploaded ? 1u : 0u) << log;
        EXPECT_EQ(FileExists(record), !c.uploaded) << log;
        EXPECT_EQ(ReadFile(remoteRecording), body) << "the server's recording is not whole\n"
                                                   << log;
        if (c.uploaded) {
            EXPECT_EQ(ReadFile(remoteMetadata), metadata) << log;
        } else {
            EXPECT_EQ(ReadFile(m_dirs.ErrDir() + "/" + line).substr(0, 2), "0/") << log;
        }
        if (c.recording == EHeld::kWhole) {
            EXPECT_NE(log.find("remote file (/" + line + ".m4a) already holds all " +
                               std::to_string(body.size()) + " bytes of "),
                      std::string::npos)
                << log;
        }
    }
}

// A recording folder that cannot be listed whole (missing, or a subfolder that cannot be read)
// would make every connected call "not found": given up, its recording never sent. Such calls
// wait for the next pass instead; what does not need the recordings is still decided.
TEST_F(SweepPassTest, ARecordingFolderThatCannotBeListedDecidesNoCallThatNeedsIt) {
    enum class EFolder { kMissing, kSubfolderUnreadable };
    for (const EFolder folder : {EFolder::kMissing, EFolder::kSubfolderUnreadable}) {
        std::string line;
        const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0110", kCustomer, &line);
        const std::string noId = m_dirs.WriteRecord(500, 60, "OUT", "", kCustomer);
        const std::string hidden = m_dirs.RecDir() + "/locked";
        ::mkdir(hidden.c_str(), 0755);
        ASSERT_TRUE(WriteFile(
            hidden + "/" + m_dirs.RecordingPath(300, 5).substr(m_dirs.RecDir().size() + 1),
            "locked-audio"));
        const std::string recDir = m_dirs.RecDir();
        if (folder == EFolder::kMissing) {
            g_strAutoRecordDir.Set(recDir + "/not-there");
        } else {
            ::chmod(hidden.c_str(), 0);
        }
        m_log.Mark();
        kavro::recording::CSweepPassReport report;
        {
            CNoReadOverride plainUser;
            ASSERT_TRUE(plainUser.Active());
            report = Pass();
        }
        ::chmod(hidden.c_str(), 0755);
        g_strAutoRecordDir.Set(recDir);
        const std::string log = m_log.Since();
        EXPECT_TRUE(FileExists(record)) << log;
        EXPECT_FALSE(FileExists(Remote(line + ".m4atxt.err"))) << "given up";
        EXPECT_FALSE(FileExists(m_dirs.ErrDir() + "/" + line)) << "counted as a failure";
        EXPECT_FALSE(FileExists(noId)) << "a call without ID needs no recording";
        EXPECT_EQ(report.nHeldBack, 1u);
        EXPECT_EQ(ReadRecordCounts().nRemain, 0) << "a waiting call holds the counter";
        EXPECT_EQ(m_phone.Notifications(), 0);
        EXPECT_NE(log.find(folder == EFolder::kMissing ? "cannot be listed: the calls that need "
                                                         "their recording wait for the next pass"
                                                       : "listed only in part"),
                  std::string::npos)
            << log;

        // Readable again: the call is uploaded from the subfolder.
        m_log.Mark();
        if (folder == EFolder::kSubfolderUnreadable) {
            EXPECT_EQ(Pass().nUploaded, 1u) << m_log.Since();
            EXPECT_EQ(ReadFile(Remote(line + ".m4a")), "locked-audio");
        }
        std::remove(record.c_str());
        std::filesystem::remove_all(hidden);
    }
}

// A record file or an error count file that cannot be read stays for the next pass, logged
// once a pass, and never holds the lobby's counter (exit and logout wait for it).
TEST_F(SweepPassTest, AnUnreadableRecordOrCountFileNeverHoldsTheCounter) {
    enum class EUnreadable { kRecordFile, kCountFile };
    for (const EUnreadable which : {EUnreadable::kRecordFile, EUnreadable::kCountFile}) {
        std::string line;
        std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0111", kCustomer, &line);
        const std::string countPath = m_dirs.ErrDir() + "/" + line;
        // A link to itself cannot be opened, also by root.
        const std::string target = which == EUnreadable::kRecordFile ? record : countPath;
        std::remove(target.c_str());
        ASSERT_EQ(::symlink(target.c_str(), target.c_str()), 0);
        for (int pass = 0; pass < 2; ++pass) {
            m_log.Mark();
            const auto report = Pass();
            const std::string log = m_log.Since();
            EXPECT_EQ(report.nHeldBack, 1u);
            EXPECT_EQ(ReadRecordCounts().nRemain, 0) << log;
            const std::string expected = which == EUnreadable::kRecordFile
                                             ? "(" + record + ") can't read"
                                             : "err (" + countPath + ") can't read";
            const size_t at = log.find(expected);
            EXPECT_NE(at, std::string::npos) << log;
            EXPECT_EQ(log.find(expected, at + 1), std::string::npos) << "logged twice in a pass";
            EXPECT_EQ(log.find("FtpWrite"), std::string::npos);
        }
        struct stat st {};
        EXPECT_EQ(::lstat(target.c_str(), &st), 0) << "the file is kept";
        std::remove(target.c_str());
        std::remove(record.c_str());
    }
}

// A record line too long for a local file name with ".m4atxt.err" (244 bytes) is uploaded like
// any other; its local error files get a shortened name, which the retry gate reads back.
TEST_F(SweepPassTest, LongRecordLinesAreUploadedAndCountedUnderAShortLocalName) {
    const auto longText = [](const CMyTime& start, size_t size, const std::string& id) {
        std::string text = RecordText(start, "OUT", id, kCustomer, "agent");
        const size_t agent = text.find("__agent__") + 2;
        text.insert(agent, std::string(size - text.size(), 'n'));
        return text;
    };
    // 246 bytes: the remote names still fit the server's file system.
    CMyTime start;
    start.AddSecond(-300);
    CMyTime end = start;
    end.AddSecond(60);
    std::string line;
    const std::string record =
        m_dirs.WriteRecordText(start, end, longText(start, 246, "C0112"), &line);
    ASSERT_EQ(line.size(), 246u);
    m_dirs.WriteRecording(300, 5, "long-line-audio");
    EXPECT_EQ(Pass().nUploaded, 1u) << m_log.Since();
    EXPECT_EQ(ReadFile(Remote(line + ".m4a")), "long-line-audio");
    EXPECT_TRUE(FileExists(Remote(line + ".m4atxt")));
    EXPECT_FALSE(FileExists(record));

    // 400 bytes: the server cannot store a name that long, so the upload fails and the error
    // files are written locally under the short name.
    std::string longLine;
    const std::string longRecord =
        m_dirs.WriteRecordText(start, end, longText(start, 400, "C0113"), &longLine);
    ASSERT_EQ(longLine.size(), 400u);
    m_dirs.WriteRecording(300, 6, "longer-line-audio");
    const auto failed = Pass();
    EXPECT_EQ(failed.nUploaded, 0u);
    EXPECT_EQ(failed.nRefused, 0u);
    const std::string name = kavro::recording::LocalCallName(longLine);
    EXPECT_LT(name.size(), longLine.size());
    EXPECT_EQ(ReadFile(m_dirs.ErrDir() + "/" + name).substr(0, 2), "0/");
    EXPECT_NE(ReadFile(m_dirs.M4aDir() + "/" + name + ".m4atxt.err").find("send failed"),
              std::string::npos);
    // Held back by that count for its minute.
    m_log.Mark();
    EXPECT_EQ(Pass().nHeldBack, 1u);
    EXPECT_EQ(m_log.Since().find("FtpWrite"), std::string::npos) << m_log.Since();
    EXPECT_TRUE(FileExists(longRecord));
}

// A recording is opened without being led out of the recording folder: a link is followed only
// to a regular file inside it; anything else is refused and counted as a failed upload.
TEST_F(SweepPassTest, ARecordingLinkIsFollowedOnlyToARegularFileInTheFolder) {
    const std::string outside = m_dirs.TxtDir() + "/../private-file";
    ASSERT_TRUE(WriteFile(outside, "private app data"));
    const std::string inside = m_dirs.RecDir() + "/sub";
    ::mkdir(inside.c_str(), 0755);
    ASSERT_TRUE(WriteFile(inside + "/real.m4a", "inside-audio"));
    ::mkfifo((inside + "/pipe").c_str(), 0600);
    struct Case {
        const char* name;
        std::string target;
        const char* refusal;  // nullptr: uploaded with the target's content
    } cases[] = {
        {"LinkOutOfTheFolder", outside, "leads outside the recording folder"},
        {"RelativeLinkOutOfTheFolder", "../private-file", "leads outside the recording folder"},
        {"LinkToAFileInTheFolder", inside + "/real.m4a", nullptr},
        {"LinkToAFifo", inside + "/pipe", "is not a regular file"},
        {"LinkToAFolder", inside, "is not a regular file"},
        {"DanglingLink", inside + "/gone.m4a", "leads nowhere"},
    };
    int id = 120;
    for (const Case& c : cases) {
        std::string line;
        const std::string record =
            m_dirs.WriteRecord(300, 60, "OUT", "C0" + std::to_string(id++), kCustomer, &line);
        const std::string recording = m_dirs.RecordingPath(300, 5);
        ASSERT_EQ(::symlink(c.target.c_str(), recording.c_str()), 0) << c.name;
        m_log.Mark();
        const auto report = Pass();
        const std::string log = m_log.Since();
        if (c.refusal == nullptr) {
            EXPECT_EQ(report.nUploaded, 1u) << c.name << log;
            EXPECT_EQ(ReadFile(Remote(line + ".m4a")), "inside-audio") << c.name;
        } else {
            EXPECT_EQ(report.nUploaded, 0u) << c.name;
            EXPECT_FALSE(FileExists(Remote(line + ".m4a"))) << c.name;
            EXPECT_TRUE(FileExists(record)) << c.name;
            EXPECT_EQ(ReadFile(m_dirs.ErrDir() + "/" + line).substr(0, 2), "0/") << c.name;
            EXPECT_NE(ReadFile(m_dirs.M4aDir() + "/" + line + ".m4atxt.err")
                          .find(std::string("send failed refused: it ") + c.refusal),
                      std::string::npos)
                << c.name << log;
            EXPECT_NE(log.find("m4a file(" + recording + ") refused: "), std::string::npos)
                << c.name << log;
            std::remove(record.c_str());
        }
        std::remove(recording.c_str());
    }
}

TEST_F(SweepPassTest, HashNumberIsUploadedUnderItsRecordForm) {
    std::string line;
    m_dirs.WriteRecord(300, 60, "OUT", "C0006", "0101234567#", &line);
    m_dirs.WriteRecording(300, 1, "hash-audio");
    Pass();
    // The remote number is 77 followed by 010123456, the first nine of the eleven characters in
    // 0101234567#, so both the # and the 7 before it are gone. The rest of the line, from the date
    // on, is taken over unchanged.
    const std::string base =
        "127.0.0.1__user01__svc01__agent__OUT__C0006__01099990000__"
        "77010123456" +
        line.substr(line.find("#") + 1);
    EXPECT_EQ(ReadFile(Remote(base + ".m4a")), "hash-audio");
    EXPECT_TRUE(FileExists(Remote(base + ".m4atxt")));
}

TEST_F(SweepPassTest, ARecordingPairsWithOneCallOnly) {
    // Two calls whose times both hold the one recording: the first record file listed takes it,
    // the other is a connected call without a recording.
    std::string first, second;
    // The calls span 300 to 200 and 290 to 190 seconds ago; the one recording, stamped 280 seconds
    // ago, lies within both.
    const std::string a = m_dirs.WriteRecord(300, 100, "OUT", "C0007", kCustomer, &first);
    const std::string b = m_dirs.WriteRecord(290, 100, "OUT", "C0008", kCustomer, &second);
    m_dirs.WriteRecording(300, 20, "shared-audio");
    const auto report = Pass();
    EXPECT_EQ(report.nUploaded, 1u);
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(FileExists(b));
    const bool firstUploaded = FileExists(Remote(first + ".m4a"));
    // Which record is listed first is not fixed, so the test accepts either one: the two flags
    // must differ, meaning exactly one call got the recording. The other must then have its error
    // log on the server.
    EXPECT_NE(firstUploaded, FileExists(Remote(second + ".m4a")));
    EXPECT_TRUE(FileExists(Remote((firstUploaded ? second : first) + ".m4atxt.err")));
}

TEST_F(SweepPassTest, PartFilesAndForeignLinesAreNeverTaken) {
    ASSERT_TRUE(WriteFile(m_dirs.TxtDir() + "/.20261225_101010__20261225_101110.txt.part",
                          "127.0.0.1__u__s__a__OUT__C1__p__0101"));
    ASSERT_TRUE(WriteFile(m_dirs.TxtDir() + "/notes.txt", "hello"));
    const std::string shortLine = m_dirs.TxtDir() + "/20200101_101010__20200101_101110.txt";
    // This line has six fields and ends at the call ID, before the customer number that the remote
    // name needs.
    ASSERT_TRUE(WriteFile(shortLine, "127.0.0.1__u__s__a__OUT__C1"));
    const std::string pathLine = m_dirs.TxtDir() + "/20200101_111010__20200101_111110.txt";
    // All eight fields are present here, but the last one holds slashes and ".." and would lead
    // the file name out of its folder.
    ASSERT_TRUE(WriteFile(pathLine, "127.0.0.1__u__s__a__OUT__C1__p__../../x"));
    const auto report = Pass();
    // Four files are in the folder, but only the two whose names carry start and end times are
    // counted; the .part file and notes.txt are passed over, not refused.
    EXPECT_EQ(report.nRecordFiles, 2u);
    EXPECT_EQ(report.nRefused, 2u);
    EXPECT_TRUE(FileExists(shortLine + ".refused"));
    EXPECT_TRUE(FileExists(pathLine + ".refused"));
    EXPECT_TRUE(FileExists(m_dirs.TxtDir() + "/notes.txt"));
    EXPECT_EQ(m_phone.CallLogQueries(), 0);
    // Set aside, they are not listed again.
    EXPECT_EQ(Pass().nRecordFiles, 0u);
}

TEST_F(SweepPassTest, BeforeTheHostNamesTheFolderAPassLogsNothing) {
    // Nothing has to restore the name afterwards: the CSweepFolders of the next test sets it
    // again.
    g_strAutoRecordTxtDir.Set("");
    m_log.Mark();
    EXPECT_EQ(Pass().nRecordFiles, 0u);
    EXPECT_EQ(m_log.Since(), "");
}

}  // namespace
}  // namespace kavro::sshtest
