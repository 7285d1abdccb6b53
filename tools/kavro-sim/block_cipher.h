// The simulator's own AES-128-CBC decryption of request blocks, for reading a request as it
// arrives: each call decrypts only the blocks that have just been completed, chained to the
// last cipher block already decrypted, so a request sent in many small pieces costs one pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kavro::sim {

class BlockCipher {
  public:
    static constexpr size_t kBlock = 16;

    // key: the 16 bytes of the protocol key (checked by the caller).
    explicit BlockCipher(const std::string& key);
    ~BlockCipher();
    BlockCipher(const BlockCipher&) = delete;
    BlockCipher& operator=(const BlockCipher&) = delete;

    // Decrypts n bytes (a multiple of kBlock) of in into out under CBC with the chaining
    // block iv (the previous cipher block, or zeros for the first). False on a library error.
    // Callable from any thread at once: each thread keeps its own keyed context.
    bool Decrypt(const uint8_t iv[kBlock], const uint8_t* in, size_t n, uint8_t* out) const;

  private:
    unsigned char m_key[kBlock] = {};  // set once in the constructor, read-only afterwards
    uint64_t m_nId;                    // tells this key apart in the per-thread contexts
};

}  // namespace kavro::sim
