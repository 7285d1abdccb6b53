/*
 * Derives local file paths from a record line. The path functions all go through LocalCallName, so
 * a call's count file and error log share one base name, shortened or not.
 */
#include "recording/call_file_names.h"

#include <openssl/evp.h>

#include "foundation/host_config.h"

namespace kavro::recording {

namespace {

// sizeof counts the closing zero byte, hence the - 1: 255 - 11 leaves 244 bytes.
constexpr size_t kLongestLine = kMaxFileNameBytes - (sizeof kErrorLogSuffix - 1);
constexpr size_t kDigestHexDigits = 32;

std::string DigestHex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
        length = 0;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    // Two digits per byte, so the first 16 digest bytes fill the 32 digits.
    for (unsigned int i = 0; i < length && hex.size() < kDigestHexDigits; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0f];
    }
    return hex;
}

}  // namespace

std::string LocalCallName(const std::string& recordLine) {
    if (recordLine.size() <= kLongestLine) {
        return recordLine;
    }
    // 244 - 1 - 32 keeps 211 bytes. If a three-byte character starts at byte 210, byte 211 is a
    // continuation byte and keep drops to 210.
    size_t keep = kLongestLine - 1 - kDigestHexDigits;
    // Never half a UTF-8 character: back off over continuation bytes.
    while (keep > 0 && (static_cast<unsigned char>(recordLine[keep]) & 0xC0) == 0x80) {
        --keep;
    }
    return recordLine.substr(0, keep) + "~" + DigestHex(recordLine);
}

std::string CountFilePathIn(const std::string& dir, const std::string& recordLine) {
    return dir + "/" + LocalCallName(recordLine);
}

std::string CountFilePath(const std::string& recordLine) {
    return CountFilePathIn(g_strErrTxtDir.Get(), recordLine);
}

std::string ErrorLogPath(const std::string& recordLine) {
    return g_strM4aDir.Get() + "/" + LocalCallName(recordLine) + kErrorLogSuffix;
}

}  // namespace kavro::recording
