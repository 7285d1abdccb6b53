// One sweep pass end to end against the embedded SFTP server: answered outbound and inbound
// calls uploaded with their metadata under the record line's name, unanswered and ID-less calls
// removed, a connected call without a recording given up with its error log uploaded, a server
// that is down keeping the record for the retry schedule, the "#" remote name, recordings paired
// once per pass, files still being written and lines that cannot name files left alone.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <regex>

#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/record_counters.h"
#include "recording/record_pass.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "recording/sweep_timings.h"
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

// A port on 127.0.0.1 with nobody listening.
int ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed struct asks bind for port 0, which makes the kernel pick a free port; getsockname
    // then reads back which one. Nothing calls listen on it, so a later connection attempt is
    // refused.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// The server is started once and shared by the suite, so the tests that upload use call IDs of
// their own to keep their remote names apart. Folders, phone and log capture are plain members and
// therefore new for each test.
class SweepPassTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        s_server = std::make_unique<CEmbeddedSftpServer>();
        std::string error;
        ASSERT_TRUE(s_server->Start(&error)) << error;
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override {
        ASSERT_TRUE(s_server);
        UseShortSftpLimits();
        UseEmbeddedServer(*s_server);
        SweepTimings().nUploadPauseMs = 0;
        g_bStorageThread = true;
        g_bAlarm = true;
        kavro::recording::IdleRecordCounters();
        // Set again after IdleRecordCounters, so that the test body starts with the flag on
        // whatever that call leaves in it.
        g_bStorageThread = true;
        // These totals are globals that earlier tests may have raised, so the tests check how much
        // they grew since this point instead of their absolute values.
        m_nTotal = g_nTotal.load();
        m_nIn = g_nIn.load();
        m_nOut = g_nOut.load();
        m_nNoConnect = g_nNoConnect.load();
    }
    void TearDown() override {
        // Limits, timings and account are shared by the whole process; left changed, they would
        // carry over into whatever test runs next.
        TimeLimits().Reset();
        SweepTimings().Reset();
        ClearSftpAccount();
        g_bStorageThread = false;
    }

    // Each call builds a new client and reads the counter generation at that moment, so two passes
    // in one test share only what lies in the folders and the globals.
    kavro::recording::CSweepPassReport Pass() {
        SFTPClient client;
        return CSweepPass(client).Run(RecordCounterGeneration());
    }
    // The server's folder is read straight from the local disk. CSweepFolders sets the server
    // directory to "/", so an uploaded file sits directly under the root.
    std::string Remote(const std::string& name) const { return s_server->Root() + "/" + name; }

    static std::unique_ptr<CEmbeddedSftpServer> s_server;
    CLogCapture m_log;
    CSweepFolders m_dirs;
    // Declared last and so destroyed first: the phone's callbacks are gone before the folders are.
    CTestPhone m_phone;
    int m_nTotal = 0, m_nIn = 0, m_nOut = 0, m_nNoConnect = 0;
};

std::unique_ptr<CEmbeddedSftpServer> SweepPassTest::s_server;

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

TEST_F(SweepPassTest, ServerDownKeepsTheRecordAndRetriesOnTheSchedule) {
    std::string line;
    const std::string record = m_dirs.WriteRecord(300, 60, "OUT", "C0004", kCustomer, &line);
    const std::string recording = m_dirs.WriteRecording(300, 5, "retry-audio");
    const std::string countPath = m_dirs.ErrDir() + "/" + line;
    // Only the port changes; the rest of the account stays as SetUp made it. UseEmbeddedServer
    // further down points the account at the running server again.
    g_nFTPServerPort = static_cast<uint16_t>(ClosedPort());

    Pass();
    EXPECT_TRUE(FileExists(record));
    // Only the count before the slash is compared, because the failure time after it differs from
    // run to run.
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
