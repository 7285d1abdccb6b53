/*
 * Builds, checks and compares SSH host-key fingerprints as plain text. The formatter writes no
 * padding, while the check and the comparison first strip trailing '=' from the text to be checked
 * or the configured one, so either spelling is accepted there. No state is kept between calls.
 */
#include "recording/host_fingerprint.h"

namespace {

constexpr const char* kPrefix = "SHA256:";
constexpr size_t kPrefixLength = 7;
constexpr size_t kHashTextLength = 43;  // 32 bytes in unpadded base64

std::string WithoutPadding(std::string text) {
    while (!text.empty() && text.back() == '=') {
        text.pop_back();
    }
    return text;
}

bool IsBase64Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

std::string FormatSha256Fingerprint(const unsigned char* hash, size_t length) {
    static const char* alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = kPrefix;
    size_t i = 0;
    for (; i + 2 < length; i += 3) {
        const unsigned v = (hash[i] << 16) | (hash[i + 1] << 8) | hash[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // The leftover bytes get no '='. A 32-byte hash gives ten full groups (40 characters) and two
    // spare bytes (3 more), which makes the 43 of kHashTextLength.
    if (length - i == 1) {
        const unsigned v = hash[i] << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
    } else if (length - i == 2) {
        const unsigned v = (hash[i] << 16) | (hash[i + 1] << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
    }
    return out;
}

bool IsSha256Fingerprint(const std::string& text) {
    const std::string t = WithoutPadding(text);
    if (t.compare(0, kPrefixLength, kPrefix) != 0 || t.size() != kPrefixLength + kHashTextLength) {
        return false;
    }
    for (size_t i = kPrefixLength; i < t.size(); ++i) {
        if (!IsBase64Char(t[i])) {
            return false;
        }
    }
    return true;
}

// An empty configured value matches nothing, not even an empty seen. seen is compared as it
// stands, so it must come without padding, as FormatSha256Fingerprint writes it.
bool FingerprintMatches(const std::string& configured, const std::string& seen) {
    return !configured.empty() && WithoutPadding(configured) == seen;
}
