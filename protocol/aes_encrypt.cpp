#include "protocol/aes_encrypt.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Value of an uppercase hexadecimal digit, -1 for every other byte.
struct HexTable {
    signed char value[256];
    char pair[256][2];  // the two digits of every byte value
    HexTable() {
        static const char kDigits[] = "0123456789ABCDEF";
        for (int i = 0; i < 256; ++i) {
            value[i] = -1;
            pair[i][0] = kDigits[i >> 4];
            pair[i][1] = kDigits[i & 0x0F];
        }
        for (int i = 0; i < 16; ++i) {
            value[static_cast<unsigned char>(kDigits[i])] = static_cast<signed char>(i);
        }
    }
};
const HexTable& Hex() {
    static const HexTable table;
    return table;
}

int HexValue(char c) {
    return Hex().value[static_cast<unsigned char>(c)];
}

// Runs AES-128-CBC over whole blocks with a zero IV; false on any library failure.
bool RunCipher(const unsigned char* key, bool encrypt, const unsigned char* in, size_t n,
               unsigned char* out) {
    static const unsigned char kZeroIv[CAESEncrypt::kBlock] = {};
    // One context per thread, re-initialised for every text: calls from different threads never
    // share cipher state, and no context is allocated per call.
    thread_local CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx) {
        return false;
    }
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, kZeroIv, encrypt ? 1 : 0) !=
        1) {
        return false;
    }
    EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
    int outLen = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &outLen, in, static_cast<int>(n)) != 1) {
        return false;
    }
    int finalLen = 0;
    if (EVP_CipherFinal_ex(ctx.get(), out + outLen, &finalLen) != 1) {
        return false;
    }
    return static_cast<size_t>(outLen + finalLen) == n;
}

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
    m_bKeyed = true;
    return true;
}

bool CAESEncrypt::IsKeyed() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bKeyed;
}

std::string CAESEncrypt::Encrypt(const std::string& text) const {
    if (text.size() > kMaxPlain) {
        throw CAESException(
            "CAESEncrypt::Encrypt exception error length is must be less than 10000");
    }
    unsigned char key[kBlock];
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bKeyed) {
            throw CAESException("Encrypt exception 1");
        }
        std::memcpy(key, m_key, kBlock);
    }
    const size_t padded = (text.size() + kBlock - 1) / kBlock * kBlock;
    if (padded == 0) {
        throw CAESException("Encrypt exception 2");
    }
    std::vector<unsigned char> in(padded, ' ');
    std::memcpy(in.data(), text.data(), text.size());
    std::vector<unsigned char> out(padded);
    if (!RunCipher(key, true, in.data(), padded, out.data())) {
        throw CAESException("Encrypt exception 2");
    }
    const HexTable& table = Hex();
    std::string hex(padded * 2, '0');
    char* dst = hex.data();
    for (size_t i = 0; i < padded; ++i) {
        std::memcpy(dst + 2 * i, table.pair[out[i]], 2);
    }
    return hex;
}

std::string CAESEncrypt::Decrypt(const std::string& hex) const {
    std::string all = DecryptAll(hex);
    const size_t len = strnlen(all.data(), all.size());
    all.resize(len);
    return all;
}

std::string CAESEncrypt::DecryptAll(const std::string& hex) const {
    if (hex.size() > kMaxHex) {
        throw CAESException(
            "CAESEncrypt::Encrypt exception error length is must be less than 30000");
    }
    unsigned char key[kBlock];
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bKeyed) {
            throw CAESException("Decrypt exception 1");
        }
        std::memcpy(key, m_key, kBlock);
    }
    const size_t n = hex.size() / 2;
    if (n == 0 || n % kBlock != 0) {
        throw CAESException("Decrypt exception 2");
    }
    std::vector<unsigned char> in(n);
    for (size_t i = 0; i < n; ++i) {
        const int hi = HexValue(hex[2 * i]);
        const int lo = HexValue(hex[2 * i + 1]);
        if (hi < 0) {
            in[i] = 0;
        } else if (lo < 0) {
            in[i] = static_cast<unsigned char>(hi);
        } else {
            in[i] = static_cast<unsigned char>(hi * 16 + lo);
        }
    }
    std::vector<unsigned char> out(n);
    if (!RunCipher(key, false, in.data(), n, out.data())) {
        throw CAESException("Decrypt exception 2");
    }
    return std::string(reinterpret_cast<const char*>(out.data()), n);
}

bool CAESEncrypt::IsWellFormedHex(const std::string& text) {
    if (text.empty() || text.size() % (2 * kBlock) != 0) {
        return false;
    }
    for (char c : text) {
        if (HexValue(c) < 0) {
            return false;
        }
    }
    return true;
}

bool CAESEncrypt::IsPlausiblePlainText(const std::string& bytes) {
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) {
            return false;
        }
        size_t extra;
        if (c < 0x80) {
            extra = 0;
        } else if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
        } else {
            return false;
        }
        for (size_t k = 1; k <= extra; ++k) {
            if (i + k >= n || (static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += extra + 1;
    }
    return true;
}
