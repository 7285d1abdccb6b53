// Upload error accounting: the retry gate over the stored count and the minutes since the
// latest failure, and ReportRecordError's count file, error log and give-up (whose error-log
// upload goes to the embedded SFTP server).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <set>

#include "foundation/host_config.h"
#include "foundation/my_time.h"
#include "foundation/session_globals.h"
#include "foundation/time_limits.h"
#include "recording/call_file_names.h"
#include "recording/record_error.h"
#include "recording/sftp_account.h"
#include "recording/sftp_client.h"
#include "recording/unsent_reports.h"
#include "tests/foundation/durable_file_watch.h"
#include "tests/recording/recording_test_env.h"
#include "tests/recording/sftp_fixture.h"

namespace kavro::sshtest {
namespace {

// The record line of one call: eight fields joined by double underscores. It also serves as the
// file name of the call's count file and error log.
constexpr const char* kLine =
    "127.0.0.1__20261225_101010__20261225_101110__agent01__OUT__C0001__svc01__01012345678";

// "YYYYMMDDHHMMSS" of now moved by the given minutes (negative: in the past).
std::string StampMinutesFromNow(int minutes) {
    // Moves the clock by whole minutes and keeps the seconds, so -60 gives the same second one
    // hour ago.
    CMyTime t;
    t.AddSecond(minutes * 60);
    return std::string(t.GetDateSeqYMD()) + t.GetTimeSeqHMS();
}

// Lists bare names in no particular order. A folder that cannot be opened also gives an empty
// list, so an empty result means something only for a folder known to exist.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

// Deliberately not a gtest fixture itself, so it can be combined with both plain and parameterised
// ones. Each of those has to call Prepare from its SetUp, since nothing else creates the folders
// or sets the globals.
class RecordErrorFixture {
  protected:
    void Prepare() {
        m_m4a = m_root.Path() + "/m4a";
        m_err = m_root.Path() + "/err";
        m_txt = m_root.Path() + "/txt";
        for (const std::string& d : {m_m4a, m_err, m_txt}) {
            ::mkdir(d.c_str(), 0755);
        }
        // The code under test finds its folders through these globals. Tests that need a folder to
        // be missing point one of them elsewhere after Prepare.
        g_strM4aDir.Set(m_m4a);
        g_strErrTxtDir.Set(m_err);
        g_strServerFTPDir.Set("/");
        // These values end up in the error log's line, and the Report test spells them out again;
        // change both together.
        g_strDeviceVersion.Set("3.1.0");
        g_strAppVersionCode.Set("31");
        g_strOSVersion.Set("14");
        g_strDeviceName.Set("desk-phone");
        g_strAgentNm.Set("김상담");
        // Named after the start and end only, unlike the count file and the error log, which carry
        // the whole record line.
        m_recordPath = m_txt + "/20261225_101010__20261225_101110.txt";
        WriteFile(m_recordPath, std::string(kLine) + "\n");
    }
    std::string CountPath() const { return m_err + "/" + kLine; }
    std::string ErrorLogPath() const { return m_m4a + "/" + kLine + ".m4atxt.err"; }

    CLogCapture m_log;
    CTempFolder m_root{"kavro-rec-err"};
    std::string m_m4a, m_err, m_txt, m_recordPath;
};

// ---- the retry gate ----

struct GateCase {
    const char* name;
    const char* countText;  // written before "/" and the stamp; nullptr: see rawLine
    // A negative value puts the failure in the future.
    int minutesAgo;
    ERetryGate expect;
    const char* rawLine = nullptr;  // the whole first line, when countText is nullptr
    const char* expectLog = nullptr;
};

// gtest finds this by argument type and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const GateCase& c, std::ostream* os) {
    *os << c.name;
}

class RecordRetryGateTest : public ::testing::TestWithParam<GateCase>,
                            protected RecordErrorFixture {
  protected:
    void SetUp() override { Prepare(); }
};

TEST_P(RecordRetryGateTest, Gate) {
    const GateCase& c = GetParam();
    // Well-formed cases get a stamp relative to now: count 3 with 359 minutes becomes "3/" and the
    // time 359 minutes ago. Malformed cases give their line literally.
    const std::string line =
        c.countText ? std::string(c.countText) + "/" + StampMinutesFromNow(-c.minutesAgo)
                    : std::string(c.rawLine);
    ASSERT_TRUE(WriteFile(CountPath(), line));
    // From here on Since() returns only what the gate itself logs, not the lines of the
    // preparation.
    m_log.Mark();
    // The moment that passes between writing the stamp and this call only adds to the age, so 59
    // minutes stay below 60 and 60 minutes are reached.
    const CRetryGate gate = CheckRetryGate(kLine);
    // Compared as integers so that a failure prints readable values.
    EXPECT_EQ(static_cast<int>(gate.eGate), static_cast<int>(c.expect)) << line;
    EXPECT_EQ(gate.strCountPath, CountPath());
    const std::string log = m_log.Since();
    if (c.expect == ERetryGate::kHoldBack) {
        EXPECT_EQ(log, "") << "a record held back writes no log line";
    }
    if (c.expectLog) {
        EXPECT_NE(log.find(c.expectLog), std::string::npos) << log;
    }
    if (c.countText) {
        // The count text is handed on unchanged, damaged or not; ReportRecordError takes it as its
        // last argument.
        EXPECT_EQ(gate.strCountText, c.countText);
    }
}

// The waits are 1, 60, 180, 360 and 720 minutes for counts 0 to 4, and larger counts wait as 4
// does. Pairs of cases stand one minute apart on either side of a limit: count 2 is held back at
// 179 minutes and attempted at 180. A damaged or negative count waits as 0. A line without a
// slash, or with a failure time that is malformed or lies in the future, never holds a record
// back; -600 minutes is a failure ten hours ahead.
const GateCase kGateCases[] = {
    {"Count0HoldsUnderOneMinute", "0", 0, ERetryGate::kHoldBack},
    {"Count0AttemptsAfterOneMinute", "0", 1, ERetryGate::kAttempt, nullptr,
     "continue. remain time(1)minute remain count(0)"},
    {"Count1Holds59Minutes", "1", 59, ERetryGate::kHoldBack},
    {"Count1Attempts60Minutes", "1", 60, ERetryGate::kAttempt, nullptr,
     "continue. remain time(60)minute remain count(1)"},
    {"Count2Holds179", "2", 179, ERetryGate::kHoldBack},
    {"Count2Attempts180", "2", 180, ERetryGate::kAttempt},
    {"Count3Holds359", "3", 359, ERetryGate::kHoldBack},
    {"Count3Attempts360", "3", 360, ERetryGate::kAttempt},
    {"Count4Holds719", "4", 719, ERetryGate::kHoldBack},
    {"Count4Attempts720", "4", 720, ERetryGate::kAttempt},
    {"CountAbove4WaitsAsCount4", "9", 719, ERetryGate::kHoldBack},
    {"CountAbove4AttemptsAfter720", "9", 720, ERetryGate::kAttempt, nullptr, "remain count(9)"},
    {"NegativeCountWaitsAsCount0", "-2", 0, ERetryGate::kHoldBack, nullptr, nullptr},
    {"WordCountAttemptsAfterOneMinute", "x", 1, ERetryGate::kAttempt, nullptr,
     "damaged count(x): waits as count 0"},
    {"NoSlashNeverHoldsBack", nullptr, 0, ERetryGate::kAttempt, "3", "holds no count"},
    {"EmptyFileNeverHoldsBack", nullptr, 0, ERetryGate::kAttempt, ""},
    {"DateShorterThan8AttemptsNow", nullptr, 0, ERetryGate::kAttempt, "2/2026122",
     "no usable failure time(2026122): attempted now"},
    {"DateOfLettersAttemptsNow", nullptr, 0, ERetryGate::kAttempt, "4/2026AB25101010",
     "no usable failure time"},
    {"FailureInTheFutureAttemptsNow", "3", -600, ERetryGate::kAttempt, nullptr,
     "no usable failure time"},
};

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, RecordRetryGateTest, ::testing::ValuesIn(kGateCases),
                         [](const auto& param) { return std::string(param.param.name); });

class RecordRetryGateFileTest : public ::testing::Test, protected RecordErrorFixture {
  protected:
    void SetUp() override { Prepare(); }
};

TEST_F(RecordRetryGateFileTest, NoCountFileAttemptsSilently) {
    m_log.Mark();
    // A record that has not failed yet has its own result, separate from kAttempt, and writes no
    // log line.
    EXPECT_EQ(static_cast<int>(CheckRetryGate(kLine).eGate),
              static_cast<int>(ERetryGate::kNoCountFile));
    EXPECT_EQ(m_log.Since(), "");
}

TEST_F(RecordRetryGateFileTest, UnreadableCountFileSkipsThePass) {
    // A link to itself cannot be opened, also for root.
    ASSERT_EQ(::symlink(CountPath().c_str(), CountPath().c_str()), 0);
    m_log.Mark();
    // The count file's entry exists but cannot be opened, which must not be taken for a record
    // without failures.
    EXPECT_EQ(static_cast<int>(CheckRetryGate(kLine).eGate),
              static_cast<int>(ERetryGate::kUnreadable));
    EXPECT_NE(m_log.Since().find("err (" + CountPath() + ") can't read"), std::string::npos);
}

// ---- ReportRecordError ----

struct ReportCase {
    const char* name;
    // Type 0 is counted and retried until the count runs out; type 1 gives the call up at the
    // first report.
    int type;
    const char* countText;  // as the gate read it
    const char* message;
    const char* expectCount;  // the count written, nullptr when the call is given up
    const char* expectInLog = nullptr;
};

void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture with the embedded SFTP server of the suite (one per test program).
template <typename Base>
class WithEmbeddedServer : public CSftpAccountSuite<Base>, protected RecordErrorFixture {
  protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(CSftpAccountSuite<Base>::SetUp());
        Prepare();
    }
};

class ReportRecordErrorTest : public WithEmbeddedServer<::testing::TestWithParam<ReportCase>> {};

TEST_P(ReportRecordErrorTest, Report) {
    const ReportCase& c = GetParam();
    // An empty text stands for a record that has not failed before, so no count file is laid down.
    if (*c.countText) {
        ASSERT_TRUE(WriteFile(CountPath(), std::string(c.countText) + "/20261224101010"));
    }
    const std::string uploaded = s_server->Root() + "/" + kLine + ".m4atxt.err";
    // Every case uses the same record line, so a file uploaded by an earlier case would satisfy
    // the check below by itself.
    std::remove(uploaded.c_str());
    m_log.Mark();
    SFTPClient client;
    // A permissive umask: the files name the customer's call and must be private whatever the
    // process's umask is.
    const mode_t umaskBefore = ::umask(022);
    ReportRecordError(client, c.type, kLine, c.message, m_recordPath, c.countText);
    ::umask(umaskBefore);
    const std::string log = m_log.Since();
    // Starts at the separator, because the text before it changes from run to run. An empty
    // message is written as "unknown".
    const std::string errorLine = std::string(" : ") + (*c.message ? c.message : "unknown") +
                                  " -- app version(3.1.0) app version code(31) os(14) "
                                  "model(desk-phone) agent name(김상담)\n";
    EXPECT_NE(log.find("m4atxt.err(" + ErrorLogPath() + ") not null"), std::string::npos) << log;
    // The application log shows the message as it was passed, so the empty one reads ErrMsg() here
    // although the error log says "unknown".
    EXPECT_NE(log.find("err count file (" + CountPath() + ") ErrMsg(" + c.message + ") ErrType(" +
                       std::to_string(c.type) + ")"),
              std::string::npos)
        << log;
    if (c.expectInLog) {
        EXPECT_NE(log.find(c.expectInLog), std::string::npos) << log;
    }
    if (c.expectCount) {
        // Counted: the record stays for a retry, the count file holds count/YYYYMMDDHHMMSS and
        // nothing else is left in the folder (no temporary file).
        const std::string count = ReadFile(CountPath());
        // The whole content has to match, so leftovers after the 14 digits fail as well.
        EXPECT_TRUE(std::regex_match(count, std::regex(std::string(c.expectCount) + "/[0-9]{14}")))
            << count;
        EXPECT_EQ(FilesIn(m_err), std::vector<std::string>{kLine});
        EXPECT_TRUE(std::filesystem::exists(m_recordPath));
        const std::string errLog = ReadFile(ErrorLogPath());
        EXPECT_NE(errLog.find(errorLine), std::string::npos) << errLog;
        // One report adds exactly one line, and the temporary folder is new for each case.
        EXPECT_EQ(std::count(errLog.begin(), errLog.end(), '\n'), 1);
        for (const std::string& path : {CountPath(), ErrorLogPath()}) {
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
            // With the umask of 022 set above, a file created with the usual 0666 would come out
            // as 0644 and fail here.
            EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
        }
        EXPECT_NE(log.find("err count file (" + CountPath() + ") Count(" + c.expectCount + ")"),
                  std::string::npos)
            << log;
    } else {
        // Given up: the error log went to the server, then every file of the call is gone.
        EXPECT_NE(ReadFile(uploaded).find(errorLine), std::string::npos);
        // The remote path is the folder "/" followed by the error log's bare name.
        EXPECT_NE(log.find("FtpWrite m4atxt.err send success IP(127.0.0.1) (" + ErrorLogPath() +
                           ") to(/" + kLine + ".m4atxt.err) time("),
                  std::string::npos)
            << log;
        EXPECT_FALSE(std::filesystem::exists(ErrorLogPath()));
        EXPECT_FALSE(std::filesystem::exists(m_recordPath));
        // The count file is removed as well, so no old count is left behind for this record line.
        EXPECT_TRUE(FilesIn(m_err).empty());
        // result(0) is the successful removal of the record file.
        EXPECT_NE(log.find("remove file(" + m_recordPath + ") result(0) time("), std::string::npos);
    }
}

// No count becomes 0, 3 becomes 4, and a failure at 4 gives the call up. Type 1 gives up whatever
// the count is and still removes an old count file. A damaged or negative count starts again at 0,
// while a number too large for an int counts as past the limit instead of wrapping round to a
// small one that would be retried.
const ReportCase kReportCases[] = {
    {"FirstFailureWritesCount0", 0, "", "send failed (a to b)", "0"},
    {"ThirdCountWritesCount4", 0, "3", "send failed (a to b)", "4"},
    {"Count4GivesUp", 0, "4", "send failed (a to b)", nullptr, ") Count(4)"},
    {"Type1GivesUpAtOnceWithoutACountFile", 1, "", "Not found m4a file", nullptr},
    {"Type1GivesUpAndRemovesAnOldCountFile", 1, "2", "Not found m4a file", nullptr, "remove file("},
    {"EmptyMessageIsUnknown", 0, "", "", "0"},
    {"DamagedCountStartsAgain", 0, "x", "send failed", "0", "damaged count(x)"},
    {"NegativeCountStartsAgain", 0, "-7", "send failed", "0"},
    {"HugeCountGivesUp", 0, "99999999999999", "send failed", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportRecordErrorTest, ::testing::ValuesIn(kReportCases),
                         [](const auto& param) { return std::string(param.param.name); });

// For cases about local files and failed uploads, which need no running server.
class ReportRecordErrorFilesTest : public ::testing::Test, protected RecordErrorFixture {
  protected:
    void SetUp() override { Prepare(); }
};

TEST_F(ReportRecordErrorFilesTest, Type1NeverWritesACountFileEvenWhenTheUploadFails) {
    g_nFTPServerPort = 1;  // nothing listens there: the error-log upload fails
    UseShortSftpLimits();
    m_log.Mark();
    SFTPClient client;
    ReportRecordError(client, 1, kLine, "Not found m4a file", m_recordPath, "");
    const std::string log = m_log.Since();
    EXPECT_NE(log.find("FtpWrite m4atxt.err send fail IP(127.0.0.1)"), std::string::npos) << log;
    EXPECT_EQ(log.find("Count("), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(CountPath()));
    EXPECT_FALSE(std::filesystem::exists(m_recordPath)) << "given up: removed anyway";
    // The report itself is kept for a later pass (below).
    EXPECT_TRUE(std::filesystem::exists(ErrorLogPath()));
    EXPECT_NE(log.find("m4atxt.err(" + ErrorLogPath() + ") kept for a later upload"),
              std::string::npos)
        << log;
    TimeLimits().Reset();
}

TEST_F(ReportRecordErrorFilesTest, ErrorLogThatCannotOpenCountsNothing) {
    // The error log is opened in this folder, so opening it fails before anything is counted.
    g_strM4aDir.Set(m_root.Path() + "/missing");
    m_log.Mark();
    SFTPClient client;
    ReportRecordError(client, 0, kLine, "send failed", m_recordPath, "");
    const std::string log = m_log.Since();
    EXPECT_NE(log.find(") is null"), std::string::npos) << log;
    EXPECT_EQ(log.find("err count file"), std::string::npos) << log;
    EXPECT_TRUE(FilesIn(m_err).empty());
    // Without an error log the failure is not counted and the call not given up, so a later pass
    // finds the record again.
    EXPECT_TRUE(std::filesystem::exists(m_recordPath));
}

TEST_F(ReportRecordErrorFilesTest, CountFileThatCannotBeCreatedKeepsTheErrorLine) {
    // Only the count file's folder is missing; the error log can still be written.
    g_strErrTxtDir.Set(m_root.Path() + "/missing");
    m_log.Mark();
    SFTPClient client;
    ReportRecordError(client, 0, kLine, "send failed", m_recordPath, "1");
    const std::string log = m_log.Since();
    EXPECT_NE(
        log.find("err count file (" + m_root.Path() + "/missing/" + kLine + ") can't create."),
        std::string::npos)
        << log;
    // The error line is written although the count cannot be stored, so the reason for the failure
    // is not lost with it.
    EXPECT_NE(ReadFile(ErrorLogPath()).find(" : send failed -- "), std::string::npos);
    // A count that could not be written is no reason to give up.
    EXPECT_TRUE(std::filesystem::exists(m_recordPath));
}

// A kill cannot show a missing flush: the order of the calls is watched instead.
TEST_F(ReportRecordErrorFilesTest, TheCountIsFlushedBeforeItReplacesTheOldOne) {
    ASSERT_TRUE(WriteFile(CountPath(), "1/20261224101010"));
    kavro::test::CDurableFileWatch watch;
    SFTPClient client;
    ReportRecordError(client, 0, kLine, "send failed", m_recordPath, "1");
    EXPECT_TRUE(std::regex_match(ReadFile(CountPath()), std::regex("2/[0-9]{14}")));
    const auto renames = watch.RenamesTo(CountPath());
    ASSERT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].from.rfind(m_err + "/.", 0), 0u) << "a hidden name in the same folder";
    EXPECT_TRUE(renames[0].bFlushedBefore) << "renamed before its content reached the disk";
    EXPECT_TRUE(renames[0].bFolderFlushed) << "the rename itself was not flushed";
}

TEST_F(ReportRecordErrorFilesTest, ACountRewrittenOverAnOldOneIsWhole) {
    // The old content is longer than the new. Writing over it in place would leave the tail
    // standing, and the full match below would fail.
    ASSERT_TRUE(WriteFile(CountPath(), "2/20261224101010 and a long tail from an older format"));
    SFTPClient client;
    ReportRecordError(client, 0, kLine, "send failed", m_recordPath, "2");
    EXPECT_TRUE(std::regex_match(ReadFile(CountPath()), std::regex("3/[0-9]{14}")));
    // The gate reads back what was written: held back for the count-3 wait.
    EXPECT_EQ(static_cast<int>(CheckRetryGate(kLine).eGate),
              static_cast<int>(ERetryGate::kHoldBack));
}

// ---- error reports of give-ups whose upload failed ----

class UnsentReportTest : public WithEmbeddedServer<::testing::Test> {
  protected:
    // Gives the call of line up while the server is down; returns its error log's path.
    std::string GiveUpWhileTheServerIsDown(const std::string& line, const std::string& message) {
        const std::string record = m_txt + "/" + std::to_string(++m_nRecords) + ".txt";
        WriteFile(record, line);
        g_nFTPServerPort = 1;
        SFTPClient client;
        ReportRecordError(client, 1, line, message, record, "");
        UseEmbeddedServer(*s_server);
        EXPECT_FALSE(std::filesystem::exists(record)) << "the record file goes at give-up";
        return m_m4a + "/" + kavro::recording::LocalCallName(line) + ".m4atxt.err";
    }
    static std::string Line(int n) { return std::string(kLine) + "__" + std::to_string(n); }
    size_t Attempts(const std::string& log) const {
        size_t count = 0;
        for (size_t at = log.find("FtpWrite m4atxt.err send"); at != std::string::npos;
             at = log.find("FtpWrite m4atxt.err send", at + 1)) {
            ++count;
        }
        return count;
    }
    std::vector<std::string> Notes() const {
        std::vector<std::string> notes;
        for (const std::string& name : FilesIn(m_err)) {
            if (name.rfind(kavro::recording::kUnsentNotePrefix, 0) == 0) {
                notes.push_back(name);
            }
        }
        return notes;
    }

    int m_nRecords = 0;
};

TEST_F(UnsentReportTest, AReportKeptAtGiveUpIsSentAtALaterPassAndThenRemoved) {
    const std::string errorLog = GiveUpWhileTheServerIsDown(Line(1), "Not found m4a file (x)");
    ASSERT_TRUE(std::filesystem::exists(errorLog));
    ASSERT_EQ(Notes().size(), 1u);
    const std::string remote = s_server->Root() + "/" + Line(1) + ".m4atxt.err";

    // Still down: one attempt, the report stays.
    g_nFTPServerPort = 1;
    SFTPClient client;
    m_log.Mark();
    auto pass = kavro::recording::RetryUnsentReports(client, CMyTime());
    EXPECT_TRUE(pass.bAttempted);
    EXPECT_FALSE(pass.bSent);
    EXPECT_EQ(pass.nKept, 1);
    EXPECT_EQ(Attempts(m_log.Since()), 1u);
    EXPECT_TRUE(std::filesystem::exists(errorLog));

    // Up again: sent under the whole record line's name, then removed here.
    UseEmbeddedServer(*s_server);
    m_log.Mark();
    pass = kavro::recording::RetryUnsentReports(client, CMyTime());
    EXPECT_TRUE(pass.bSent) << m_log.Since();
    EXPECT_EQ(pass.nKept, 0);
    EXPECT_NE(ReadFile(remote).find(" : Not found m4a file (x) -- "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(errorLog));
    EXPECT_TRUE(Notes().empty());
    EXPECT_NE(m_log.Since().find("FtpWrite m4atxt.err send success IP(127.0.0.1) (" + errorLog +
                                 ") to(/" + Line(1) + ".m4atxt.err)"),
              std::string::npos)
        << m_log.Since();

    // Nothing left: a pass tries nothing and logs nothing.
    m_log.Mark();
    EXPECT_FALSE(kavro::recording::RetryUnsentReports(client, CMyTime()).bAttempted);
    EXPECT_EQ(m_log.Since(), "");
}

TEST_F(UnsentReportTest, OneAttemptAPassAndEachReportInTurn) {
    const std::string first = GiveUpWhileTheServerIsDown(Line(1), "first");
    const std::string second = GiveUpWhileTheServerIsDown(Line(2), "second");
    const std::string third = GiveUpWhileTheServerIsDown(Line(3), "third");
    g_nFTPServerPort = 1;
    SFTPClient client;
    std::set<std::string> tried;
    for (int pass = 0; pass < 3; ++pass) {
        m_log.Mark();
        const auto result = kavro::recording::RetryUnsentReports(client, CMyTime());
        const std::string log = m_log.Since();
        EXPECT_EQ(Attempts(log), 1u) << log;
        EXPECT_EQ(result.nKept, 3);
        for (const std::string& path : {first, second, third}) {
            if (log.find("(" + path + ")") != std::string::npos) {
                tried.insert(path);
            }
        }
    }
    EXPECT_EQ(tried.size(), 3u) << "a report that keeps failing starves the others";
}

TEST_F(UnsentReportTest, AReportIsKeptNoLongerThanTheLogs) {
    const std::string errorLog = GiveUpWhileTheServerIsDown(Line(1), "old");
    SFTPClient client;
    // Seven whole days later it is still tried.
    CMyTime seven;
    seven.AddDay(7);
    g_nFTPServerPort = 1;
    EXPECT_TRUE(kavro::recording::RetryUnsentReports(client, seven).bAttempted);
    EXPECT_TRUE(std::filesystem::exists(errorLog));
    // Eight days later it is dropped with its error log, without an attempt.
    CMyTime eight;
    eight.AddDay(8);
    m_log.Mark();
    const auto result = kavro::recording::RetryUnsentReports(client, eight);
    EXPECT_FALSE(result.bAttempted);
    EXPECT_EQ(result.nDropped, 1);
    EXPECT_FALSE(std::filesystem::exists(errorLog));
    EXPECT_TRUE(Notes().empty());
    EXPECT_NE(m_log.Since().find("older than 7 days: dropped"), std::string::npos);
}

TEST_F(UnsentReportTest, AReportWhoseFilesAreGoneOrDamagedIsDropped) {
    // The agent deleted the error logs (the note outlived them), and a note that is damaged.
    const std::string errorLog = GiveUpWhileTheServerIsDown(Line(1), "deleted");
    std::remove(errorLog.c_str());
    const std::string damaged = m_err + "/" + kavro::recording::kUnsentNotePrefix + "x";
    WriteFile(damaged, "not a note");
    SFTPClient client;
    const auto result = kavro::recording::RetryUnsentReports(client, CMyTime());
    EXPECT_FALSE(result.bAttempted);
    EXPECT_EQ(result.nDropped, 2);
    EXPECT_TRUE(Notes().empty());
}

TEST_F(UnsentReportTest, ALongRecordLineKeepsItsWholeLineInTheNote) {
    const std::string line = std::string(kLine) + "__" + std::string(400, 'k');
    const std::string errorLog = GiveUpWhileTheServerIsDown(line, "long");
    ASSERT_TRUE(std::filesystem::exists(errorLog));
    const auto notes = Notes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_LE(notes[0].size(), 255u);
    const std::string note = ReadFile(m_err + "/" + notes[0]);
    EXPECT_TRUE(std::regex_match(note, std::regex("[0-9]{14}\n" + line))) << note;
    struct stat st {};
    ASSERT_EQ(::stat((m_err + "/" + notes[0]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace kavro::sshtest
