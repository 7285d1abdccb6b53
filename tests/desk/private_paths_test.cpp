// The runner's data folder and screenshots: created for the owner alone under a umask that
// would let every local user read them.
#include "desktop/runner/private_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace kavro::desk;

namespace {

// Checks the helpers that prepare private folders and files by the modes they leave on disk. Each
// test starts with a fresh folder under /tmp and a process umask of 022, both undone in TearDown.
// Modes are read back with stat, so they are judged as another process would find them.
class PrivatePaths : public ::testing::Test {
  protected:
    void SetUp() override {
        // Under 022 a plain mkdir with 0777 gives 0755 and a new file 0644, so the 0700 and 0600
        // expected below cannot come from the umask.
        m_umask = ::umask(022);
        char pattern[] = "/tmp/kavro-private-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        ::umask(m_umask);
        fs::remove_all(m_dir);
    }
    static unsigned Mode(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        // Drops the file type and keeps setuid, setgid and sticky along with the permissions, so a
        // stray special bit fails the comparison too.
        return st.st_mode & 07777;
    }
    ::mode_t m_umask = 0;
    std::string m_dir;
};

TEST_F(PrivatePaths, MissingFoldersAreCreated0700AndExistingOnesKeepTheirMode) {
    fs::create_directory(m_dir + "/shared");
    ::chmod((m_dir + "/shared").c_str(), 0755);
    std::string error;
    // Doubled and trailing slashes must not count as components: two folders are made here, desk
    // and screens.
    ASSERT_TRUE(CreatePrivateDirectories(m_dir + "/shared//desk/screens/", &error)) << error;
    EXPECT_EQ(Mode(m_dir + "/shared"), 0755u);
    EXPECT_EQ(Mode(m_dir + "/shared/desk"), 0700u);
    EXPECT_EQ(Mode(m_dir + "/shared/desk/screens"), 0700u);
    ASSERT_TRUE(CreatePrivateDirectories(m_dir + "/shared/desk", &error)) << "already there";

    std::ofstream(m_dir + "/file") << "x";
    EXPECT_FALSE(CreatePrivateDirectories(m_dir + "/file/below", &error));
    // The message names the component that stopped the walk, not the whole path asked for.
    EXPECT_EQ(error, "cannot create " + m_dir + "/file: Not a directory");
    EXPECT_FALSE(CreatePrivateDirectories(m_dir + "/file", &error));
    EXPECT_FALSE(CreatePrivateDirectories("", &error));
}

TEST_F(PrivatePaths, AFileToBeWrittenIsMade0600WhetherNewOrOld) {
    std::string error;
    const std::string fresh = m_dir + "/new.png";
    ASSERT_TRUE(PreparePrivateFile(fresh, &error)) << error;
    EXPECT_EQ(Mode(fresh), 0600u);
    EXPECT_EQ(fs::file_size(fresh), 0u);
    // A writer that opens it afterwards with the default mode keeps it private.
    std::ofstream(fresh, std::ios::trunc) << "picture";
    EXPECT_EQ(Mode(fresh), 0600u);

    const std::string old = m_dir + "/old.png";
    std::ofstream(old) << "earlier picture";
    ::chmod(old.c_str(), 0644);
    ASSERT_TRUE(PreparePrivateFile(old, &error)) << error;
    EXPECT_EQ(Mode(old), 0600u);

    EXPECT_FALSE(PreparePrivateFile(m_dir + "/missing/x.png", &error));
    EXPECT_EQ(error, "cannot create " + m_dir + "/missing/x.png: No such file or directory");
}

}  // namespace
