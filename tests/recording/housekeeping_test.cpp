// Storage housekeeping: log retention by the date in the name, the log upload of the last week
// against the embedded SFTP server (today's log kept, older ones removed, the application log
// never blocked by a transfer), the free-space check's hourly pacing and its log line, and the
// new-result indicator's rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <thread>

#include "foundation/app_log.h"
#include "foundation/file_listing.h"
#include "foundation/host_config.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/disk_watch.h"
#include "recording/log_files.h"
#include "recording/result_count_poll.h"
#include "recording/sftp_account.h"
#include "recording/sweep_host.h"
#include "tests/recording/sftp_fixture.h"
#include "tests/recording/sweep_test_env.h"

namespace kavro::sshtest {
namespace {

using namespace kavro::recording;

// Builds a log name from the current date, so the ages stay right on whatever day the tests run.
// DayName(8) is the date eight days ago followed by the rest.
std::string DayName(int daysAgo, const std::string& rest = "_01000000000.log") {
    CMyTime t;
    t.AddDay(-daysAgo);
    return std::string(t.GetDateSeqYMD()) + rest;
}

TEST(LogRetention, AgeByTheDateInTheName) {
    CMyTime today;
    // The date is the part of the file name before the first "_", with any folder in front
    // ignored. A name without a proper date there, such as "2026122" with its seven digits, has
    // age 0 and so never looks old enough to erase.
    struct Case {
        std::string name;
        int age;
    } cases[] = {
        {DayName(0), 0},          {DayName(7), 7},
        {DayName(8), 8},          {"/logs/" + DayName(30), 30},
        {"notadate_0100.log", 0}, {"2026122_0100.log", 0},
        {DayName(3, ".log"), 0},  // no "_": the whole name is not a date
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogFileAgeDays(c.name, today), c.age) << c.name;
    }
}

// Ages are whole calendar days: a week that holds the change to or from daylight saving (a day
// of 23 or 25 hours) is 7 days, the eighth day is 8, and a log of 8 days is deleted.
TEST(LogRetention, WholeCalendarDaysAcrossAChangeOfTheClock) {
    const char* const previous = std::getenv("TZ");
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    ::tzset();
    struct Case {
        const char* today;
        const char* log;
        int age;
    } cases[] = {
        {"20260310", "20260302_0100.log", 8}, {"20260310", "20260303_0100.log", 7},
        {"20261109", "20261101_0100.log", 8}, {"20261109", "20261102_0100.log", 7},
        {"20260310", "20260310_0100.log", 0}, {"20260301", "20260230_0100.log", -1},
    };
    for (const Case& c : cases) {
        for (const char* hms : {"000100", "120000", "235900"}) {
            CMyTime today;
            today.SetDateSeqYMD(c.today);
            today.SetTimeSeqHMS(hms);
            today.AddSecond(0);
            EXPECT_EQ(LogFileAgeDays(c.log, today), c.age) << c.log << " " << c.today << hms;
        }
    }
    if (previous != nullptr) {
        ::setenv("TZ", saved.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
}

class LogFilesTest : public CSftpAccountSuite<> {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CSftpAccountSuite::SetUp());
        g_strFTPServerIP.Set("127.0.0.1");
        g_strServerFTPDir.Set("/");
        // The log folder of CLogCapture also holds today's log.
        for (int days : {1, 7, 8, 20}) {
            ASSERT_TRUE(WriteFile(m_log.Folder() + "/" + DayName(days), "old lines\n"));
        }
        AddLog("today's line");
    }
    std::string Log(int days) const { return m_log.Folder() + "/" + DayName(days); }

    CLogCapture m_log;
    CTestPhone m_phone;
};

TEST_F(LogFilesTest, RetentionListsTheFolderItselfAndKeepsTheLastWeek) {
    // The two are the logs of 8 and 20 days.
    EXPECT_EQ(EraseLog(), 2);
    EXPECT_TRUE(FileExists(Log(0)));
    EXPECT_TRUE(FileExists(Log(1)));
    EXPECT_TRUE(FileExists(Log(7)));
    EXPECT_FALSE(FileExists(Log(8)));
    EXPECT_FALSE(FileExists(Log(20)));
}

TEST_F(LogFilesTest, UploadSendsTheLastWeekAndRemovesAllButToday) {
    UploadLogs();
    for (int days : {0, 1, 7}) {
        EXPECT_TRUE(FileExists(s_server->Root() + "/" + DayName(days))) << days;
    }
    for (int days : {8, 20}) {
        EXPECT_FALSE(FileExists(s_server->Root() + "/" + DayName(days))) << days;
    }
    EXPECT_NE(ReadFile(s_server->Root() + "/" + DayName(0)).find("today's line"),
              std::string::npos);
    EXPECT_TRUE(FileExists(Log(0)));
    // The logs of 1 and 7 days go after being sent, those of 8 and 20 days without being sent.
    for (int days : {1, 7, 8, 20}) {
        EXPECT_FALSE(FileExists(Log(days))) << days;
    }
    // Matches the three logs of the last week, aged 0, 1 and 7 days.
    EXPECT_EQ(m_phone.Toasts(), 3);
    // No temporary copy is left beside the logs.
    std::vector<std::string> left;
    GetFindFileOnlyLog(m_log.Folder(), left);
    EXPECT_EQ(left.size(), 1u);
}

// A log leaves the phone only once it is on the server: a failed upload (refused, a server
// whose key is not pinned, a temporary copy that could not be made) keeps the last week's logs;
// older ones still go by the retention rule.
TEST_F(LogFilesTest, AFailedUploadKeepsTheLastWeeksLogs) {
    enum class EFailure { kRefused, kNotPinned, kNoCopy };
    for (const EFailure failure : {EFailure::kRefused, EFailure::kNotPinned, EFailure::kNoCopy}) {
        for (int days : {1, 7, 8, 20}) {
            ASSERT_TRUE(WriteFile(Log(days), "old lines\n"));
        }
        const int toastsBefore = m_phone.Toasts();
        const size_t serverLogBefore = s_server->Log().size();
        if (failure == EFailure::kRefused) {
            s_server->SetFault("refuse-password");
        } else if (failure == EFailure::kNotPinned) {
            CSftpAccount account = GetSftpAccount();
            account.strHostFingerprint.clear();
            SetSftpAccount(account);
        } else {
            ::chmod(m_log.Folder().c_str(), 0555);
        }
        {
            CNoReadOverride plainUser;
            UploadLogs();
        }
        ::chmod(m_log.Folder().c_str(), 0755);
        s_server->SetFault("");
        UseEmbeddedServer(*s_server);
        const int name = static_cast<int>(failure);
        EXPECT_EQ(m_phone.Toasts() - toastsBefore, 3) << name;
        EXPECT_TRUE(FileExists(Log(0))) << name;
        EXPECT_TRUE(FileExists(Log(1))) << name << " a log that did not reach the server went";
        EXPECT_TRUE(FileExists(Log(7))) << name;
        if (failure != EFailure::kNoCopy) {  // a folder without write access deletes nothing
            EXPECT_FALSE(FileExists(Log(8))) << name;
            EXPECT_FALSE(FileExists(Log(20))) << name;
        } else {
            EXPECT_EQ(s_server->Log().find("auth", serverLogBefore), std::string::npos)
                << "nothing to send, nothing sent";
        }
    }
    // The next upload that succeeds sends them and then removes them.
    UploadLogs();
    EXPECT_TRUE(FileExists(s_server->Root() + "/" + DayName(1)));
    EXPECT_FALSE(FileExists(Log(1)));
    EXPECT_FALSE(FileExists(Log(7)));
    EXPECT_TRUE(FileExists(Log(0)));
}

TEST_F(LogFilesTest, LoggingGoesOnWhileALogIsBeingSent) {
    // The server stops answering the first write: the upload hangs until its session limit.
    s_server->SetFault("stall");
    // Written by the upload thread and read by this one, hence atomic.
    std::atomic<bool> ended{false};
    std::thread upload([&] {
        UploadLogs();
        ended = true;
    });
    // Wait (bounded) until the server has seen the stalled transfer.
    for (int i = 0; i < 400 && s_server->Log().find("stalling") == std::string::npos; ++i) {
        // 400 rounds of 5 ms bound the wait to about two seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(s_server->Log().find("stalling"), std::string::npos);
    AddLog("a line written during the upload");
    // The order matters: had AddLog blocked until the transfer was over, the upload would have had
    // time to finish and set the flag.
    EXPECT_FALSE(ended.load()) << "AddLog waited for the transfer";
    upload.join();
    // The line has to reach today's log itself, which the upload keeps.
    EXPECT_NE(ReadFile(Log(0)).find("a line written during the upload"), std::string::npos);
}

TEST(NoLogs, UploadToastsAndEnds) {
    CTempFolder empty{"kavro-nolog"};
    g_strLogDir.Set(empty.Path());
    CTestPhone phone;
    UploadLogs();
    EXPECT_EQ(phone.Toasts(), 1);
    // The folder is process-wide and the temporary one ends with this test.
    g_strLogDir.Set("");
}

TEST(FreeSpaceWatch, HourlyWhileLoggedInWithTheOptionOn) {
    CLogCapture log;
    int asked = 0;
    int answer = 12;
    CSweepHost host;
    // Captures by reference, so a later change of answer takes effect without installing the host
    // again.
    host.CheckDiskSpace = [&](int percent) {
        EXPECT_EQ(percent, g_nFreeDiskSpace.load());
        ++asked;
        return answer;
    };
    kavro::foundation::CSeamGuard<CSweepHost> guard(SweepHost(), host);
    g_bAlarmDisk = true;
    ResetDiskCheck();
    // Refused before the host is asked, and without using up the hour: the next call, now logged
    // in, runs at once.
    EXPECT_FALSE(CheckDiskOnce([] { return false; })) << "logged out";
    EXPECT_TRUE(CheckDiskOnce([] { return true; }));
    EXPECT_NE(log.Since().find("Warning free space (12%)"), std::string::npos);
    EXPECT_FALSE(CheckDiskOnce([] { return true; })) << "the next check is an hour later";
    ResetDiskCheck();
    // A negative answer still counts as a check made, so the call returns true, but no warning is
    // logged.
    answer = -1;
    log.Mark();
    EXPECT_TRUE(CheckDiskOnce([] { return true; }));
    EXPECT_EQ(log.Since().find("free space"), std::string::npos);
    ResetDiskCheck();
    g_bAlarmDisk = false;
    EXPECT_FALSE(CheckDiskOnce([] { return true; }));
    g_bAlarmDisk = true;
    // Only the calls answered 12 and -1 reached the host; the logged-out, too-early and
    // switched-off calls did not.
    EXPECT_EQ(asked, 2);
}

TEST(ResultIndicator, ChangesOnlyWhenTheCountDiffers) {
    // A count of "0" clears the indicator. Otherwise a count equal to the stored one leaves it as
    // it is, and a different one sets it: "5" against "3" turns false into true, while "3" against
    // "3" keeps either value.
    struct Case {
        bool current;
        const char* count;
        const char* stored;
        bool next;
    } cases[] = {
        {true, "0", "3", false},  {false, "5", "3", true},  {true, "3", "3", true},
        {false, "3", "3", false}, {false, "0", "0", false}, {true, "0", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextResultIndicator(c.current, c.count, c.stored), c.next)
            << c.count << " " << c.stored;
    }
}

}  // namespace
}  // namespace kavro::sshtest
