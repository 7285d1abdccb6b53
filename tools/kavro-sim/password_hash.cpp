/*
 * Turns passwords into salted SHA-256 texts and checks passwords against them. Hashing and
 * verifying both digest the salt's hexadecimal text, not the bytes it encodes, so a salt cut out
 * of a stored text goes back into the digest unchanged. Verification runs the format check first
 * and relies on its guarantees when it splits the text. Failure is reported through return values,
 * and the functions share no mutable state.
 */
#include "tools/kavro-sim/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <cctype>
#include <vector>

namespace kavro::sim {

namespace {

constexpr const char* kPrefix = "sha256$";
constexpr size_t kSaltBytes = 16;
constexpr size_t kMaxSaltChars = 64;

bool IsLowerHex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string Sha256Hex(const std::string& data) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    return ToLowerHex(digest, sizeof digest);
}

}  // namespace

std::string ToLowerHex(const unsigned char* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        // High half first: 0xa7 gives 'a' from 0xa7 >> 4 = 10, then '7' from the mask.
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
    return out;
}

std::string RandomUpperHex(size_t n) {
    std::vector<unsigned char> bytes(n);
    // The buffer is used only when the generator returns 1. With n = 0 the result is empty either
    // way, so an empty text signals failure only for n > 0.
    if (RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) {
        return {};
    }
    std::string hex = ToLowerHex(bytes.data(), n);
    for (char& c : hex) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return hex;
}

std::string HashPasswordWithSalt(const std::string& password, const std::string& salt) {
    return std::string(kPrefix) + salt + "$" + Sha256Hex(salt + password);
}

bool HashPassword(const std::string& password, std::string* hash) {
    unsigned char salt[kSaltBytes];
    // On failure *hash keeps its old value.
    if (RAND_bytes(salt, sizeof salt) != 1) {
        return false;
    }
    *hash = HashPasswordWithSalt(password, ToLowerHex(salt, sizeof salt));
    return true;
}

bool IsValidPasswordHash(const std::string& text, std::string* reason) {
    const std::string prefix = kPrefix;
    if (text.compare(0, prefix.size(), prefix) != 0) {
        *reason = "password hash must begin with \"sha256$\"";
        return false;
    }
    // The search starts after the prefix because the prefix itself ends in '$'. In "sha256$ab$..."
    // it finds index 9, so the salt is the 2 characters from index 7.
    const size_t dollar = text.find('$', prefix.size());
    if (dollar == std::string::npos) {
        *reason = "password hash must have the form sha256$SALT$HEX";
        return false;
    }
    const std::string salt = text.substr(prefix.size(), dollar - prefix.size());
    const std::string hex = text.substr(dollar + 1);
    // IsLowerHex accepts an empty text, hence the separate test for emptiness.
    if (salt.empty() || salt.size() > kMaxSaltChars || !IsLowerHex(salt)) {
        *reason = "password salt must be 1 to 64 lowercase hexadecimal digits";
        return false;
    }
    // A third '$' would end up in hex and fail the digit test.
    if (hex.size() != 2 * SHA256_DIGEST_LENGTH || !IsLowerHex(hex)) {
        *reason = "password digest must be 64 lowercase hexadecimal digits";
        return false;
    }
    return true;
}

bool VerifyPassword(const std::string& password, const std::string& hash) {
    std::string reason;
    if (!IsValidPasswordHash(hash, &reason)) {
        return false;
    }
    const size_t saltStart = std::string(kPrefix).size();
    // Cannot miss: the format check has already found this '$'.
    const size_t dollar = hash.find('$', saltStart);
    const std::string salt = hash.substr(saltStart, dollar - saltStart);
    const std::string expected = hash.substr(dollar + 1);
    const std::string actual = Sha256Hex(salt + password);
    // Both are 64 characters here; CRYPTO_memcmp does not stop at the first difference.
    return CRYPTO_memcmp(expected.data(), actual.data(), expected.size()) == 0;
}

}  // namespace kavro::sim
