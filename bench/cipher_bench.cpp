// The payload cipher against a plain OpenSSL EVP + hexadecimal peer in the same binary, both
// directions, at the sizes the console meets: 64 B and 1 KiB (requests and most replies),
// 4 KiB and 30 000 B (the largest text). The peer does the same work with the obvious code: a
// context keyed once and reset to the zero IV per text, blank padding, a nibble table for the
// digits, a buffer per step. Decryption is measured against decryption, encryption against
// encryption. bench/run runs repetitions interleaved and prints the median ratios.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/aes_encrypt.h"

namespace {

// 16 characters, the key length of AES-128; the terminating zero is not part of the key.
const char kKey[] = "KavroBenchKey001";

// Both directions work on the object's own contexts, so one object cannot serve two threads at
// once. Copying is ruled out because a copy would free the same contexts again.
class EvpHexPeer {
  public:
    EvpHexPeer() {
        static const unsigned char kIv[16] = {};
        const auto* key = reinterpret_cast<const unsigned char*>(kKey);
        if (EVP_EncryptInit_ex(m_enc, EVP_aes_128_cbc(), nullptr, key, kIv) != 1 ||
            EVP_DecryptInit_ex(m_dec, EVP_aes_128_cbc(), nullptr, key, kIv) != 1) {
            throw std::runtime_error("EVP init failed");
        }
        // Encrypt fills the last block with blanks itself. With OpenSSL's padding on, a text of
        // whole blocks would grow by one more, and Decrypt would refuse blocks that end in blanks.
        EVP_CIPHER_CTX_set_padding(m_enc, 0);
        EVP_CIPHER_CTX_set_padding(m_dec, 0);
    }
    ~EvpHexPeer() {
        EVP_CIPHER_CTX_free(m_enc);
        EVP_CIPHER_CTX_free(m_dec);
    }
    EvpHexPeer(const EvpHexPeer&) = delete;
    EvpHexPeer& operator=(const EvpHexPeer&) = delete;

    std::string Encrypt(const std::string& text) {
        static const unsigned char kIv[16] = {};
        std::string padded = text;
        // Rounds up to whole blocks: 17 bytes become (17 + 15) / 16 * 16 = 32, while 16 stay 16
        // and an empty text stays empty.
        padded.resize((text.size() + 15) / 16 * 16, ' ');
        std::vector<unsigned char> out(padded.size() + 16);
        int n = 0, f = 0;
        // The null cipher and key keep those of the constructor. Setting the IV again starts a new
        // chain; without it the result would depend on the text encrypted before.
        EVP_EncryptInit_ex(m_enc, nullptr, nullptr, nullptr, kIv);
        EVP_EncryptUpdate(m_enc, out.data(), &n,
                          reinterpret_cast<const unsigned char*>(padded.data()),
                          static_cast<int>(padded.size()));
        // With padding off and whole blocks there is nothing left to write, so f stays 0.
        EVP_EncryptFinal_ex(m_enc, out.data() + n, &f);
        static const char kDigits[] = "0123456789ABCDEF";
        std::string hex(2 * static_cast<size_t>(n + f), '0');
        for (int i = 0; i < n + f; ++i) {
            // The byte 0x4f becomes "4F". Upper case matters, as Nibble knows no lowercase digits.
            hex[2 * static_cast<size_t>(i)] = kDigits[out[static_cast<size_t>(i)] >> 4];
            hex[2 * static_cast<size_t>(i) + 1] = kDigits[out[static_cast<size_t>(i)] & 15];
        }
        return hex;
    }

    std::string Decrypt(const std::string& hex) {
        static const unsigned char kIv[16] = {};
        // An odd last digit is ignored: 7 digits give 3 bytes.
        const size_t n = hex.size() / 2;
        std::vector<unsigned char> in(n);
        for (size_t i = 0; i < n; ++i) {
            // The shift binds tighter than the or: "4B" gives 4 << 4 | 11 = 75.
            in[i] = static_cast<unsigned char>(Nibble(hex[2 * i]) << 4 | Nibble(hex[2 * i + 1]));
        }
        std::string out(n + 16, '\0');
        int len = 0, f = 0;
        auto* o = reinterpret_cast<unsigned char*>(out.data());
        EVP_DecryptInit_ex(m_dec, nullptr, nullptr, nullptr, kIv);
        EVP_DecryptUpdate(m_dec, o, &len, in.data(), static_cast<int>(n));
        EVP_DecryptFinal_ex(m_dec, o + len, &f);
        // Cuts at the first zero byte and leaves the blanks: a 17-byte text without zeros comes
        // back as 32 characters, the last 15 of them blanks.
        out.resize(strnlen(out.data(), static_cast<size_t>(len + f)));
        return out;
    }

  private:
    // The table is filled on the first call. A character outside 0-9 and A-F counts as 0 and is
    // not reported. The cast to unsigned char keeps the index from going negative.
    static int Nibble(char c) {
        static const struct Table {
            signed char v[256];
            Table() {
                std::memset(v, 0, sizeof v);
                for (int i = 0; i < 10; ++i) {
                    v['0' + i] = static_cast<signed char>(i);
                }
                for (int i = 0; i < 6; ++i) {
                    v['A' + i] = static_cast<signed char>(10 + i);
                }
            }
        } table;
        return table.v[static_cast<unsigned char>(c)];
    }

    EVP_CIPHER_CTX* m_enc = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* m_dec = EVP_CIPHER_CTX_new();
};

// Runs through the 90 characters from '!' to 'z' and starts over. None is a zero byte or a blank,
// so the cut in Decrypt does not shorten the text.
std::string Text(size_t size) {
    std::string text(size, 'k');
    for (size_t i = 0; i < size; ++i) {
        text[i] = static_cast<char>('!' + i % 90);
    }
    return text;
}

// Created and keyed on the first call, then shared by all the benchmarks and never deleted, so it
// stays usable until the process ends.
CAESEncrypt& Ours() {
    static CAESEncrypt* cipher = [] {
        auto* c = new CAESEncrypt;
        c->Initialize(kKey);
        return c;
    }();
    return *cipher;
}

void BM_OursEncrypt(benchmark::State& state) {
    const std::string text = Text(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from dropping a result that nobody reads.
        benchmark::DoNotOptimize(Ours().Encrypt(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_PeerEncrypt(benchmark::State& state) {
    EvpHexPeer peer;
    const std::string text = Text(static_cast<size_t>(state.range(0)));
    // Checked before the timing starts, since a ratio means something only when both sides produce
    // the same output.
    if (peer.Encrypt(text) != Ours().Encrypt(text)) {
        state.SkipWithError("peer and console disagree");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer.Encrypt(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_OursDecrypt(benchmark::State& state) {
    // Prepared outside the loop, so encryption is not part of the measured time.
    const std::string hex = Ours().Encrypt(Text(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        benchmark::DoNotOptimize(Ours().Decrypt(hex));
    }
    // Counts the bytes of the plain text, not the digits read, so the rate can be set beside that
    // of encryption.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_PeerDecrypt(benchmark::State& state) {
    EvpHexPeer peer;
    // Same input as in BM_OursDecrypt, so both sides decrypt identical digits.
    const std::string hex = Ours().Encrypt(Text(static_cast<size_t>(state.range(0))));
    if (peer.Decrypt(hex) != Ours().Decrypt(hex)) {
        state.SkipWithError("peer and console disagree");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(peer.Decrypt(hex));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Each size is a multiple of 16 (30000 = 1875 * 16), so none of the measured texts needs blank
// padding.
#define KAVRO_CIPHER_SIZES Arg(64)->Arg(1024)->Arg(4096)->Arg(30000)
BENCHMARK(BM_OursEncrypt)->KAVRO_CIPHER_SIZES;
BENCHMARK(BM_PeerEncrypt)->KAVRO_CIPHER_SIZES;
BENCHMARK(BM_OursDecrypt)->KAVRO_CIPHER_SIZES;
BENCHMARK(BM_PeerDecrypt)->KAVRO_CIPHER_SIZES;

}  // namespace

BENCHMARK_MAIN();
