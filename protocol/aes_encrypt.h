// Payload cipher of the KAVRO protocol: AES-128-CBC with a zero IV per text, blank padding to
// whole 16-byte blocks, and uppercase hexadecimal text on the wire.
//
// The block cipher is OpenSSL's (libcrypto EVP, its own padding off). Each call uses its own
// cipher context, so calls from different threads do not disturb each other; the key is set
// once at start-up.
#pragma once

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

    // Keys the cipher with the 16 bytes of key. Throws "MakeKey exception Empty key" for an
    // empty key and "MakeKey exception Incorrect key length" for any length but 16.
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

    // As Decrypt, but returns every decrypted byte (padding and any zero bytes included), for
    // readers that must tell a complete reply from one decrypted with the wrong key.
    std::string DecryptAll(const std::string& hex) const;

    // True when text is non-empty, of even length, made only of '0'-'9'/'A'-'F', and a whole
    // number of cipher blocks: the only form a well-formed reply can take.
    static bool IsWellFormedHex(const std::string& text);

    // True when bytes can be the plain text of a reply: no zero byte and valid UTF-8. Text
    // decrypted with another key than the sender's fails this with near certainty.
    static bool IsPlausiblePlainText(const std::string& bytes);

  private:
    mutable std::mutex m_mutex;
    unsigned char m_key[kBlock] = {};  // guarded by m_mutex
    bool m_bKeyed = false;             // guarded by m_mutex
};
