/*
 * Checks the application log by writing lines through AddLog and AddLogText and reading the
 * resulting file back. The file's path is derived from the log directory, the phone number and the
 * date, so the fixture sets the first two before each test and clears them afterwards. These
 * settings and the debug sink are shared by the whole process, so a test that changes them relies
 * on TearDown to undo it. A line that cannot be written is reported to the debug sink instead.
 */
#include "foundation/app_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug_log.h"
#include "foundation/host_config.h"
#include "foundation/my_time.h"

namespace fs = std::filesystem;

namespace {

class AppLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep parallel runs apart. Clearing the directory first
        // matters because the log appends, and leftovers from a process with the same id would
        // upset the line counts.
        m_dir = fs::temp_directory_path() /
                ("kavro_log_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        g_strLogDir.Set(m_dir.string());
        g_strPhoneNumber.Set("01099998888");
    }
    void TearDown() override {
        g_strLogDir.Set("");
        g_strPhoneNumber.Set("");
        // A test's sink may refer to its local variables, so it must be gone before anything logs
        // again.
        kavro::engine::SetDebugSink(nullptr);
        fs::remove_all(m_dir);
    }
    // A file that does not exist gives an empty list rather than an error.
    std::vector<std::string> Lines() {
        std::ifstream in(CurrentLogFilePath());
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            lines.push_back(l);
        }
        return lines;
    }
    fs::path m_dir;
};

TEST_F(AppLogTest, FileNameAndLineForm) {
    AddLog("SetLogin user(%s) n(%d)", "agent01", 7);
    CMyTime now;
    const fs::path expected = m_dir / (std::string(now.GetDateSeqYMD()) + "_01099998888.log");
    EXPECT_EQ(expected.string(), CurrentLogFilePath());
    const auto lines = Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(\d\d:\d\d:\d\d:\d\d\d SetLogin user\(agent01\) n\(7\))")))
        << lines[0];
}

TEST_F(AppLogTest, PercentInArgumentsAndVerbatimTextStayLiteral) {
    AddLog("%s", "100% done %d %s");
    AddLogText("host says %s %d %n");
    const auto lines = Lines();
    ASSERT_EQ(2u, lines.size());
    // The blank before the text ties it to the end of the time stamp, and the percent signs inside
    // the argument must not be expanded a second time.
    EXPECT_NE(std::string::npos, lines[0].find(" 100% done %d %s"));
    EXPECT_NE(std::string::npos, lines[1].find(" host says %s %d %n"));
}

TEST_F(AppLogTest, ConcurrentLinesNeverInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLines = 200;
    const std::string payload(300, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &payload] {
            for (int i = 0; i < kLines; ++i) {
                AddLog("T%d L%d %s END", t, i, payload.c_str());
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    const auto lines = Lines();
    // A lost line shows in the count of 8 * 200 = 1600, while a torn or mixed line fails the
    // pattern below. The long payload makes such mixing more likely to show.
    ASSERT_EQ(static_cast<size_t>(kThreads * kLines), lines.size());
    const std::regex form(R"(\d\d:\d\d:\d\d:\d\d\d T\d L\d+ x{300} END)");
    for (const auto& l : lines) {
        ASSERT_TRUE(std::regex_match(l, form)) << l.substr(0, 80);
    }
}

// The day's file carries customer numbers: it is created for the owner alone even under a
// umask that lets others read new files, and appending keeps it so.
TEST_F(AppLogTest, TheDaysFileIsForTheOwnerAlone) {
    // The mask belongs to the whole process, so it is put back before the first assertion, which
    // could leave the test early.
    const ::mode_t previous = ::umask(022);
    AddLog("first line");
    AddLog("second line");
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(0, ::stat(CurrentLogFilePath().c_str(), &st));
    // The mask of 07777 drops the file type bits and keeps the permission bits along with set-id
    // and sticky.
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_EQ(2u, Lines().size());
}

TEST_F(AppLogTest, MissingDirectoryLosesLineAndNamesPath) {
    std::vector<std::string> debug;
    kavro::engine::SetDebugSink([&](const std::string& l) { debug.push_back(l); });
    CMyTime now;
    const std::string name = std::string(now.GetDateSeqYMD()) + "_01099998888.log";
    g_strLogDir.Set("");
    AddLog("lost line");
    g_strLogDir.Set((m_dir / "missing").string());
    AddLog("lost line");
    ASSERT_EQ(2u, debug.size());
    EXPECT_EQ("(/" + name + ") is null", debug[0]);
    EXPECT_EQ("(" + (m_dir / "missing" / name).string() + ") is null", debug[1]);
    // With an empty directory setting the path starts at the root, and the line must be dropped
    // rather than written there.
    EXPECT_FALSE(std::filesystem::exists("/" + name));
}

}  // namespace
