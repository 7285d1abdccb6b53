/*
 * Decides, from the bytes alone, whether a request is whole, still growing or wrong, in two ways
 * that must agree. EvaluateFrame judges a complete buffer from scratch. RequestFramer keeps
 * running state instead: Append checks the head, packs hexadecimal digits into cipher blocks and
 * passes finished blocks to DecryptBlocks, which updates the plain text and its counters, and
 * Classify derives the state from those. A change to the rules or their order in one path has to
 * be made in the other too. TakeFrame comes last, since it moves the plain text out.
 */
#include "tools/kavro-sim/framing.h"

#include <cstring>
#include <vector>

namespace kavro::sim {

namespace {

constexpr size_t kHexBlock = 2 * CAESEncrypt::kBlock;

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Value of an uppercase hexadecimal digit, or -1.
int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

}  // namespace

const char* FrameStateName(FrameState state) {
    switch (state) {
        case FrameState::kNeedMore:
            return "need more";
        case FrameState::kComplete:
            return "complete";
        case FrameState::kGarbage:
            return "not a KAVRO request";
        case FrameState::kUnknownCode:
            return "unknown work code";
        case FrameState::kBadHex:
            return "bad hexadecimal";
        case FrameState::kWrongKey:
            return "not encrypted with the protocol key";
        case FrameState::kIncomplete:
            return "incomplete request";
    }
    return "?";
}

// The checks run from the cheapest to the most expensive, and the first failure decides the state.
// The final flag matters only where more bytes could still help; a wrong character or key is
// reported at once.
Frame EvaluateFrame(const std::string& wire, const CAESEncrypt& cipher, bool final) {
    Frame frame;
    // Checks whatever part of the head has arrived, so "12" may still wait for more while "1x" is
    // garbage after two bytes.
    const size_t head = wire.size() < 5 ? wire.size() : 5;
    for (size_t i = 0; i < head; ++i) {
        const bool ok = i < 4 ? (wire[i] >= '0' && wire[i] <= '9') : wire[i] == '&';
        if (!ok) {
            frame.state = FrameState::kGarbage;
            return frame;
        }
    }
    if (wire.size() < 5) {
        frame.state = final ? FrameState::kGarbage : FrameState::kNeedMore;
        return frame;
    }
    frame.code = wire.substr(0, 4);
    frame.info = FindWorkCode(frame.code);
    if (frame.info == nullptr) {
        frame.state = FrameState::kUnknownCode;
        return frame;
    }
    const size_t hexLen = wire.size() - 5;
    for (size_t i = 5; i < wire.size(); ++i) {
        if (!IsUpperHexDigit(wire[i])) {
            frame.state = FrameState::kBadHex;
            return frame;
        }
    }
    // Rounds down to whole blocks so that a partly received request can already be tested for the
    // right key: 70 digits give 64 to decrypt and leave 6 waiting.
    const size_t wholeHex = hexLen - hexLen % kHexBlock;
    if (wholeHex == 0) {
        frame.state = final ? FrameState::kBadHex : FrameState::kNeedMore;
        return frame;
    }
    try {
        frame.plain = cipher.Decrypt(wire.substr(5, wholeHex));
    } catch (const CAESException&) {
        frame.state = FrameState::kBadHex;
        return frame;
    }
    // Every request, login and logout included, begins with "0000&" inside its first block.
    if (frame.plain.compare(0, 5, "0000&") != 0) {
        frame.state = FrameState::kWrongKey;
        return frame;
    }
    if (wholeHex == hexLen && IsCompletePlain(*frame.info, frame.plain)) {
        frame.state = FrameState::kComplete;
        return frame;
    }
    // No more bytes will come: whole blocks mean that fields are missing, while leftover digits
    // mean that the hexadecimal was cut inside a block.
    if (final) {
        frame.state = wholeHex == hexLen ? FrameState::kIncomplete : FrameState::kBadHex;
        return frame;
    }
    frame.state = FrameState::kNeedMore;
    return frame;
}

}  // namespace kavro::sim

namespace kavro::sim {

// Pieces may be split anywhere, even inside the head or between the two digits of a byte, because
// all progress is kept in members. Bytes are still counted after an error, so Bytes() covers
// everything received.
FrameState RequestFramer::Append(std::string_view bytes) {
    size_t i = 0;
    // The head: four digits and "&".
    while (i < bytes.size() && m_nBytes < 5 && !m_bGarbage) {
        const char c = bytes[i++];
        const bool ok = m_nBytes < 4 ? (c >= '0' && c <= '9') : c == '&';
        m_bGarbage = !ok;
        if (ok) {
            m_code += c;
        }
        ++m_nBytes;
        if (ok && m_nBytes == 5) {
            m_code.pop_back();  // the "&"
            m_info = FindWorkCode(m_code);
        }
    }
    // With fewer than five bytes m_info is also null, but then the loop has consumed all input and
    // nothing is added twice.
    if (m_bGarbage || m_info == nullptr) {
        m_nBytes += bytes.size() - i;
        return Classify(false);
    }
    std::vector<uint8_t> blocks;  // cipher blocks completed by these bytes
    for (; i < bytes.size(); ++i) {
        ++m_nBytes;
        if (m_bBadChar) {
            continue;
        }
        const int v = HexValue(bytes[i]);
        if (v < 0) {
            m_bBadChar = true;
            continue;
        }
        ++m_nHex;
        // Stores digit values, not characters; a full block is then packed two digits to a byte,
        // so 4 and 15 become 0x4F.
        m_partial[m_nPartial++] = static_cast<uint8_t>(v);
        if (m_nPartial == sizeof m_partial) {
            for (size_t k = 0; k < BlockCipher::kBlock; ++k) {
                blocks.push_back(
                    static_cast<uint8_t>(m_partial[2 * k] << 4 | m_partial[2 * k + 1]));
            }
            m_nPartial = 0;
        }
    }
    // Blocks finished just before a bad character in the same call are dropped, since the state is
    // kBadHex whatever they contain.
    if (!m_bBadChar && !blocks.empty()) {
        DecryptBlocks(blocks.data(), blocks.size());
    }
    return Classify(false);
}

void RequestFramer::DecryptBlocks(const uint8_t* cipherBytes, size_t n) {
    // Digits in the blocks decrypted before this call. With 70 digits received, 6 of them pending
    // and n = 16, this is 70 - 6 - 32 = 32, so one block came earlier; 0 marks the first block.
    const size_t wholeHexBefore = m_nHex - m_nPartial - 2 * n;
    if (m_bCipherError || m_bWrongKey || wholeHexBefore + 2 * n > CAESEncrypt::kMaxHex) {
        return;  // the classification is settled; no need to decrypt more
    }
    std::vector<uint8_t> plain(n);
    if (!m_cipher->Decrypt(m_chain, cipherBytes, n, plain.data())) {
        m_bCipherError = true;
        return;
    }
    // The last cipher block is the chaining value for the next call; without it the first block of
    // the next piece would decrypt wrongly.
    std::memcpy(m_chain, cipherBytes + n - BlockCipher::kBlock, BlockCipher::kBlock);
    if (wholeHexBefore == 0) {
        // Every request, login and logout included, begins with "0000&" in its first block.
        m_bWrongKey = std::memcmp(plain.data(), "0000&", 5) != 0;
    }
    // Text ends at the first zero byte, and m_bZero carries that over to later calls, so nothing
    // after it reaches m_plain or the counters.
    for (size_t k = 0; k < n && !m_bZero; ++k) {
        const char c = static_cast<char>(plain[k]);
        if (c == '\0') {
            m_bZero = true;
            break;
        }
        m_plain += c;
        if (c == '&') {
            ++m_nAmpersands;
        }
        if (c != ' ') {
            m_lastNonBlank = c;
        }
    }
}

// Tests the flags in the same order as EvaluateFrame. Garbage must come before the length test,
// because a wrong byte can arrive before five bytes have.
FrameState RequestFramer::Classify(bool final) const {
    if (m_bGarbage) {
        return FrameState::kGarbage;
    }
    if (m_nBytes < 5) {
        return final ? FrameState::kGarbage : FrameState::kNeedMore;
    }
    if (m_info == nullptr) {
        return FrameState::kUnknownCode;
    }
    if (m_bBadChar) {
        return FrameState::kBadHex;
    }
    const size_t wholeHex = m_nHex - m_nPartial;
    if (wholeHex == 0) {
        return final ? FrameState::kBadHex : FrameState::kNeedMore;
    }
    if (wholeHex > CAESEncrypt::kMaxHex || m_bCipherError) {
        return FrameState::kBadHex;  // longer than the cipher decrypts
    }
    if (m_bWrongKey) {
        return FrameState::kWrongKey;
    }
    // Blanks are skipped when looking for the last character, so blank padding after a closing "&"
    // does not keep the request from being complete.
    const bool complete = m_nAmpersands >= m_info->ampersands &&
                          (!m_info->endsWithAmpersand || m_lastNonBlank == '&');
    if (m_nPartial == 0 && complete) {
        return FrameState::kComplete;
    }
    if (final) {
        return m_nPartial == 0 ? FrameState::kIncomplete : FrameState::kBadHex;
    }
    return FrameState::kNeedMore;
}

// Code and info are filled in for any state once the head is valid; info is still null for an
// unknown code. Call it once per request, as the plain text is moved rather than copied.
Frame RequestFramer::TakeFrame(FrameState state) {
    Frame frame;
    frame.state = state;
    if (m_nBytes >= 5 && !m_bGarbage) {
        frame.code = m_code;
        frame.info = m_info;
    }
    if (state == FrameState::kComplete || state == FrameState::kIncomplete) {
        frame.plain = std::move(m_plain);
    }
    return frame;
}

}  // namespace kavro::sim
