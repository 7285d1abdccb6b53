// Payload cipher of the KAVRO protocol: AES-128-CBC with a zero IV per text, blank padding to
// whole 16-byte blocks, and uppercase hexadecimal text on the wire.
//
// The block cipher is OpenSSL's (libcrypto EVP, its own padding off). Every thread keeps one
// keyed context per direction and re-keys it only when it meets another key; each text only
// resets the IV. So calls from different threads never share cipher state (a login beside a
// work request is safe), and the key schedule is not rebuilt for every text.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

// Errors of the cipher carry exactly the console's error texts (what()).
class CAESException : public std::runtime_error {
  public:
    explicit CAESException(const char* message) : std::runtime_error(message) {}
};

class CAESEncrypt {
  public:
    static constexpr size_t kBlock = 16;
    static constexpr size_t kMaxPlain = 30000;  // Encrypt refuses longer texts
    static constexpr size_t kMaxHex = 90003;    // Decrypt refuses longer texts

    CAESEncrypt() = default;
    virtual ~CAESEncrypt() = default;
    CAESEncrypt(const CAESEncrypt&) = delete;
    CAESEncrypt& operator=(const CAESEncrypt&) = delete;

    // Keys the cipher with the 16 bytes of key. Throws "MakeKey exception Empty key" for an
    // empty key and "MakeKey exception Incorrect key length" for any length but 16. May be
    // called again while other threads encrypt: each call sees either the old or the new key.
    bool Initialize(const std::string& key);
    bool IsKeyed() const;

    // Pads text with blanks to whole blocks, encrypts it from a zero IV and returns the
    // uppercase hexadecimal form (twice the padded length). Throws on a text longer than
    // kMaxPlain or before Initialize.
    std::string Encrypt(const std::string& text) const;

    // Converts hexadecimal pairs to bytes (a final unpaired character is ignored; a pair whose
    // first character is not 0-9/A-F gives 0, one whose second is not gives the first digit's
    // value), decrypts from a zero IV and returns the bytes up to the first zero byte. Padding
    // blanks are kept. Throws on a text longer than kMaxHex, before Initialize, or when the
    // byte count is not a non-zero multiple of 16 ("Decrypt exception 2").
    std::string Decrypt(const std::string& hex) const;

    // As Decrypt, but returns every decrypted byte (padding and any zero bytes included).
    std::string DecryptAll(const std::string& hex) const;

    // True when the text, but for a final unpaired character (which decryption ignores), is
    // made only of '0'-'9'/'A'-'F' and its pairs are a non-zero whole number of cipher blocks.
    static bool IsWellFormedHex(const std::string& text);

  private:
    // Runs AES-128-CBC from a zero IV over n bytes (whole blocks) in place, with this thread's
    // context for the direction; re-keys the context first when it holds another key than
    // generation. False on any library failure.
    bool RunCipher(uint64_t generation, bool encrypt, unsigned char* data, size_t n) const;

    mutable std::mutex m_mutex;
    unsigned char m_key[kBlock] = {};  // guarded by m_mutex
    // Process-wide unique number of the current key (0: not keyed). Written under m_mutex
    // together with m_key; read without the lock to tell whether a thread's context still
    // holds this key (a number is never reused, so an equal number means the same key).
    std::atomic<uint64_t> m_nKeyGeneration{0};
};
