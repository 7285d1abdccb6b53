// kavro-desk's settings: the embedded defaults, the configuration file, the command line over
// both, and the refusal of bad values with where they came from.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

#include "desktop/runner/desk_options.h"
#include "desktop/runner/desk_run.h"
#include "protocol/server_env.h"
#include "recording/sftp_account.h"

namespace kavro::desk::test {
namespace {

namespace fs = std::filesystem;

class DeskOptionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/kavro-desk-options-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_env.strKavroHome = (m_dir / "home").string();
        m_env.strHomeDir = (m_dir / "user").string();
        m_env.strJar = "/build/kavro-desk.jar";
        m_env.strNativeLibrary = "/build/libkavro_native.so";
    }
    void TearDown() override {
        ClearSftpAccount();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Write(const std::string& name, const std::string& text, mode_t mode = 0644) {
        const fs::path path = m_dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path.string();
    }
    EParseResult Parse(const std::vector<std::string>& args) {
        m_message.clear();
        return ParseDeskOptions(args, m_env, &m_options, &m_message);
    }

    fs::path m_dir;
    CDeskEnvironment m_env;
    CDeskOptions m_options;
    std::string m_message;
};

TEST_F(DeskOptionsTest, WithoutAnythingTheEmbeddedSetupIsUsed) {
    ASSERT_EQ(Parse({}), EParseResult::kRun) << m_message;
    const std::string home = m_env.strKavroHome;
    EXPECT_EQ(m_options.strHome, home);
    EXPECT_EQ(m_options.strKeyFile, home + "/demo/protocol.key");
    EXPECT_EQ(m_options.strDataDir, home + "/desk");
    EXPECT_EQ(m_options.strOutputDir, home + "/screenshots");
    EXPECT_EQ(m_options.strServer, "");  // the stored address is kept
    EXPECT_EQ(m_options.nPort, 7108);
    EXPECT_FALSE(m_options.bHeadless);
    EXPECT_FALSE(m_options.bStay);  // a headless scenario run ends with its scenario
    EXPECT_TRUE(m_options.strConfigFile.empty());

    // Without KAVRO_HOME the home is ~/.kavro.
    m_env.strKavroHome.clear();
    ASSERT_EQ(Parse({}), EParseResult::kRun) << m_message;
    EXPECT_EQ(m_options.strHome, m_env.strHomeDir + "/.kavro");
}

TEST_F(DeskOptionsTest, TheCommandLineOverridesTheConfigurationFile) {
    const std::string config = Write("conf/desk.conf",
                                     "# a desktop\n"
                                     "server_address = 10.1.2.3\n"
                                     "server_port = 7200\n"
                                     "key_file = keys/protocol.key\n"
                                     "data_dir = ~/phone\n"
                                     "mode = headless\n"
                                     "stay = true\n"
                                     "phone_number = 01011112222\n"
                                     "device_company = lge\n");
    ASSERT_EQ(Parse({"--config", config}), EParseResult::kRun) << m_message;
    EXPECT_EQ(m_options.strConfigFile, config);
    EXPECT_EQ(m_options.strServer, "10.1.2.3");
    EXPECT_EQ(m_options.nPort, 7200);
    // Paths of the file are taken from its folder; ~ is the user's home.
    EXPECT_EQ(m_options.strKeyFile, (m_dir / "conf/keys/protocol.key").string());
    EXPECT_EQ(m_options.strDataDir, m_env.strHomeDir + "/phone");
    EXPECT_TRUE(m_options.bHeadless);
    EXPECT_TRUE(m_options.bStay);
    EXPECT_EQ(m_options.mapHostProperties.at("kavro.phone.number"), "01011112222");
    ASSERT_EQ(Parse({"--stay"}), EParseResult::kRun) << m_message;
    EXPECT_TRUE(m_options.bStay);

    ASSERT_EQ(Parse({"--config", config, "--server", "127.0.0.1", "--port", "7300", "--window",
                     "--set", "phone_number=01033334444", "--window-size", "300x500"}),
              EParseResult::kRun)
        << m_message;
    EXPECT_EQ(m_options.strServer, "127.0.0.1");
    EXPECT_EQ(m_options.nPort, 7300);
    EXPECT_FALSE(m_options.bHeadless);
    EXPECT_EQ(m_options.nWindowWidth, 300);
    EXPECT_EQ(m_options.nWindowHeight, 500);
    EXPECT_EQ(m_options.mapHostProperties.at("kavro.phone.number"), "01033334444");
    EXPECT_EQ(m_options.mapHostProperties.at("kavro.device.company"), "lge");

    // The host gets them as its system properties, with the build's jar and library.
    const std::vector<std::string> jvm = JvmOptions(m_options);
    for (const char* expected :
         {"-Djava.class.path=/build/kavro-desk.jar", "-Dkavro.native.lib=/build/libkavro_native.so",
          "-Dkavro.phone.number=01033334444", "-Dkavro.device.company=lge"}) {
        EXPECT_NE(std::find(jvm.begin(), jvm.end(), expected), jvm.end()) << expected;
    }
    EXPECT_NE(std::find(jvm.begin(), jvm.end(), "-Dkavro.data.dir=" + m_env.strHomeDir + "/phone"),
              jvm.end());
}

TEST_F(DeskOptionsTest, TheDefaultConfigurationFileIsReadWhenItExists) {
    Write("home/kavro-desk.conf", "server_port = 7400\n");
    ASSERT_EQ(Parse({}), EParseResult::kRun) << m_message;
    EXPECT_EQ(m_options.nPort, 7400);
    EXPECT_EQ(m_options.strConfigFile, m_env.strKavroHome + "/kavro-desk.conf");
}

TEST_F(DeskOptionsTest, BadValuesAreRefusedNamingWhereTheyCameFrom) {
    const std::string typo = Write("typo.conf", "server_adress = 127.0.0.1\n");
    const std::string port = Write("port.conf", "server_port = 70000\n");
    const std::string noEquals = Write("broken.conf", "server_port 7108\n");
    struct CCase {
        std::vector<std::string> args;
        std::string message;
    };
    const CCase cases[] = {
        {{"--config", typo}, typo + ": unknown key 'server_adress'"},
        {{"--config", port}, port + ": server_port must be 1-65535"},
        {{"--config", noEquals}, "broken.conf"},
        {{"--config", (m_dir / "missing.conf").string()}, "missing.conf"},
        {{"--server", "localhost"}, "command line: server_address must be a dotted IPv4"},
        {{"--port", "0"}, "command line: server_port must be 1-65535"},
        {{"--port"}, "--port needs a value"},
        {{"--window-size", "big"}, "window_size must be WIDTHxHEIGHT"},
        {{"--control-port", "-2"}, "control_port must be -1"},
        {{"--set", "stay=yes"}, "command line: stay must be true or false"},
        {{"--set", "colour=red"}, "unknown configuration key 'colour'"},
        {{"--set", "novalue"}, "--set takes KEY=VALUE"},
        {{"--fast"}, "unknown argument '--fast'"},
        {{"--headless", "demo.scn"}, "unexpected argument 'demo.scn'"},
        // A switch's value that CLI11 cannot read is a usage error, not an abort.
        {{"--headless=x"}, "--headless is a switch: 'x' is none of"},
        {{"--port", "7108", "--headless=99999999999999999999"}, "--headless is a switch: '9999"},
        {{"--secrets-file"}, "--secrets-file needs a value"},
        {{"--set"}, "--set needs a value"},
        {{"--config", Write("secret.conf", "protocol_key = KavroTestKey0001\n")},
         "unknown key 'protocol_key' (it belongs in the secrets file named by secrets_file)"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(Parse(c.args), EParseResult::kError);
        EXPECT_NE(m_message.find(c.message), std::string::npos) << m_message;
    }
    EXPECT_EQ(Parse({"--port", "1", "--help"}), EParseResult::kHelp);
    EXPECT_NE(m_message.find("usage: kavro-desk"), std::string::npos);
}

TEST_F(DeskOptionsTest, TheUpdateKeysAreCheckedAndHandedToTheConsole) {
    const std::string key = "MCowBQYDK2VwAyEAAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
    const std::string config = Write("update.conf",
                                     "update_package_url = http://u.example/p\n"
                                     "update_max_bytes = 1000\n"
                                     "update_signing_key = " +
                                         key + "\n");
    ASSERT_EQ(Parse({"--config", config, "--set", "update_max_bytes=2000"}), EParseResult::kRun)
        << m_message;
    const std::map<std::string, std::string> expected = {
        {"update_package_url", "http://u.example/p"},
        {"update_max_bytes", "2000"},
        {"update_signing_key", key}};
    EXPECT_EQ(m_options.mapUpdateEndpoints, expected);

    const std::string bytes = Write("bytes.conf", "update_max_bytes = 512M\n");
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--config", bytes},
         bytes + ": update_max_bytes must be a whole number of bytes from 1 to "
                 "4611686018427387904, got '512M'"},
        {{"--set", "update_signing_key=c2lnbmluZw=="},
         "command line: update_signing_key is not an Ed25519 public key in base64"},
        {{"--set", "update_version_url=ftp://u.example/v"},
         "command line: update_version_url must start with http:// or https://"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Parse(c.args), EParseResult::kError);
        EXPECT_EQ(m_message.rfind(c.message, 0), 0u) << m_message;
    }
}

TEST_F(DeskOptionsTest, TheHelpNamesEveryOption) {
    ASSERT_EQ(Parse({"-h"}), EParseResult::kHelp);
    for (const char* option :
         {"--config FILE", "--home DIR", "--server ADDR", "--port N", "--key-file FILE",
          "--secrets-file FILE", "--data-dir DIR", "--window", "--headless", "--window-size WxH",
          "--scenario FILE", "--stay", "--output-dir DIR", "--control-port N", "--set KEY=VALUE",
          "--jvm-option OPT", "--verbose", "exit status:"}) {
        EXPECT_NE(m_message.find(option), std::string::npos) << option << "\n" << m_message;
    }
    EXPECT_EQ(DeskUsage(), m_message);
}

// Repeated options add up; the last value of a key wins.
TEST_F(DeskOptionsTest, RepeatedOptionsAddUpAndTheLastValueWins) {
    ASSERT_EQ(Parse({"--jvm-option", "-Xcheck:jni", "--jvm-option=-verbose:gc", "--set",
                     "phone_number=0101", "--set", "device_ip=10.0.0.9", "--port", "7200", "--port",
                     "7300"}),
              EParseResult::kRun)
        << m_message;
    EXPECT_EQ(m_options.vtJvmOptions, (std::vector<std::string>{"-Xcheck:jni", "-verbose:gc"}));
    EXPECT_EQ(m_options.mapHostProperties.at("kavro.phone.number"), "0101");
    EXPECT_EQ(m_options.mapHostProperties.at("kavro.device.ip"), "10.0.0.9");
    EXPECT_EQ(m_options.nPort, 7300);
}

// The secrets file (secrets_file, --secrets-file, or $KAVRO_HOME/secrets.conf when it exists)
// gives the protocol key unless a key file is named; the recording server's account is kept for
// the run; a file others may read, or a key that has no place there, stops the run before it
// starts.
TEST_F(DeskOptionsTest, TheSecretsFileGivesTheProtocolKeyAndTheRecordingAccount) {
    const std::string key = "SecretsFileKey01";
    Write("conf/secrets.conf",
          "protocol_key = " + key +
              "\n"
              "sftp_user = rec\nsftp_password = pw\nsftp_host_fingerprint = "
              "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAE\n",
          0600);
    const std::string config = Write("conf/desk.conf",
                                     "server_address = 127.0.0.1\n"
                                     "server_port = 7108\n"
                                     "data_dir = phone\n"
                                     "secrets_file = secrets.conf\n");
    CAESEncrypt expected;
    ASSERT_TRUE(expected.Initialize(key));
    CDeskRun run;
    ASSERT_EQ(PrepareDesk({"--config", config}, m_env, &run), -1);
    EXPECT_EQ(run.options.strSecretsFile, (m_dir / "conf/secrets.conf").string());
    EXPECT_EQ(g_SrvEnv.Cipher().Encrypt("0000&x&"), expected.Encrypt("0000&x&"));
    EXPECT_EQ(run.secrets.Get("sftp_user"), "rec");
    EXPECT_EQ(run.secrets.Get("sftp_host_fingerprint"),
              "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAE");
    EXPECT_FALSE(run.secrets.Has("protocol_key"));
    // The uploads of the run use that account and pinned key.
    EXPECT_EQ(GetSftpAccount().strUser, "rec");
    EXPECT_EQ(GetSftpAccount().strHostFingerprint,
              "SHA256:AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAE");

    // A named key file is taken over the secrets file's key.
    const std::string keyFile = Write("other.key", "OtherKeyFile0001\n", 0600);
    CAESEncrypt other;
    ASSERT_TRUE(other.Initialize("OtherKeyFile0001"));
    CDeskRun named;
    ASSERT_EQ(PrepareDesk({"--config", config, "--key-file", keyFile}, m_env, &named), -1);
    EXPECT_EQ(g_SrvEnv.Cipher().Encrypt("0000&x&"), other.Encrypt("0000&x&"));

    // Without any of them, $KAVRO_HOME/secrets.conf is read when it exists.
    Write("home/secrets.conf", "protocol_key = " + key + "\n", 0600);
    CDeskRun fallback;
    ASSERT_EQ(PrepareDesk({}, m_env, &fallback), -1);
    EXPECT_EQ(g_SrvEnv.Cipher().Encrypt("0000&x&"), expected.Encrypt("0000&x&"));

    const std::string open = Write("open.conf", "protocol_key = " + key + "\n", 0644);
    const std::string odd = Write("odd.conf", "server_port = 7108\n", 0600);
    for (const std::string& secrets : {open, odd, (m_dir / "missing.conf").string()}) {
        SCOPED_TRACE(secrets);
        CDeskRun refused;
        EXPECT_EQ(PrepareDesk({"--secrets-file", secrets}, m_env, &refused), kExitBadInput);
    }
}

}  // namespace
}  // namespace kavro::desk::test
