// The upload account from the secrets file: what is accepted, what is refused with which
// message, and that no message carries the password.
#include <gtest/gtest.h>

#include "foundation/config_file.h"
#include "recording/host_fingerprint.h"
#include "recording/sftp_account.h"
#include "tests/recording/ssh_servers.h"

namespace kavro::sshtest {
namespace {

constexpr const char* kFingerprint = "SHA256:ZGhCPF9doa+a4p/ayd0vMBmy7Wr7GIIBMSccRYtg8FY";
constexpr const char* kPassword = "Pw-secret-0123";

struct AccountCase {
    const char* name;
    std::string secrets;  // "KEY" is replaced by the path of a key file
    int keyMode = 0600;   // mode of the key file
    const char* error;    // nullptr: accepted
};

void PrintTo(const AccountCase& c, std::ostream* os) {
    *os << c.name;
}

class SftpAccountTest : public ::testing::TestWithParam<AccountCase> {};

TEST_P(SftpAccountTest, Install) {
    const AccountCase& c = GetParam();
    CTempFolder folder;
    const std::string keyPath = folder.Path() + "/id";
    ASSERT_TRUE(WriteFile(keyPath, "-----BEGIN EC PRIVATE KEY-----\nabc\n", c.keyMode));
    std::string text = c.secrets;
    const size_t at = text.find("KEY");
    if (at != std::string::npos) {
        text.replace(at, 3, keyPath);
    }
    CConfigFile secrets;
    std::string error;
    ASSERT_TRUE(secrets.Parse(text, "secrets.conf", &error)) << error;
    SetSftpAccount({"before", "before-pw", kFingerprint, "", ""});
    const bool ok = InstallSftpAccount(secrets, "secrets.conf", &error);
    if (c.error == nullptr) {
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(GetSftpAccount().strUser, secrets.Get("sftp_user"));
        EXPECT_EQ(GetSftpAccount().strPassword, secrets.Get("sftp_password"));
    } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(error.find(kPassword), std::string::npos) << "a message shows the password";
        EXPECT_EQ(GetSftpAccount().strUser, "before") << "a refused file changed the account";
    }
    ClearSftpAccount();
}

const AccountCase kCases[] = {
    {"NoSftpKeysClearsTheAccount", "protocol_key = 0123456789abcdef\n", 0600, nullptr},
    {"PasswordAccount",
     std::string("sftp_user = kavro-rec\nsftp_password = ") + kPassword +
         "\nsftp_host_fingerprint = " + kFingerprint + "\n",
     0600, nullptr},
    {"KeyAccount", "sftp_user = rec\nsftp_private_key = KEY\n", 0600, nullptr},
    {"UserMissing", std::string("sftp_password = ") + kPassword + "\n", 0600,
     "secrets.conf: sftp_user is missing"},
    {"NoCredential", "sftp_user = rec\n", 0600, "sftp_password or sftp_private_key is needed"},
    {"FingerprintInAnotherForm",
     std::string("sftp_user = rec\nsftp_password = ") + kPassword +
         "\nsftp_host_fingerprint = MD5:16:27:ac:a5:76:28:2d:36:63:1b:56:4d:eb:df:a6:48\n",
     0600, "sftp_host_fingerprint must be SHA256:"},
    {"KeyFileReadableByOthers", "sftp_user = rec\nsftp_private_key = KEY\n", 0644, "are too open"},
    {"KeyFileMissing", "sftp_user = rec\nsftp_private_key = /no/such/key\n", 0600,
     "sftp_private_key: cannot read /no/such/key"},
};

INSTANTIATE_TEST_SUITE_P(Cases, SftpAccountTest, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SftpHostFingerprintTest, FormsAndComparesAsOpenSshPrintsThem) {
    // SHA-256 of nothing, the known vector: 47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=
    const unsigned char empty[32] = {0xe3, 0xb0, 0xc4, 0x42, 0x98, 0xfc, 0x1c, 0x14,
                                     0x9a, 0xfb, 0xf4, 0xc8, 0x99, 0x6f, 0xb9, 0x24,
                                     0x27, 0xae, 0x41, 0xe4, 0x64, 0x9b, 0x93, 0x4c,
                                     0xa4, 0x95, 0x99, 0x1b, 0x78, 0x52, 0xb8, 0x55};
    const std::string seen = FormatSha256Fingerprint(empty, sizeof empty);
    EXPECT_EQ(seen, "SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU");
    EXPECT_TRUE(IsSha256Fingerprint(seen));
    EXPECT_TRUE(FingerprintMatches(seen + "=", seen));
    EXPECT_FALSE(FingerprintMatches("", seen));
    EXPECT_FALSE(FingerprintMatches("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFu", seen));
    EXPECT_FALSE(IsSha256Fingerprint("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuF"));
    EXPECT_FALSE(IsSha256Fingerprint("SHA256:47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSu-U"));
}

}  // namespace
}  // namespace kavro::sshtest
