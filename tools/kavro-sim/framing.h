// Where a request ends.
//
// A request has no terminator and the client does not half-close, so the server decides from
// the bytes themselves: four digits, "&", then uppercase hexadecimal whose length is a whole
// number of 32-character cipher blocks and whose decrypted plain text holds every "&"-field
// its work code needs. The connection layer adds the fallbacks (an idle time-out, an overall
// deadline and a size cap) for everything that never becomes complete.
#pragma once

#include <string>

#include "protocol/aes_encrypt.h"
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

}  // namespace kavro::sim
