/*
 * Checks the parser for key and value settings and the two readers for files that hold secrets.
 * Parsing is tested on text in memory, while the secret readers get real files, because they judge
 * a file's permissions before accepting its content. The fixture makes a directory for each test
 * and removes it afterwards.
 */
#include "foundation/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

class ConfigFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kavro_cfg_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }
    // The temporary stream closes at the end of its statement, so the text is on file before the
    // mode changes. This allows even a read-only 0400 file to be prepared, and the explicit chmod
    // makes the result independent of the umask.
    std::string Write(const std::string& name, const std::string& text, mode_t mode) {
        const fs::path p = m_dir / name;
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
                  "port = 7108\nport = 7109\nempty =\n",
                  "x.conf", &error))
        << error;
    EXPECT_EQ("127.0.0.1", cfg.Get("server"));
    // Only the first "=" splits the line, and a "#" inside a value does not start a comment.
    EXPECT_EQ("http://h/p?a=b#frag", cfg.Get("url"));
    // The later of two equal keys wins.
    EXPECT_EQ(7109, cfg.GetInt("port", 0));
    EXPECT_TRUE(cfg.Has("empty"));
    // A key that is present but empty beats the default.
    EXPECT_EQ("", cfg.Get("empty", "def"));
    EXPECT_EQ("def", cfg.Get("missing", "def"));
    // The value starts with digits but is not a number as a whole, so the default is returned.
    EXPECT_EQ(5, cfg.GetInt("server", 5));
}

TEST_F(ConfigFileTest, MalformedLineNamesFileAndLine) {
    CConfigFile cfg;
    std::string error;
    EXPECT_FALSE(cfg.Parse("a = 1\njust words\n", "desk.conf", &error));
    EXPECT_EQ("desk.conf:2: expected 'key = value'", error);
    EXPECT_FALSE(cfg.Parse(" = value\n", "desk.conf", &error));
    // The valid first line of the failed text must not have been stored either.
    EXPECT_FALSE(cfg.Has("a")) << "a failed parse must not half-apply";
}

TEST_F(ConfigFileTest, SecretsFileReadableByOthersIsRefused) {
    const std::string open = Write("open.conf", "protocol_key = ABCDEFGHIJKLMNOP\n", 0644);
    CConfigFile cfg;
    std::string error;
    EXPECT_FALSE(cfg.LoadSecrets(open, &error));
    // The message names the mode it found and the command that corrects it, but never the content.
    EXPECT_NE(std::string::npos, error.find("0644"));
    EXPECT_NE(std::string::npos, error.find("chmod 600"));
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
    ASSERT_TRUE(ReadSecretFile(Write("k2", "abc\r\n", 0400), &secret, &error));
    EXPECT_EQ("abc", secret);
    // Just one line end is dropped, with "\r\n" counting as one; blanks and further line breaks
    // belong to the secret.
    ASSERT_TRUE(ReadSecretFile(Write("k3", "abc\n\n", 0600), &secret, &error));
    EXPECT_EQ("abc\n", secret);
    // Read access for the group alone is enough to be refused.
    EXPECT_FALSE(ReadSecretFile(Write("k4", "abc", 0640), &secret, &error));
    EXPECT_FALSE(ReadSecretFile((m_dir / "missing").string(), &secret, &error));
    EXPECT_NE(std::string::npos, error.find("missing"));
    EXPECT_FALSE(ReadSecretFile(m_dir.string(), &secret, &error));  // a directory
}

}  // namespace
