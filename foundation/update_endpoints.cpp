#include "foundation/update_endpoints.h"

#include <mutex>

#include "foundation/decimal.h"
#include "foundation/session_globals.h"

namespace {

// Largest update_max_bytes taken (4 EiB): far beyond any disk, yet safe in every sum.
constexpr int64_t kLargestMaxBytes = int64_t{1} << 62;

// DER head of an Ed25519 SubjectPublicKeyInfo: SEQUENCE { SEQUENCE { OID 1.3.101.112 },
// BIT STRING (32 bytes) }; the key follows it.
constexpr unsigned char kEd25519SpkiHead[] = {0x30, 0x2a, 0x30, 0x05, 0x06, 0x03,
                                              0x2b, 0x65, 0x70, 0x03, 0x21, 0x00};

std::mutex g_EndpointMutex;
std::string g_strVersionUrl;                   // guarded by g_EndpointMutex; empty: default
std::string g_strPackageUrl;                   // guarded by g_EndpointMutex; empty: default
int64_t g_nMaxBytes = kDefaultUpdateMaxBytes;  // guarded by g_EndpointMutex
std::string g_strSigningKey;                   // guarded by g_EndpointMutex; raw, or none

bool HasHttpScheme(const std::string& url, std::string* error) {
    for (const char* scheme : {"http://", "https://"}) {
        const std::string prefix = scheme;
        if (url.compare(0, prefix.size(), prefix) == 0) {
            if (url.size() == prefix.size() || url[prefix.size()] == '/') {
                *error = "has no host";
                return false;
            }
            if (url.find_first_of(" \t\r\n") != std::string::npos) {
                *error = "contains blanks or line breaks";
                return false;
            }
            return true;
        }
    }
    *error = "must start with http:// or https://";
    return false;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    return c == '/' ? 63 : -1;
}

// Strict standard base64 (padding optional, nothing else allowed); false when text is not.
bool DecodeBase64(std::string text, std::string* out) {
    size_t padding = 0;
    while (!text.empty() && text.back() == '=' && padding < 2) {
        text.pop_back();
        ++padding;
    }
    if (text.size() % 4 == 1 || (padding > 0 && (text.size() + padding) % 4 != 0)) {
        return false;
    }
    std::string bytes;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = Base64Value(c);
        if (value < 0) {
            return false;
        }
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    // The bits left over must be zero, or two texts would stand for one key.
    if ((buffer & ((1u << bits) - 1)) != 0) {
        return false;
    }
    *out = std::move(bytes);
    return true;
}

bool ParseMaxBytes(const std::string& value, int64_t* bytes, std::string* error) {
    const auto parsed = kavro::foundation::ParseDecimal(value, 1, kLargestMaxBytes);
    if (!parsed || value[0] == '+' || value[0] == '-') {
        *error = "must be a whole number of bytes from 1 to " + std::to_string(kLargestMaxBytes);
        return false;
    }
    *bytes = *parsed;
    return true;
}

}  // namespace

bool IsValidUpdateUrl(const std::string& url, std::string* error) {
    return HasHttpScheme(url, error);
}

bool IsUpdateEndpointKey(const std::string& key) {
    return key == kUpdateVersionUrlKey || key == kUpdatePackageUrlKey;
}

bool IsUpdateSettingKey(const std::string& key) {
    return IsUpdateEndpointKey(key) || key == kUpdateMaxBytesKey || key == kUpdateSigningKeyKey;
}

bool ParseSigningKey(const std::string& text, std::string* raw, std::string* error) {
    std::string bytes;
    const size_t headSize = sizeof kEd25519SpkiHead;
    if (DecodeBase64(text, &bytes)) {
        if (bytes.size() == kSigningKeyBytes) {
            *raw = bytes;
            return true;
        }
        if (bytes.size() == headSize + kSigningKeyBytes &&
            bytes.compare(0, headSize, reinterpret_cast<const char*>(kEd25519SpkiHead), headSize) ==
                0) {
            *raw = bytes.substr(headSize);
            return true;
        }
    }
    *error =
        "is not an Ed25519 public key in base64 (the line between the PEM markers of 'openssl "
        "pkey -pubout', or the 32 raw key bytes)";
    return false;
}

bool CheckUpdateSetting(const std::string& key, const std::string& value, std::string* error) {
    if (!IsUpdateSettingKey(key)) {
        *error = "unknown update setting '" + key + "'";
        return false;
    }
    if (value.empty()) {
        return true;
    }
    if (IsUpdateEndpointKey(key)) {
        return HasHttpScheme(value, error);
    }
    if (key == kUpdateMaxBytesKey) {
        int64_t bytes = 0;
        return ParseMaxBytes(value, &bytes, error);
    }
    std::string raw;
    return ParseSigningKey(value, &raw, error);
}

bool SetUpdateSetting(const std::string& key, const std::string& value, std::string* error) {
    if (!CheckUpdateSetting(key, value, error)) {
        return false;
    }
    int64_t bytes = kDefaultUpdateMaxBytes;
    std::string raw;
    if (key == kUpdateMaxBytesKey && !value.empty()) {
        ParseMaxBytes(value, &bytes, error);
    }
    if (key == kUpdateSigningKeyKey && !value.empty()) {
        ParseSigningKey(value, &raw, error);
    }
    std::lock_guard<std::mutex> lock(g_EndpointMutex);
    if (key == kUpdateVersionUrlKey) {
        g_strVersionUrl = value;
    } else if (key == kUpdatePackageUrlKey) {
        g_strPackageUrl = value;
    } else if (key == kUpdateMaxBytesKey) {
        g_nMaxBytes = bytes;
    } else {
        g_strSigningKey = raw;
    }
    return true;
}

bool SetUpdateEndpoint(const std::string& key, const std::string& url, std::string* error) {
    if (!IsUpdateEndpointKey(key)) {
        *error = "unknown update endpoint '" + key + "'";
        return false;
    }
    return SetUpdateSetting(key, url, error);
}

std::string UpdateVersionUrl() {
    {
        std::lock_guard<std::mutex> lock(g_EndpointMutex);
        if (!g_strVersionUrl.empty())
            return g_strVersionUrl;
    }
    // The endpoint lock is already released here, so it is never held together with the lock
    // inside g_strDBServerIP.
    return "http://" + g_strDBServerIP.Get() + kVersionListPath;
}

std::string UpdatePackageUrl() {
    {
        std::lock_guard<std::mutex> lock(g_EndpointMutex);
        if (!g_strPackageUrl.empty())
            return g_strPackageUrl;
    }
    return "http://" + g_strDBServerIP.Get() + ":" + std::to_string(kDefaultPackagePort) +
           kPackagePath;
}

int64_t UpdateMaxBytes() {
    std::lock_guard<std::mutex> lock(g_EndpointMutex);
    return g_nMaxBytes;
}

std::string UpdateSigningKey() {
    std::lock_guard<std::mutex> lock(g_EndpointMutex);
    return g_strSigningKey;
}

void ResetUpdateEndpoints() {
    std::lock_guard<std::mutex> lock(g_EndpointMutex);
    g_strVersionUrl.clear();
    g_strPackageUrl.clear();
    g_nMaxBytes = kDefaultUpdateMaxBytes;
    g_strSigningKey.clear();
}
