/*
 * Checks that parsed settings reach the global server environment and that unusable ones are
 * refused with a precise message. ApplyServerConfiguration takes the general settings first and
 * the secrets second; the file name passed along appears in messages about the key.
 */
#include "protocol/protocol_config.h"

#include <gtest/gtest.h>

#include "foundation/config_file.h"
#include "protocol/server_env.h"

namespace {

CConfigFile Parsed(const std::string& text) {
    CConfigFile c;
    std::string error;
    EXPECT_TRUE(c.Parse(text, "test", &error)) << error;
    return c;
}

TEST(ProtocolConfigTest, KeyAddressAndPortReachTheServerEnvironment) {
    std::string error;
    ASSERT_TRUE(ApplyServerConfiguration(Parsed("server_address = 127.0.0.9\nserver_port = 7200\n"),
                                         Parsed("protocol_key = Abcdefghijklmnop\n"), "s.conf",
                                         &error))
        << error;
    EXPECT_EQ("127.0.0.9", g_SrvEnv.GetAddress());
    EXPECT_EQ(7200, g_SrvEnv.GetPort());
    // The key is checked through its effect: a second cipher with the same key must give the same
    // ciphertext.
    CAESEncrypt reference;
    reference.Initialize("Abcdefghijklmnop");
    EXPECT_EQ(reference.Encrypt("x"), g_SrvEnv.Cipher().Encrypt("x"));
    // The environment outlives the test, so the port is put back to its default.
    g_SrvEnv.SetPort(CServerEnv::kDefaultPort);
}

TEST(ProtocolConfigTest, UnusableSecretsAreRefusedWithoutEchoingTheKey) {
    // The last key is 14 letters and a two-byte character, 16 bytes in all, so it passes the
    // length check and fails on the character check.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "s.conf: protocol_key is missing"},
        {"protocol_key = short-secret\n",
         "s.conf: protocol key must be exactly 16 characters (it has 12)"},
        {"protocol_key = Abcdefghijklmn\xc3\xa9\n",
         "s.conf: protocol key must consist of printable ASCII characters"},
    };
    for (const auto& [text, message] : cases) {
        std::string error;
        EXPECT_FALSE(ApplyServerConfiguration(Parsed(""), Parsed(text), "s.conf", &error));
        EXPECT_EQ(message, error);
        EXPECT_EQ(std::string::npos, error.find("short-secret"));
    }
    std::string error;
    // The key is valid here, so the port, above 65535, is the only reason for refusal.
    EXPECT_FALSE(ApplyServerConfiguration(Parsed("server_port = 99999\n"),
                                          Parsed("protocol_key = Abcdefghijklmnop\n"), "s.conf",
                                          &error));
    EXPECT_EQ("server_port must be 1-65535", error);
}

}  // namespace
