/*
 * Runs the configuration reader on text in memory and on real files, and checks the values kept,
 * the calls refused and, in most refusals, the error text. The parsing tests hand text straight to
 * Parse. The file tests work in a temporary folder that the fixture makes before a test and
 * deletes after it. There they create files with chosen sizes, types and permission bits, then
 * read them through Load, LoadSecrets, ReadSecretFile or ReadWholeFile.
 */
#include "foundation/config_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

class ConfigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's folder.
        m_dir = fs::temp_directory_path() / ("kavro_cfg_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string Write(const std::string& name, const std::string& text, mode_t mode) {
        const fs::path p = m_dir / name;
        // The unnamed stream closes at the end of this statement, so the text is on file before
        // the mode changes. Setting the mode afterwards also allows a read-only 0400 file and
        // gives exactly the bits asked for, whatever the umask.
        std::ofstream(p) << text;
        ::chmod(p.c_str(), mode);
        return p.string();
    }
    fs::path m_dir;
};

TEST_F(ConfigFileTest, ParsesKeyValueLinesWithCommentsAndBlanks) {
    CConfigFile cfg;
    std::string error;
    ASSERT_TRUE(
        cfg.Parse("# comment\n\n server = 127.0.0.1 \nurl=http://h/p?a=b#frag\n"
                  "port = 7109\nempty =\n",
                  "x.conf", &error))
        << error;
    EXPECT_EQ("127.0.0.1", cfg.Get("server"));
    // Only the first "=" splits the line, and a "#" inside a value starts no comment, so
    // "a=b#frag" survives.
    EXPECT_EQ("http://h/p?a=b#frag", cfg.Get("url"));
    EXPECT_EQ(7109, cfg.GetInt("port", 0));
    EXPECT_TRUE(cfg.Has("empty"));
    // A key given with no value counts as present, so its empty text wins over the default.
    EXPECT_EQ("", cfg.Get("empty", "def"));
    EXPECT_EQ("def", cfg.Get("missing", "def"));
    // The value starts with digits but is not a whole number: the default 5 comes back, not the
    // leading 127.
    EXPECT_EQ(5, cfg.GetInt("server", 5));
}

TEST_F(ConfigFileTest, MalformedLineNamesFileAndLine) {
    CConfigFile cfg;
    std::string error;
    EXPECT_FALSE(cfg.Parse("a = 1\njust words\n", "desk.conf", &error));
    EXPECT_EQ("desk.conf:2: expected 'key = value'", error);
    EXPECT_FALSE(cfg.Parse(" = value\n", "desk.conf", &error));
    EXPECT_FALSE(cfg.Has("a")) << "a failed parse must not half-apply";
}

TEST_F(ConfigFileTest, NulBytesAndRepeatedKeysNameTheFileAndLine) {
    struct CCase {
        std::string text;
        std::string error;
    };
    // Comments and blank lines count in the line numbers, and repeating a key with the same value
    // is still refused. The s suffix keeps the bytes after a NUL, which a plain literal would lose
    // on conversion to std::string.
    const CCase cases[] = {
        {"a = 1\nb = 2\na = 3\n", "desk.conf:3: key 'a' given twice (first on line 1)"},
        {"# head\n a=1\n\n  a = 1 \n", "desk.conf:4: key 'a' given twice (first on line 2)"},
        {"a = 1\nb = x\0y\n"s, "desk.conf:2: NUL byte (a configuration file is text)"},
        {"# \0 in a comment\n"s, "desk.conf:1: NUL byte (a configuration file is text)"},
        {"a = 1\n\0"s, "desk.conf:2: NUL byte (a configuration file is text)"},
    };
    for (const CCase& c : cases) {
        CConfigFile cfg;
        std::string error;
        EXPECT_FALSE(cfg.Parse(c.text, "desk.conf", &error)) << c.error;
        EXPECT_EQ(error, c.error);
        EXPECT_TRUE(cfg.Values().empty()) << c.error;
    }
    // The same key in two files is no repetition: the later file adds to the earlier.
    CConfigFile cfg;
    std::string error;
    ASSERT_TRUE(cfg.Parse("a = 1\n", "one.conf", &error)) << error;
    ASSERT_TRUE(cfg.Parse("a = 2\n", "two.conf", &error)) << error;
    EXPECT_EQ(cfg.Get("a"), "2");
}

// Only a regular file of at most 1 MiB is read; a folder, a FIFO or a device is refused before
// it is read, so a wrong path neither blocks nor makes the reader grow.
TEST_F(ConfigFileTest, OnlyBoundedRegularFilesAreRead) {
    const std::string fifo = (m_dir / "fifo.conf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = (m_dir / "folder.conf").string();
    fs::create_directories(folder);
    // One long comment line, exactly at the limit with its newline, so it parses without adding a
    // key.
    std::string atLimit(kMaxConfigFileBytes, '#');
    atLimit.back() = '\n';
    const std::string fits = Write("fits.conf", atLimit, 0600);
    // One byte over the limit. Mode 0600 makes the size the only ground for refusal in the secret
    // reader too.
    const std::string over = Write("over.conf", atLimit + "#", 0600);
    const std::string link = (m_dir / "link.conf").string();
    fs::create_symlink(fits, link);
    struct CCase {
        std::string path;
        bool ok;
        std::string error;
    };
    // The same text is expected from both readers, so the secret reader must report a wrong file
    // type before it complains about permissions.
    const CCase cases[] = {
        {fits, true, ""},
        {link, true, ""},
        {over, false, over + " is larger than 1048576 bytes: not read"},
        {folder, false, folder + " is not a regular file (a folder)"},
        {fifo, false, fifo + " is not a regular file (a FIFO)"},
        {"/dev/zero", false, "/dev/zero is not a regular file (a device)"},
        {"/dev/null", false, "/dev/null is not a regular file (a device)"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.path);
        // Each reader of the configuration: the file, the secrets file, a single-value file.
        const std::function<bool(std::string*)> readers[] = {
            [&](std::string* error) { return CConfigFile().Load(c.path, error); },
            [&](std::string* error) {
                std::string secret;
                return ReadSecretFile(c.path, &secret, error);
            },
        };
        for (const auto& read : readers) {
            std::string error;
            // Opening a FIFO that has no writer can block forever, so the read runs on its own
            // thread and the test waits at most ten seconds.
            auto pending = std::async(std::launch::async, [&] { return read(&error); });
            if (pending.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                // Release a reader blocked on the FIFO, then fail.
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                // The non-blocking open succeeds only if a reader has the FIFO open or is waiting
                // to open it; closing it then gives that reader end of file.
                if (fd >= 0) {
                    ::close(fd);
                }
                ADD_FAILURE() << "the read blocked";
                // The thread still writes to error, which must outlive it.
                pending.wait();
                continue;
            }
            // get() comes before error is looked at, since the thread may write it until then.
            EXPECT_EQ(pending.get(), c.ok) << error;
            if (!c.ok) {
                EXPECT_EQ(error, c.error);
            }
        }
    }
    std::string text;
    std::string error;
    EXPECT_FALSE(ReadWholeFile("/dev/zero", &text, &error));
    EXPECT_EQ(error, "/dev/zero is not a regular file (a device)");
    EXPECT_TRUE(text.empty());
}

TEST_F(ConfigFileTest, SecretsFileReadableByOthersIsRefused) {
    const std::string open = Write("open.conf", "protocol_key = ABCDEFGHIJKLMNOP\n", 0644);
    CConfigFile cfg;
    std::string error;
    EXPECT_FALSE(cfg.LoadSecrets(open, &error));
    EXPECT_NE(std::string::npos, error.find("0644"));
    EXPECT_NE(std::string::npos, error.find("chmod 600"));
    // The message gives the mode and the remedy, but never the file's content.
    EXPECT_EQ(std::string::npos, error.find("ABCDEFGHIJKLMNOP")) << "a secret must not be echoed";
    EXPECT_FALSE(cfg.Has("protocol_key"));

    const std::string closed = Write("closed.conf", "protocol_key = ABCDEFGHIJKLMNOP\n", 0600);
    ASSERT_TRUE(cfg.LoadSecrets(closed, &error)) << error;
    EXPECT_EQ("ABCDEFGHIJKLMNOP", cfg.Get("protocol_key"));
}

TEST_F(ConfigFileTest, SecretFileDropsOneLineEnd) {
    std::string secret;
    std::string error;
    ASSERT_TRUE(ReadSecretFile(Write("k1", "key with blank \n", 0600), &secret, &error));
    EXPECT_EQ("key with blank ", secret);
    // "\r\n" counts as one line end, and an owner-only file without write permission is accepted.
    ASSERT_TRUE(ReadSecretFile(Write("k2", "abc\r\n", 0400), &secret, &error));
    EXPECT_EQ("abc", secret);
    // Only the last newline goes: "abc\n\n" gives "abc\n".
    ASSERT_TRUE(ReadSecretFile(Write("k3", "abc\n\n", 0600), &secret, &error));
    EXPECT_EQ("abc\n", secret);
    // Read permission for the group alone is enough for refusal.
    EXPECT_FALSE(ReadSecretFile(Write("k4", "abc", 0640), &secret, &error));
    EXPECT_FALSE(ReadSecretFile((m_dir / "missing").string(), &secret, &error));
    EXPECT_NE(std::string::npos, error.find("missing"));
    EXPECT_FALSE(ReadSecretFile(m_dir.string(), &secret, &error));  // a directory
}

}  // namespace
