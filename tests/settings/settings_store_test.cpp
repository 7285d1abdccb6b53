#include "engine/settings_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using kavro::engine::SettingsStore;

namespace {

class SettingsStoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() /
                ("kavro_settings_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
    for (const std::string& garbage :
         {std::string("this is not a database at all"), std::string(4096, '\xff')}) {
        std::ofstream(m_path, std::ios::binary) << garbage;
        SettingsStore s;
        std::string message;
        ASSERT_EQ(SettingsStore::OpenResult::kReplacedDamaged, s.Open(m_path, &message));
        EXPECT_NE(std::string::npos, message.find("damaged"));
        EXPECT_TRUE(fs::exists(m_path + ".damaged"));
        EXPECT_TRUE(s.GetBoolForKey("S_ALARM", true));
        EXPECT_TRUE(s.SetIntegerForKey("S_FREESPACE", 20));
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
    EXPECT_EQ(SettingsStore::OpenResult::kFailed,
              s.Open((m_dir / "no" / "such" / "dir" / "s.db").string(), &message));
    EXPECT_FALSE(s.IsPersistent());
    EXPECT_TRUE(s.SetStringForKey("S_USER_ID", "a"));
    EXPECT_EQ("a", s.GetStringForKey("S_USER_ID"));
}

// A process killed in the middle of writing must leave a store that opens cleanly and holds,
// for every key, one whole value that was written.
TEST_F(SettingsStoreTest, KillDuringWritesNeverCorrupts) {
    const std::string value(500, 'w');
    for (int round = 0; round < 8; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SettingsStore s;
            s.Open(m_path);
            for (int i = 0;; ++i) {
                s.SetStringForKey("k" + std::to_string(i % 50), value + std::to_string(i));
                s.SetIntegerForKey("n", i);
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + round * 7));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        SettingsStore s;
        ASSERT_EQ(SettingsStore::OpenResult::kOpened, s.Open(m_path)) << "round " << round;
        for (int k = 0; k < 50; ++k) {
            const std::string v = s.GetStringForKey("k" + std::to_string(k), "");
            if (!v.empty()) {
                ASSERT_EQ(0u, v.rfind(value, 0)) << "partial value for k" << k;
            }
        }
    }
}

TEST_F(SettingsStoreTest, ClearForgetsEverything) {
    SettingsStore s;
    s.Open(m_path);
    s.SetBoolForKey("S_INBOUND", true);
    EXPECT_TRUE(s.Clear());
    s.Close();
    SettingsStore again;
    again.Open(m_path);
    EXPECT_FALSE(again.GetBoolForKey("S_INBOUND", false));
}

}  // namespace
