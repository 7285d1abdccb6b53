/*
 * Exercises SettingsStore on real files in a folder made for each test. Most tests write through
 * one store object and read back through a second one, so the checks cover what reached the disk
 * and not only what is held in memory. Between the two opens some tests overwrite the file, cut it
 * short or kill the process writing it, and then compare the result that Open reports. One test
 * also opens the same file through the SQLite API to bring its side files into being.
 */
#include "engine/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using kavro::engine::SettingsStore;

namespace {

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart, and the test name does
        // the same for the tests within one program.
        m_dir = fs::temp_directory_path() /
                ("kavro_settings_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A crashed run with the same process id could have left its folder behind, and an old
        // settings.db there would make Open return kOpened where a test expects kCreated.
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = (m_dir / "settings.db").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
    std::string m_path;
};

TEST_F(SettingsStoreTest, ValuesSurviveReopenWithTheirTypes) {
    {
        // The inner scope destroys this store before the second one opens the file, so the reads
        // below cannot be answered from its memory.
        SettingsStore s;
        ASSERT_EQ(SettingsStore::OpenResult::kCreated, s.Open(m_path));
        EXPECT_TRUE(s.SetStringForKey("S_USER_ID", "상담원01"));
        EXPECT_TRUE(s.SetBoolForKey("S_ALARM", false));
        EXPECT_TRUE(s.SetIntegerForKey("S_FREESPACE", -42));
        EXPECT_TRUE(s.SetIntegerForKey("S_FREESPACE", 30));  // replaces
    }
    SettingsStore s;
    ASSERT_EQ(SettingsStore::OpenResult::kOpened, s.Open(m_path));
    EXPECT_EQ("상담원01", s.GetStringForKey("S_USER_ID", ""));
    EXPECT_FALSE(s.GetBoolForKey("S_ALARM", true));
    EXPECT_EQ(30, s.GetIntegerForKey("S_FREESPACE", 15));
    // A key read with another type than it was written with gives the default.
    EXPECT_EQ(7, s.GetIntegerForKey("S_USER_ID", 7));
    EXPECT_TRUE(s.GetBoolForKey("S_FREESPACE", true));
    EXPECT_EQ("def", s.GetStringForKey("S_MISSING", "def"));
}

TEST_F(SettingsStoreTest, DamagedFileIsReportedAndReplacedByDefaults) {
    // The second round starts with a working store and a ".damaged" file left by the first, so
    // replacing a damaged file must also work when that name is already taken.
    for (const std::string& garbage :
         {std::string("this is not a database at all"), std::string(4096, '\xff')}) {
        // The stream is a temporary: it empties the file on opening, and it is flushed and closed
        // at the end of this statement, before Open looks at the file.
        std::ofstream(m_path, std::ios::binary) << garbage;
        SettingsStore s;
        std::string message;
        ASSERT_EQ(SettingsStore::OpenResult::kReplacedDamaged, s.Open(m_path, &message));
        EXPECT_NE(std::string::npos, message.find("damaged"));
        EXPECT_TRUE(fs::exists(m_path + ".damaged"));
        EXPECT_TRUE(s.GetBoolForKey("S_ALARM", true));
        EXPECT_TRUE(s.SetIntegerForKey("S_FREESPACE", 20));
        // This store stays in scope while the next one opens the same path, hence the explicit
        // Close.
        s.Close();
        SettingsStore again;
        ASSERT_EQ(SettingsStore::OpenResult::kOpened, again.Open(m_path));
        EXPECT_EQ(20, again.GetIntegerForKey("S_FREESPACE", 15));
    }
}

TEST_F(SettingsStoreTest, TruncatedDatabaseIsReplaced) {
    {
        SettingsStore s;
        s.Open(m_path);
        // 300 values of 200 characters come to about 60,000 bytes, so halving the file cuts away
        // stored content and not just a header.
        for (int i = 0; i < 300; ++i) {
            s.SetStringForKey("key" + std::to_string(i), std::string(200, 'v'));
        }
    }
    fs::resize_file(m_path, fs::file_size(m_path) / 2);
    SettingsStore s;
    EXPECT_EQ(SettingsStore::OpenResult::kReplacedDamaged, s.Open(m_path));
    EXPECT_EQ("", s.GetStringForKey("key1", ""));
}

TEST_F(SettingsStoreTest, UnwritableLocationKeepsValuesInMemory) {
    SettingsStore s;
    std::string message;
    // None of the folders "no", "such" and "dir" exists, so no file can be made at this path.
    // Setting and reading values still has to work, and IsPersistent is how a caller learns that
    // they will not last.
    EXPECT_EQ(SettingsStore::OpenResult::kFailed,
              s.Open((m_dir / "no" / "such" / "dir" / "s.db").string(), &message));
    EXPECT_FALSE(s.IsPersistent());
    EXPECT_TRUE(s.SetStringForKey("S_USER_ID", "a"));
    EXPECT_EQ("a", s.GetStringForKey("S_USER_ID"));
}

// A process killed in the middle of writing must leave a store that opens cleanly and holds,
// for every key, one whole value that was written.
TEST_F(SettingsStoreTest, KillDuringWritesNeverCorrupts) {
    // Each string written is these 500 characters followed by the step number, which makes a value
    // that was cut short or mixed up easy to recognise.
    const std::string value(500, 'w');
    // The file is kept from round to round, so each later round writes to what the previous kill
    // left. The waits grow from 30 to 79 ms to move the point of the kill, and the first must be
    // long enough for the child to create the store, because kOpened is expected even in round 0.
    for (int round = 0; round < 8; ++round) {
        // A fork of this test on purpose, not a program started by tests/support: the writer
        // must be this very store's code, killed at a random point of its writes.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never leaves this loop, so it cannot return into the test framework and run
        // TearDown on the folder the parent is still using.
        if (child == 0) {
            SettingsStore s;
            s.Open(m_path);
            for (int i = 0;; ++i) {
                // Going round 50 keys makes the kill land on replacements as well as on first
                // inserts: step 73 writes k23 again, with a value that ends in 73.
                s.SetStringForKey("k" + std::to_string(i % 50), value + std::to_string(i));
                s.SetIntegerForKey("n", i);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + round * 7));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure it is gone, along with its file locks, before the
        // parent opens the store.
        int status = 0;
        ::waitpid(child, &status, 0);
        SettingsStore s;
        ASSERT_EQ(SettingsStore::OpenResult::kOpened, s.Open(m_path)) << "round " << round;
        for (int k = 0; k < 50; ++k) {
            const std::string v = s.GetStringForKey("k" + std::to_string(k), "");
            // A key may be absent when the child was killed before it got that far; only a value
            // that is present has to be whole.
            if (!v.empty()) {
                ASSERT_EQ(0u, v.rfind(value, 0)) << "partial value for k" << k;
            }
        }
    }
}

// The store and its side files are the owner's alone even under a umask that lets others read
// new files: a new store, one that replaced a damaged file, and the rollback journal and WAL
// files SQLite makes beside them.
TEST_F(SettingsStoreTest, StoreAndItsSideFilesAreForTheOwnerAlone) {
    // With umask 022 a file created in the usual way with 0666 ends up as 0644, so a mode of 0600
    // has to come from the store itself.
    const ::mode_t previous = ::umask(022);
    auto mode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
        return st.st_mode & 07777;
    };
    {
        SettingsStore s;
        ASSERT_EQ(SettingsStore::OpenResult::kCreated, s.Open(m_path));
        EXPECT_EQ(0600u, mode(m_path));
    }
    // The damaged file is deliberately opened to other readers, so the 0600 checked below shows
    // that its replacement does not take over the old mode.
    std::ofstream(m_path, std::ios::trunc) << "not a database";
    ::chmod(m_path.c_str(), 0644);
    {
        SettingsStore s;
        ASSERT_EQ(SettingsStore::OpenResult::kReplacedDamaged, s.Open(m_path));
        EXPECT_EQ(0600u, mode(m_path));
        EXPECT_TRUE(s.SetStringForKey("S_USER_ID", "a"));
    }
    // A write transaction held open by a second connection shows the journal, then the WAL.
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(m_path.c_str(), &db));
    // In DELETE mode the journal exists only while a write transaction is open, so the modes are
    // checked between BEGIN IMMEDIATE and COMMIT. The COMMIT also has to come before the next
    // round, since SQLite cannot switch to WAL inside a transaction.
    for (const char* journalMode : {"DELETE", "WAL"}) {
        const std::string setMode = std::string("PRAGMA journal_mode=") + journalMode;
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, setMode.c_str(), nullptr, nullptr, nullptr));
        // The first round inserts the row 'x'; the second finds it there and updates it, so both
        // rounds really write.
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db,
                                          "BEGIN IMMEDIATE; INSERT INTO settings VALUES"
                                          "('x', 0, 'x') ON CONFLICT(key) DO UPDATE SET value='y'",
                                          nullptr, nullptr, nullptr));
        const std::vector<std::string> sides = std::string(journalMode) == "WAL"
                                                   ? std::vector<std::string>{"-wal", "-shm"}
                                                   : std::vector<std::string>{"-journal"};
        for (const std::string& side : sides) {
            EXPECT_EQ(0600u, mode(m_path + side)) << side;
        }
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    }
    sqlite3_close(db);
    ::umask(previous);
}

TEST_F(SettingsStoreTest, ClearForgetsEverything) {
    SettingsStore s;
    s.Open(m_path);
    s.SetBoolForKey("S_INBOUND", true);
    EXPECT_TRUE(s.Clear());
    s.Close();
    SettingsStore again;
    again.Open(m_path);
    // The stored value was true, so false can only be the default, read from the file after Clear.
    EXPECT_FALSE(again.GetBoolForKey("S_INBOUND", false));
}

}  // namespace
