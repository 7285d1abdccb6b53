// Folder listings: what GetFindFile takes and skips, that it never adds a path twice, where a
// failure is reported, and which recordings the erase-by-date listing keeps, in which order.
#include "foundation/file_listing.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/debug_log.h"
#include "foundation/app_log.h"
#include "foundation/host_config.h"
#include "foundation/remove_file_list.h"
#include "tests/foundation/no_read_override.h"

namespace fs = std::filesystem;

namespace {

// Each test works in its own temporary folder. The log folder lies beside the folders that the
// tests list, not inside them, so a log line written during a listing cannot turn up in its
// result.
class Listing : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
        char tmpl[] = "/tmp/kavro-listing-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        fs::create_directories(m_dir / "logs");
        g_strLogDir.Set((m_dir / "logs").string());
        g_strPhoneNumber.Set("01011112222");
    }
    void TearDown() override {
        // A test's sink may hold a reference to a vector on that test's stack. It is taken out
        // here, before a later test could log into it.
        kavro::engine::SetDebugSink(nullptr);
        // These settings are globals of the whole process and would otherwise carry over into the
        // next test.
        g_strLogDir.Set("");
        g_strPhoneNumber.Set("");
        fs::remove_all(m_dir);
    }
    void Touch(const fs::path& p) {
        // Parents are made on the way, so a test can name a file several levels down in one call.
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }
    std::string AppLog() {
        // If no log file exists yet the stream fails to open, the loop does not run and the result
        // is empty.
        std::ifstream in(CurrentLogFilePath());
        std::string all;
        for (std::string line; std::getline(in, line);)
            all += line + "\n";
        return all;
    }
    fs::path m_dir;
};

TEST_F(Listing, TakesFilesAndLinksOfEveryLevelAndNothingElse) {
    const fs::path top = m_dir / "rec";
    Touch(top / "a.txt");
    Touch(top / "sub" / "b.txt");
    Touch(top / "sub" / "deeper" / "c.txt");
    fs::create_directories(top / "empty");
    // Following the link would list b.txt and c.txt a second time under dirlink.
    fs::create_directory_symlink(top / "sub", top / "dirlink");  // listed, not followed
    // A pipe is neither a file nor a link, so it must be left out, as must the empty folder.
    ASSERT_EQ(mkfifo((top / "pipe").c_str(), 0600), 0);

    std::vector<std::string> list;
    ASSERT_TRUE(GetFindFile(top.string(), list));
    const std::set<std::string> got(list.begin(), list.end());
    const std::set<std::string> want = {(top / "a.txt").string(), (top / "sub" / "b.txt").string(),
                                        (top / "sub" / "deeper" / "c.txt").string(),
                                        (top / "dirlink").string()};
    EXPECT_EQ(got, want);
    // The set above hides duplicates; comparing the sizes exposes a path that was listed twice.
    EXPECT_EQ(list.size(), want.size());
}

TEST_F(Listing, JoinsWithoutDoublingTheSeparator) {
    const fs::path top = m_dir / "rec";
    Touch(top / "a.txt");
    // With and without a trailing slash the listed path must be the same text, with a single
    // separator.
    for (const std::string& path : {top.string(), top.string() + "/"}) {
        std::vector<std::string> list;
        ASSERT_TRUE(GetFindFile(path, list));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0], (top / "a.txt").string()) << path;
    }
}

TEST_F(Listing, KeepsWhatTheListHeldAndAddsEachPathOnce) {
    const fs::path top = m_dir / "rec";
    Touch(top / "a.txt");
    Touch(top / "b.txt");
    // One path from elsewhere and one that the listing is going to find itself.
    std::vector<std::string> list = {"/elsewhere/x", (top / "a.txt").string()};
    ASSERT_TRUE(GetFindFile(top.string(), list));
    ASSERT_TRUE(GetFindFile(top.string(), list));  // a second pass adds nothing
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "/elsewhere/x");
    // a.txt keeps the place it had before the call; just b.txt is appended.
    EXPECT_EQ(list[1], (top / "a.txt").string());
    EXPECT_EQ(list[2], (top / "b.txt").string());
}

// A folder whose name ends in ":" is joined to its entries without "/", so "e:" + "f" is the
// same path as the file "e:f" beside it: listed once, into an empty list as into a full one.
TEST_F(Listing, APathMetTwiceThroughAFolderEndingInAColonIsListedOnce) {
    const fs::path top = m_dir / "rec";
    Touch(top / "e:f");
    Touch(top / "e:" / "f");
    Touch(top / "g");
    for (const std::vector<std::string>& before :
         {std::vector<std::string>{}, std::vector<std::string>{(top / "g").string()}}) {
        std::vector<std::string> list = before;
        ASSERT_TRUE(GetFindFile(top.string(), list));
        EXPECT_EQ(std::count(list.begin(), list.end(), (top / "e:f").string()), 1) << before.size();
        EXPECT_EQ(std::count(list.begin(), list.end(), (top / "g").string()), 1) << before.size();
        EXPECT_EQ(list.size(), 2u) << before.size();
    }
}

// The status a sweep needs to decide on what is missing: a subfolder that cannot be read makes
// the listing partial.
TEST_F(Listing, AnUnreadableSubfolderIsCounted) {
    const fs::path top = m_dir / "rec";
    Touch(top / "a");
    Touch(top / "locked" / "b");
    std::vector<std::string> list;
    size_t unreadable = 7;
    ASSERT_TRUE(GetFindFile(top.string(), list, &unreadable));
    EXPECT_EQ(unreadable, 0u);
    EXPECT_EQ(list.size(), 2u);
    ASSERT_EQ(::chmod((top / "locked").c_str(), 0), 0);
    list.clear();
    {
        kavro::test::CNoReadOverride plainUser;
        ASSERT_TRUE(plainUser.Active());
        EXPECT_TRUE(GetFindFile(top.string(), list, &unreadable));
    }
    ::chmod((top / "locked").c_str(), 0755);
    EXPECT_EQ(unreadable, 1u);
    EXPECT_EQ(list, std::vector<std::string>{(top / "a").string()});
    EXPECT_FALSE(GetFindFile((m_dir / "missing").string(), list, &unreadable));
    EXPECT_EQ(unreadable, 0u) << "the top folder failing is the result, not a part";
}

TEST_F(Listing, ManyFilesAreAllListedOnce) {
    const fs::path top = m_dir / "many";
    // Spreads the files over seven folders, d0 to d6: number 10 goes to d3/10. Each number is used
    // once, so there are 3000 different paths.
    for (int i = 0; i < 3000; ++i)
        Touch(top / ("d" + std::to_string(i % 7)) / std::to_string(i));
    std::vector<std::string> list;
    ASSERT_TRUE(GetFindFile(top.string(), list));
    // The second pass meets 3000 known paths, so a failed duplicate check would double the count.
    ASSERT_TRUE(GetFindFile(top.string(), list));
    EXPECT_EQ(list.size(), 3000u);
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), 3000u);
}

TEST_F(Listing, AMissingFolderFailsAndIsLoggedWhereTheCallerSays) {
    std::vector<std::string> debug;
    // Debug lines are collected here, while the application log is read from its file through
    // AppLog.
    kavro::engine::SetDebugSink([&](const std::string& line) { debug.push_back(line); });
    const std::string missing = (m_dir / "missing").string();
    std::vector<std::string> list = {"kept"};

    EXPECT_FALSE(GetFindFile(missing, list));
    EXPECT_NE(AppLog().find("Cannot open directory " + missing), std::string::npos);

    // The added "2" gives this call a message of its own, so the line left by the first call
    // cannot be mistaken for it.
    EXPECT_FALSE(GetFindFileOnlyLog(missing + "2", list));
    EXPECT_EQ(AppLog().find("Cannot open directory " + missing + "2"), std::string::npos);
    EXPECT_TRUE(std::any_of(debug.begin(), debug.end(), [&](const std::string& l) {
        return l.find("Cannot open directory " + missing + "2") != std::string::npos;
    }));
    // Neither failure may clear the list or add to it.
    EXPECT_EQ(list, std::vector<std::string>{"kept"});
}

TEST_F(Listing, APathTooLongIsSkippedNotCut) {
    // A chain of folders whose full path passes the limit, with a file at each level; made
    // level by level relative to an open folder, since the whole path is too long for open().
    fs::path p = m_dir / "long";
    fs::create_directories(p);
    // From here on, folders and files are made relative to this descriptor, which moves one level
    // down per round.
    int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const std::string part(200, 'd');
    std::vector<std::string> expected;
    // Each level adds 201 bytes, a separator and 200 letters, so 24 levels come to 4824 bytes plus
    // the start. The check after the loop confirms that this passes the limit.
    for (int i = 0; i < 24; ++i) {
        ASSERT_EQ(mkdirat(fd, part.c_str(), 0700), 0);
        const int next = openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY);
        // The parent is closed once its child has been opened, so one folder descriptor is carried
        // from round to round.
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
        const int file = openat(fd, "f", O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(file, 0);
        close(file);
        p /= part;
        // A path of exactly kMaxListedPath bytes still counts as fitting. Longer ones are expected
        // to be missing altogether, not shortened to a name that does not exist.
        if ((p / "f").string().size() <= kMaxListedPath)
            expected.push_back((p / "f").string());
    }
    close(fd);
    ASSERT_GT(p.string().size(), kMaxListedPath);
    std::vector<std::string> list;
    ASSERT_TRUE(GetFindFile((m_dir / "long").string(), list));
    // Compared as vectors, so the order counts too: the file of a level comes before those of the
    // levels below it.
    EXPECT_EQ(list, expected);
    for (const auto& s : list)
        EXPECT_LE(s.size(), kMaxListedPath);
    std::error_code ec;
    fs::remove_all(m_dir / "long", ec);  // may fail on the deepest levels; TearDown retries
}

struct DateCase {
    const char* name;
    const char* date;
};

TEST(RecordingNameDate, PartsDecideWhereTheDateIs) {
    // Underscores separate the parts. With three parts the second is the date, and its six digits
    // get "20" in front: 240115 becomes 20240115. Fewer than three parts give an empty date, as in
    // "only_two.m4a".
    const DateCase cases[] = {
        {"통화 녹음_01012345678_20240115_103000.m4a", "20240115"},  // four parts: part 3
        {"01012345678_240115_103000.m4a", "20240115"},              // three parts, YYMMDD
        {"01012345678_20240115_103000.m4a \r\n", "20240115"},       // line end trimmed
        {"a_b_20240115103000_c_d.m4a", "20240115"},                 // five parts: 8 of part 3
        {"a_b_2024_c_d.m4a", "2024"},                               // short part 3 as it is
        {"only_two.m4a", ""},
        {"none.m4a", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RecordingNameDate(c.name), c.date) << c.name;
}

TEST_F(Listing, EraseListKeepsTheDatesNewestFirst) {
    const fs::path dir = m_dir / "calls";
    struct File {
        const char* name;
        time_t age;  // seconds before now
    };
    // The three names to be kept have ages 10, 30 and 50, which fixes their order; two of them
    // share a date, so the date alone would not. The refused files are younger than all three and
    // would show up at the front if one slipped through.
    const File files[] = {
        {"녹음_01011112222_20240110_090000.m4a", 50},
        {"녹음_01011112222_20240111_090000.m4a", 10},
        {"01033334444_240111_120000.m4a", 30},
        {"01033334444_240112_120000.m4a", 5},          // after to
        {"녹음_01011112222_20240109_090000.m4a", 1},   // before from
        {".녹음_01011112222_20240110_090000.m4a", 2},  // hidden
        {"녹음_01011112222_20240110_090000.mp3", 3},   // not a recording
        {"x_y.m4a", 4},                                // no date
    };
    // Read once, so that the ages differ by exactly the numbers in the table.
    const time_t now = time(nullptr);
    for (const auto& f : files) {
        Touch(dir / f.name);
        // Access time and modification time, in the order utimensat expects. Without them files
        // made in the same moment would have no dependable order.
        const timespec times[2] = {{now - f.age, 0}, {now - f.age, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, (dir / f.name).c_str(), times, 0), 0);
    }
    // The folder's name has a date in range and the recording extension, so nothing but its type
    // can keep it out.
    fs::create_directories(dir / "sub_240110_1.m4a");  // a folder is never erased
    // Matches by name, but lies one level down, where this listing does not look.
    Touch(dir / "deep" / "녹음_01011112222_20240110_090000.m4a");

    // The old entry must be gone afterwards: unlike GetFindFile, this call replaces the list. It
    // returns the count and stores bare names without the folder.
    std::vector<std::string> list = {"stale"};
    EXPECT_EQ(GetRemoveFile(dir.string(), "20240110", "20240111", list), 3);
    EXPECT_EQ(list, (std::vector<std::string>{"녹음_01011112222_20240111_090000.m4a",
                                              "01033334444_240111_120000.m4a",
                                              "녹음_01011112222_20240110_090000.m4a"}));

    // With both limits on the same day the two recordings of that day remain, so both ends are
    // inclusive.
    EXPECT_EQ(GetRemoveFile(dir.string(), "20240111", "20240111", list), 2);
    EXPECT_EQ(GetRemoveFile(dir.string(), "20230101", "20230131", list), 0);
    EXPECT_TRUE(list.empty());
    // A limit of the wrong length, like the missing folder below, yields 0 entries and no separate
    // error.
    EXPECT_EQ(GetRemoveFile(dir.string(), "2024011", "20240111", list), 0);  // 7 digits
    EXPECT_EQ(GetRemoveFile((m_dir / "missing").string(), "20240101", "20241231", list), 0);
}

}  // namespace
