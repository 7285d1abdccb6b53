// Where a request ends.
//
// A request has no terminator and the client does not half-close, so the server decides from
// the bytes themselves: four digits, "&", then uppercase hexadecimal whose length is a whole
// number of 32-character cipher blocks and whose decrypted plain text holds every "&"-field
// its work code needs. The connection layer adds the fallbacks (an idle time-out, an overall
// deadline and a size cap) for everything that never becomes complete.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/aes_encrypt.h"
#include "tools/kavro-sim/block_cipher.h"
#include "tools/kavro-sim/work_codes.h"

namespace kavro::sim {

enum class FrameState {
    kNeedMore,     // nothing wrong yet; wait for more bytes
    kComplete,     // a whole request: code, info and plain are set
    kGarbage,      // does not begin with four digits and "&"
    kUnknownCode,  // four digits that are no work code
    kBadHex,       // a character other than 0-9/A-F, or (final) not whole cipher blocks
    kWrongKey,     // the first block does not decrypt to "0000&": another key, or noise
    kIncomplete,   // (final) decrypts under our key but lacks fields
};

struct Frame {
    FrameState state = FrameState::kNeedMore;
    std::string code;                    // the four digits, once known
    const WorkCodeInfo* info = nullptr;  // set from kComplete / kIncomplete on
    std::string plain;                   // decrypted text (kComplete, kIncomplete)
};

// Classifies the bytes received so far. With final (the client went idle or closed) a request
// that is still short is classified as what it is instead of kNeedMore.
Frame EvaluateFrame(const std::string& wire, const CAESEncrypt& cipher, bool final);

const char* FrameStateName(FrameState state);

// Reads one request as its bytes arrive and classifies it exactly as EvaluateFrame would
// classify all bytes received so far, but each byte is looked at once: only the cipher blocks
// completed by the newest bytes are decoded and decrypted, and the "&"-count is kept running.
// One connection's reader; not shared between threads.
class RequestFramer {
  public:
    explicit RequestFramer(const BlockCipher* cipher) : m_cipher(cipher) {}

    // Adds bytes; returns the classification of everything so far (as final = false).
    FrameState Append(std::string_view bytes);
    // The classification once the client went idle or closed (as final = true).
    FrameState Finish() const { return Classify(true); }
    FrameState State() const { return Classify(false); }
    size_t Bytes() const { return m_nBytes; }
    // The frame of the given classification (moves the plain text out).
    Frame TakeFrame(FrameState state);

  private:
    FrameState Classify(bool final) const;
    void DecryptBlocks(const uint8_t* cipherBytes, size_t n);

    const BlockCipher* m_cipher;
    size_t m_nBytes = 0;
    bool m_bGarbage = false;   // the head is not four digits and "&"
    bool m_bBadChar = false;   // a character after the head is not 0-9/A-F
    bool m_bWrongKey = false;  // the first block does not decrypt to "0000&"
    bool m_bCipherError = false;
    std::string m_code;
    const WorkCodeInfo* m_info = nullptr;
    size_t m_nHex = 0;                                // hexadecimal characters after the head
    uint8_t m_partial[2 * BlockCipher::kBlock] = {};  // digit values of the unfinished block
    size_t m_nPartial = 0;
    uint8_t m_chain[BlockCipher::kBlock] = {};  // last cipher block decrypted (zeros first)
    std::string m_plain;                        // decrypted bytes up to the first zero byte
    bool m_bZero = false;                       // a zero byte ended m_plain
    long m_nAmpersands = 0;                     // "&" in m_plain
    char m_lastNonBlank = 0;  // last byte of m_plain that is not a blank (0: none yet)
};

}  // namespace kavro::sim
