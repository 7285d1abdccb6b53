// kavroctl recordings: each pending record file with its call, its recording or the day's
// candidates with their stamps, the call-log verdict of the latest pass from the application
// log, the error count and the next attempt; set-aside files; exact usage errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sstream>

#include "tests/recording/sweep_test_env.h"
#include "tools/kavroctl/recordings.h"

namespace kavro::sshtest {
namespace {

class RecordingsReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_request.strTxtDir = m_dirs.TxtDir();
        m_request.strRecDir = m_dirs.RecDir();
        m_request.strErrDir = m_dirs.ErrDir();
        m_request.strLogDir = m_logDir.Path();
    }
    std::string Report() {
        std::ostringstream out, err;
        EXPECT_EQ(RunRecordings(m_request, CMyTime(), out, err), 0) << err.str();
        return out.str();
    }
    CSweepFolders m_dirs;
    CTempFolder m_logDir{"kavro-report-log"};
    RecordingsRequest m_request;
};

TEST_F(RecordingsReportTest, PairedUnpairedAndWaitingRecords) {
    std::string paired, unpaired, failed;
    const std::string pairedPath =
        m_dirs.WriteRecord(3000, 60, "OUT", "C1", "01011112222", &paired);
    const std::string recording = m_dirs.WriteRecording(3000, 4);
    const std::string unpairedPath =
        m_dirs.WriteRecord(2000, 30, "IN", "C2", "01033334444", &unpaired);
    const std::string candidate = m_dirs.WriteRecording(2000, -600, "x", "Other_");
    const std::string failedPath = m_dirs.WriteRecord(1000, 60, "OUT", "C3", "0105", &failed);
    m_dirs.WriteRecording(1000, 2);
    CMyTime failure;
    failure.AddSecond(-600);
    const std::string failureText =
        std::string("2/") + failure.GetDateSeqYMD() + failure.GetTimeSeqHMS();
    ASSERT_TRUE(WriteFile(m_dirs.ErrDir() + "/" + failed, failureText));
    CMyTime next = failure;
    next.AddSecond(180 * 60);  // count 2 waits 180 minutes
    ASSERT_TRUE(WriteFile(m_logDir.Path() + "/20261225_0100.log",
                          "10:00:00:000 (" + unpairedPath +
                              ") start\n10:00:00:001 callid start\n10:00:00:002 "
                              "GetCallLog(01033334444, 25, IN) connected_ok\n"));
    ASSERT_TRUE(
        WriteFile(m_dirs.TxtDir() + "/20200101_101010__20200101_101110.txt.refused", "1.2.3.4__a"));

    const std::string out = Report();
    EXPECT_EQ(out.find("pending\t3 record file(s)\n"), 0u) << out;
    // Two of the three recordings pair with a pending record; the third waits for nothing and
    // is not called pending (an uploaded recording stays on the phone like it).
    EXPECT_NE(out.find("\non the phone\t3 recording(s): 2 paired with a pending record file, 1 "
                       "not waiting (uploaded already, or of no pending call)\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("record\t" + pairedPath + "\n  call\toutbound id(C1) customer(01011112222)"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("  recording\t" + recording + "\n"), std::string::npos) << out;
    const size_t candidates = out.find("candidates of that day:\n");
    ASSERT_NE(candidates, std::string::npos) << out;
    EXPECT_NE(out.find("\n    " + candidate + "\t", candidates), std::string::npos) << out;
    EXPECT_NE(out.find("GetCallLog(01033334444, 25, IN) connected_ok"), std::string::npos);
    EXPECT_NE(out.find("  errors\t2 failed attempt(s) counted (" + failureText + ")"),
              std::string::npos);
    EXPECT_NE(out.find(std::string("  next attempt\t") + next.GetDateFmtYMD("-") + " " +
                       next.GetTimeFmtHMS()),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("set aside\t"), std::string::npos);
    EXPECT_NE(out.find("fewer than 8 items"), std::string::npos);
}

TEST_F(RecordingsReportTest, RecentCallWaitsForTwentySecondsAfterItsEnd) {
    m_dirs.WriteRecord(70, 60, "OUT", "C9", "0109");
    const std::string out = Report();
    CMyTime ripe;
    ripe.AddSecond(10);  // ended 10 seconds ago: 20 seconds after its end
    EXPECT_NE(out.find(std::string("next attempt\t") + ripe.GetDateFmtYMD("-")), std::string::npos)
        << out;
    EXPECT_EQ(out.find("next attempt\tat the next pass"), std::string::npos) << out;
    EXPECT_NE(out.find("call log\tnot asked yet"), std::string::npos);
}

TEST(RecordingsCommand, UsageErrors) {
    std::ostringstream out, err;
    EXPECT_EQ(RunRecordingsCommand({"--help"}, out, err), 0);
    EXPECT_EQ(out.str(), RecordingsUsage());
    EXPECT_EQ(RunRecordingsCommand({}, out, err), 2);
    EXPECT_NE(err.str().find("needs a DATA_FOLDER"), std::string::npos);
    std::ostringstream err2;
    EXPECT_EQ(RunRecordingsCommand({"--bogus"}, out, err2), 2);
    EXPECT_EQ(err2.str(),
              std::string("kavroctl: unknown option --bogus for recordings\n") + RecordingsUsage());
    std::ostringstream err3;
    EXPECT_EQ(RunRecordingsCommand({"/nonexistent-data-folder"}, out, err3), 2);
    EXPECT_NE(err3.str().find("cannot read the record folder"), std::string::npos);
}

}  // namespace
}  // namespace kavro::sshtest
