#include "foundation/app_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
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
        kavro::engine::SetDebugSink(nullptr);
        fs::remove_all(m_dir);
    }
    std::vector<std::string> Lines() { return LinesOf(CurrentLogFilePath()); }
    static std::vector<std::string> LinesOf(const std::string& path) {
        std::ifstream in(path);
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

// The day's file is held open between lines; whatever the log maintenance does to it under the
// lock (deleting it, putting another file in its place, emptying the folder) the next line goes
// to the file the path names then, created private as before.
TEST_F(AppLogTest, TheNextLineGoesToTheFileThePathNamesNow) {
    struct Case {
        const char* name;
        void (*change)(const fs::path& dir, const fs::path& file);
        bool bKeepsOtherText;  // the file put in place keeps its own text before the line
    };
    const Case cases[] = {
        {"deleted", [](const fs::path&, const fs::path& file) { fs::remove(file); }, false},
        {"replaced by another file",
         [](const fs::path& dir, const fs::path& file) {
             std::ofstream(dir / "other") << "other text\n";
             fs::rename(dir / "other", file);
         },
         true},
        {"folder deleted and made again",
         [](const fs::path& dir, const fs::path&) {
             fs::remove_all(dir);
             fs::create_directories(dir);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AddLog("before");
        const fs::path file = CurrentLogFilePath();
        {
            std::lock_guard<std::mutex> lock(g_LogMutex);
            c.change(m_dir, file);
        }
        AddLog("after");
        const auto lines = Lines();
        ASSERT_EQ(c.bKeepsOtherText ? 2u : 1u, lines.size());
        EXPECT_EQ(" after", lines.back().substr(12));
        struct stat st {};
        ASSERT_EQ(0, ::stat(file.c_str(), &st));
        if (!c.bKeepsOtherText) {
            EXPECT_EQ(0600u, st.st_mode & 07777);
        }
        fs::remove(file);
    }
}

// A new local date names a new file: the next line after midnight starts the next day's log.
// Two zones a day apart give the same instant two dates.
TEST_F(AppLogTest, ANewDateStartsTheNextDaysFile) {
    const char* saved = std::getenv("TZ");
    const std::string previous = saved != nullptr ? saved : "";
    auto useZone = [](const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    };
    useZone("<+12>-12");
    AddLog("late on the first day");
    const std::string first = CurrentLogFilePath();
    useZone("<-12>+12");
    AddLog("early on the next day");
    const std::string second = CurrentLogFilePath();
    if (saved != nullptr) {
        useZone(previous.c_str());
    } else {
        ::unsetenv("TZ");
        ::tzset();
    }
    ASSERT_NE(first, second);
    const auto a = LinesOf(first);
    const auto b = LinesOf(second);
    ASSERT_EQ(1u, a.size());
    ASSERT_EQ(1u, b.size());
    EXPECT_NE(std::string::npos, a[0].find("late on the first day"));
    EXPECT_NE(std::string::npos, b[0].find("early on the next day"));
}

// A full disk (the day's file leads to /dev/full) loses the lines, and says so once: one debug
// line and one WriteFailed with ENOSPC however many lines fail; once a line has been written
// again, the next failure is said again.
TEST_F(AppLogTest, AFullDiskIsSaidOnceUntilAWriteSucceeds) {
    std::vector<int> errors;
    std::vector<std::string> paths;
    kavro::foundation::CSeamGuard<kavro::foundation::CAppLogHooks> hooks(
        kavro::foundation::AppLogHooks(), {[&](const std::string& path, int error) {
            paths.push_back(path);
            errors.push_back(error);
        }});
    std::vector<std::string> debug;
    kavro::engine::SetDebugSink([&](const std::string& l) { debug.push_back(l); });
    const std::string file = CurrentLogFilePath();
    AddLog("written before the disk filled");
    fs::remove(file);
    fs::create_symlink("/dev/full", file);
    for (int i = 0; i < 3; ++i) {
        AddLog("lost line %d", i);
    }
    ASSERT_EQ(1u, errors.size());
    EXPECT_EQ(ENOSPC, errors[0]);
    EXPECT_EQ(file, paths[0]);
    ASSERT_EQ(1u, debug.size());
    EXPECT_EQ(0u, debug[0].find("AddLog: cannot write (" + file + "): "));

    fs::remove(file);
    AddLog("written again");
    EXPECT_EQ(1u, errors.size());
    const auto lines = Lines();
    ASSERT_EQ(1u, lines.size());
    EXPECT_EQ(" written again", lines[0].substr(12));

    fs::remove(file);
    fs::create_symlink("/dev/full", file);
    AddLog("lost again");
    AddLog("lost again");
    EXPECT_EQ(2u, errors.size());
    EXPECT_EQ(2u, debug.size());
    fs::remove(file);
}

// Runs body in a child process and returns its exit status (-signal when killed).
template <typename Body>
int InChild(Body body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// A line that the file-size limit cuts short leaves no piece of itself: the file keeps whole
// lines, and the next line written once there is room follows the last whole one.
TEST_F(AppLogTest, ALineCutShortLeavesNoPieceBehind) {
    const std::string file = CurrentLogFilePath();
    const int status = InChild([&] {
        int failures = 0;
        int error = 0;
        kavro::foundation::AppLogHooks().Install({[&](const std::string&, int e) {
            ++failures;
            error = e;
        }});
        AddLog("first whole line");
        struct stat st {};
        ::stat(file.c_str(), &st);
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const struct rlimit saved = limit;
        limit.rlim_cur = static_cast<rlim_t>(st.st_size) + 10;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        AddLog("a line longer than the room left %s", std::string(100, 'x').c_str());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        AddLog("next whole line");
        return failures == 1 && error == EFBIG ? 0 : 10 + failures;
    });
    EXPECT_EQ(0, status) << "10 + the failures said, when not one EFBIG";
    const auto lines = Lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(" first whole line", lines[0].substr(12));
    EXPECT_EQ(" next whole line", lines[1].substr(12));
}

// Every line is in the file once AddLog returns: a process killed right after loses nothing.
TEST_F(AppLogTest, ALoggedLineSurvivesAKill) {
    const int status = InChild([] {
        for (int i = 0; i < 3; ++i) {
            AddLog("line %d before the kill", i);
        }
        ::raise(SIGKILL);
        return 0;
    });
    EXPECT_EQ(-SIGKILL, status);
    const auto lines = Lines();
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ(" line 2 before the kill", lines[2].substr(12));
}

}  // namespace
