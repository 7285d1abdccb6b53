/*
 * Decrypts runs of whole blocks, with the caller supplying the chaining block for each call. Each
 * thread holds one OpenSSL context shared by all BlockCipher objects used on it, and the object's
 * id tells whether the context must be keyed again.
 */
#include "tools/kavro-sim/block_cipher.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>

namespace kavro::sim {

namespace {

// Starts at 1 because 0 means "not keyed". A counter is used, as a new object may reuse the
// address of a destroyed one.
std::atomic<uint64_t> g_nextId{1};

struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// One decryption context per thread, keyed for the cipher that used it last: another call
// with the same key only resets the chaining block.
struct ThreadContext {
    std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter> ctx{EVP_CIPHER_CTX_new()};
    uint64_t keyedFor = 0;  // BlockCipher id, 0 when not keyed
};

}  // namespace

BlockCipher::BlockCipher(const std::string& key) : m_nId(g_nextId.fetch_add(1)) {
    std::memcpy(m_key, key.data(), std::min(key.size(), sizeof m_key));
}

BlockCipher::~BlockCipher() {
    std::memset(m_key, 0, sizeof m_key);
}

bool BlockCipher::Decrypt(const uint8_t iv[kBlock], const uint8_t* in, size_t n,
                          uint8_t* out) const {
    thread_local ThreadContext t;
    if (t.ctx == nullptr || n % kBlock != 0 || n > static_cast<size_t>(INT_MAX)) {
        return false;
    }
    if (n == 0) {
        return true;
    }
    if (t.keyedFor != m_nId) {
        if (EVP_DecryptInit_ex(t.ctx.get(), EVP_aes_128_cbc(), nullptr, m_key, iv) != 1) {
            t.keyedFor = 0;
            return false;
        }
        // With padding on, OpenSSL would hold back the last block, and outLen would fall short of
        // n.
        EVP_CIPHER_CTX_set_padding(t.ctx.get(), 0);
        t.keyedFor = m_nId;
    } else if (EVP_DecryptInit_ex(t.ctx.get(), nullptr, nullptr, nullptr, iv) != 1) {
        t.keyedFor = 0;
        return false;
    }
    int outLen = 0;
    if (EVP_DecryptUpdate(t.ctx.get(), out, &outLen, in, static_cast<int>(n)) != 1 ||
        static_cast<size_t>(outLen) != n) {
        // Forgetting the key makes the next call set the context up afresh.
        t.keyedFor = 0;
        return false;
    }
    return true;
}

}  // namespace kavro::sim
