#include "protocol/aes_encrypt.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>

namespace {

constexpr int DigitValue(int c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The byte of every pair of characters, by the lenient rules of the protocol: a pair whose first
// character is not an uppercase digit is 0, one whose second is not is the first digit's value.
struct PairTable {
    std::array<unsigned char, 65536> byte{};
    constexpr PairTable() {
        for (int hi = 0; hi < 256; ++hi) {
            const int h = DigitValue(hi);
            for (int lo = 0; lo < 256; ++lo) {
                const int l = DigitValue(lo);
                byte[static_cast<size_t>(hi << 8 | lo)] =
                    static_cast<unsigned char>(h < 0   ? 0
                                               : l < 0 ? h
                                                       : h * 16 + l);
            }
        }
    }
};
constexpr PairTable kPairs;

// The two uppercase digits of every byte value.
struct DigitTable {
    std::array<char, 512> digits{};
    constexpr DigitTable() {
        constexpr char kDigits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            digits[static_cast<size_t>(2 * i)] = kDigits[i >> 4];
            digits[static_cast<size_t>(2 * i + 1)] = kDigits[i & 0x0F];
        }
    }
};
constexpr DigitTable kDigitPairs;

std::atomic<uint64_t> g_nextKeyGeneration{1};

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

const EVP_CIPHER* Aes128Cbc() {
    // Fetched once: an implicit fetch by name on every keying costs more than the keying.
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr);
    return cipher;
}

// One thread's context for one direction, with the number of the key it holds.
struct ThreadCipher {
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx{EVP_CIPHER_CTX_new()};
    uint64_t generation = 0;
};

}  // namespace

bool CAESEncrypt::Initialize(const std::string& key) {
    if (key.empty()) {
        throw CAESException("MakeKey exception Empty key");
    }
    if (key.size() != kBlock) {
        throw CAESException("MakeKey exception Incorrect key length");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    std::memcpy(m_key, key.data(), kBlock);
    m_nKeyGeneration.store(g_nextKeyGeneration.fetch_add(1), std::memory_order_release);
    return true;
}

bool CAESEncrypt::IsKeyed() const {
    return m_nKeyGeneration.load(std::memory_order_acquire) != 0;
}

bool CAESEncrypt::RunCipher(uint64_t generation, bool encrypt, unsigned char* data,
                            size_t n) const {
    static const unsigned char kZeroIv[kBlock] = {};
    thread_local ThreadCipher encryptor;
    thread_local ThreadCipher decryptor;
    ThreadCipher& tc = encrypt ? encryptor : decryptor;
    if (!tc.ctx) {
        return false;
    }
    const int enc = encrypt ? 1 : 0;
    if (tc.generation != generation) {
        unsigned char key[kBlock];
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            generation = m_nKeyGeneration.load(std::memory_order_relaxed);
            std::memcpy(key, m_key, kBlock);
        }
        tc.generation = 0;
        const bool keyed =
            Aes128Cbc() != nullptr &&
            EVP_CipherInit_ex(tc.ctx.get(), Aes128Cbc(), nullptr, key, kZeroIv, enc) == 1;
        OPENSSL_cleanse(key, sizeof key);
        if (!keyed) {
            return false;
        }
        EVP_CIPHER_CTX_set_padding(tc.ctx.get(), 0);
        tc.generation = generation;
    } else if (EVP_CipherInit_ex(tc.ctx.get(), nullptr, nullptr, nullptr, kZeroIv, enc) != 1) {
        return false;  // otherwise the key schedule stays and only the chain restarts from zero
    }
    int outLen = 0;
    if (EVP_CipherUpdate(tc.ctx.get(), data, &outLen, data, static_cast<int>(n)) != 1) {
        tc.generation = 0;
        return false;
    }
    // Padding is off and the input is whole blocks: the update has written everything, and
    // nothing is left for a final step.
    return static_cast<size_t>(outLen) == n;
}

std::string CAESEncrypt::Encrypt(const std::string& text) const {
    if (text.size() > kMaxPlain) {
        throw CAESException("CAESEncrypt::Encrypt exception error length must be at most 30000");
    }
    const uint64_t generation = m_nKeyGeneration.load(std::memory_order_acquire);
    if (generation == 0) {
        throw CAESException("Encrypt exception 1");
    }
    const size_t padded = (text.size() + kBlock - 1) / kBlock * kBlock;
    if (padded == 0) {
        throw CAESException("Encrypt exception 2");
    }
    // One allocation: the padded text is encrypted in the upper half of the result and spread
    // into hexadecimal pairs from the front (pair i is written at 2i, 2i+1, never past the
    // unread byte padded + i).
    std::string hex(2 * padded, ' ');
    auto* bytes = reinterpret_cast<unsigned char*>(hex.data()) + padded;
    std::memcpy(bytes, text.data(), text.size());
    if (!RunCipher(generation, true, bytes, padded)) {
        throw CAESException("Encrypt exception 2");
    }
    char* out = hex.data();
    for (size_t i = 0; i < padded; ++i) {
        std::memcpy(out + 2 * i, &kDigitPairs.digits[2 * static_cast<size_t>(bytes[i])], 2);
    }
    return hex;
}

std::string CAESEncrypt::Decrypt(const std::string& hex) const {
    std::string all = DecryptAll(hex);
    all.resize(strnlen(all.data(), all.size()));
    return all;
}

std::string CAESEncrypt::DecryptAll(const std::string& hex) const {
    if (hex.size() > kMaxHex) {
        throw CAESException("CAESEncrypt::Decrypt exception error length must be at most 90003");
    }
    const uint64_t generation = m_nKeyGeneration.load(std::memory_order_acquire);
    if (generation == 0) {
        throw CAESException("Decrypt exception 1");
    }
    const size_t n = hex.size() / 2;
    if (n == 0 || n % kBlock != 0) {
        throw CAESException("Decrypt exception 2");
    }
    // The pairs are turned into bytes in the result and decrypted there.
    std::string plain(n, '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(plain.data());
    const auto* in = reinterpret_cast<const unsigned char*>(hex.data());
    for (size_t i = 0; i < n; ++i) {
        bytes[i] = kPairs.byte[static_cast<size_t>(in[2 * i]) << 8 | in[2 * i + 1]];
    }
    if (!RunCipher(generation, false, bytes, n)) {
        throw CAESException("Decrypt exception 2");
    }
    return plain;
}

bool CAESEncrypt::IsWellFormedHex(const std::string& text) {
    const size_t paired = text.size() & ~static_cast<size_t>(1);
    if (paired == 0 || paired % (2 * kBlock) != 0) {
        return false;
    }
    for (size_t i = 0; i < paired; ++i) {
        if (DigitValue(static_cast<unsigned char>(text[i])) < 0) {
            return false;
        }
    }
    return true;
}
