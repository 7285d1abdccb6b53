// The update's configuration keys: which values each takes, what a refusal says, and that a
// value taken is the one the download then uses.
#include <gtest/gtest.h>

#include <string>

#include "foundation/update_endpoints.h"

namespace {

// The key bytes 1, 2, ..., 32 in both text forms, and in forms that are not such a key.
const std::string kRawKey = [] {
    std::string raw;
    for (int i = 1; i <= 32; ++i) {
        raw += static_cast<char>(i);
    }
    return raw;
}();
const char* const kSpkiText = "MCowBQYDK2VwAyEAAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";
const char* const kRawText = "AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=";

class UpdateSettingsTest : public ::testing::Test {
  protected:
    void TearDown() override { ResetUpdateEndpoints(); }
};

TEST_F(UpdateSettingsTest, TheSigningKeyTakesBothTextFormsOfAnEd25519Key) {
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {kSpkiText, true},
        {kRawText, true},
        {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA", true},  // padding left out
        // An X25519 key (OID 1.3.101.110) is no signing key.
        {"MCowBQYDK2VuAyEAAQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA=", false},
        {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHw==", false},  // 31 bytes
        {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyB=", false},  // bits beyond the key
        {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRobHB0eHyA==", false},
        {"AQIDBAUGBwgJCgsMDQ4PEBESExQVFhcYGRob HB0eHyA=", false},
        {"-----BEGIN PUBLIC KEY-----", false},
        {"/etc/kavro/update-signing.pub", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string raw;
        std::string error;
        EXPECT_EQ(ParseSigningKey(c.text, &raw, &error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(raw, kRawKey);
        } else {
            EXPECT_EQ(error.rfind("is not an Ed25519 public key in base64", 0), 0u) << error;
        }
        EXPECT_EQ(CheckUpdateSetting(kUpdateSigningKeyKey, c.text, &error), c.ok);
        EXPECT_TRUE(UpdateSigningKey().empty()) << "a check keeps nothing";
    }
}

TEST_F(UpdateSettingsTest, TheSizeBoundIsAWholeNumberOfBytes) {
    const struct {
        const char* text;
        int64_t bytes;  // 0: refused
    } cases[] = {
        {"536870912", 536870912},
        {"1", 1},
        {"4611686018427387904", int64_t{1} << 62},
        {"4611686018427387905", 0},
        {"0", 0},
        {"-1", 0},
        {"+100", 0},
        {"100 ", 0},
        {"512M", 0},
        {"0x100", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_EQ(SetUpdateSetting(kUpdateMaxBytesKey, c.text, &error), c.bytes != 0);
        EXPECT_EQ(UpdateMaxBytes(), c.bytes != 0 ? c.bytes : kDefaultUpdateMaxBytes);
        if (c.bytes == 0) {
            EXPECT_EQ(error, "must be a whole number of bytes from 1 to 4611686018427387904");
        }
        ResetUpdateEndpoints();
    }
}

TEST_F(UpdateSettingsTest, AValueTakenIsKeptUntilAnEmptyOneRestoresTheDefault) {
    std::string error;
    EXPECT_EQ(UpdateMaxBytes(), int64_t{512} * 1024 * 1024);
    EXPECT_TRUE(UpdateSigningKey().empty());
    ASSERT_TRUE(SetUpdateSetting(kUpdateMaxBytesKey, "1000", &error)) << error;
    ASSERT_TRUE(SetUpdateSetting(kUpdateSigningKeyKey, kSpkiText, &error)) << error;
    ASSERT_TRUE(SetUpdateSetting(kUpdatePackageUrlKey, "https://u.example/p.apk", &error));
    EXPECT_FALSE(SetUpdateSetting(kUpdateSigningKeyKey, "nonsense", &error));
    EXPECT_FALSE(SetUpdateSetting(kUpdatePackageUrlKey, "ftp://u.example/p.apk", &error));
    EXPECT_FALSE(SetUpdateSetting("update_max_size", "1", &error));
    EXPECT_EQ(error, "unknown update setting 'update_max_size'");
    // A refused value leaves the one before.
    EXPECT_EQ(UpdateMaxBytes(), 1000);
    EXPECT_EQ(UpdateSigningKey(), kRawKey);
    EXPECT_EQ(UpdatePackageUrl(), "https://u.example/p.apk");
    for (const char* key : {kUpdateMaxBytesKey, kUpdateSigningKeyKey, kUpdatePackageUrlKey}) {
        EXPECT_TRUE(IsUpdateSettingKey(key));
        ASSERT_TRUE(SetUpdateSetting(key, "", &error)) << key;
    }
    EXPECT_EQ(UpdateMaxBytes(), kDefaultUpdateMaxBytes);
    EXPECT_TRUE(UpdateSigningKey().empty());
    EXPECT_NE(UpdatePackageUrl(), "https://u.example/p.apk");
}

}  // namespace
