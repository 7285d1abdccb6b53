#include "tools/kavro-sim/framing.h"

namespace kavro::sim {

namespace {

constexpr size_t kHexBlock = 2 * CAESEncrypt::kBlock;

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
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

Frame EvaluateFrame(const std::string& wire, const CAESEncrypt& cipher, bool final) {
    Frame frame;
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
    if (final) {
        frame.state = wholeHex == hexLen ? FrameState::kIncomplete : FrameState::kBadHex;
        return frame;
    }
    frame.state = FrameState::kNeedMore;
    return frame;
}

}  // namespace kavro::sim
