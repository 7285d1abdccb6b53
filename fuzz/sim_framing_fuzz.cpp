// kavro-sim's request framing on arbitrary bytes: the reader that takes a request piece by
// piece (cut where the first input byte says) must classify it exactly as the whole text is
// classified, and a complete request is split into its pieces and parameters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/aes_encrypt.h"
#include "tools/kavro-sim/block_cipher.h"
#include "tools/kavro-sim/framing.h"
#include "tools/kavro-sim/work_codes.h"

using namespace kavro::sim;

namespace {
// The key the seed corpus is encrypted with (fuzz/corpus/sim_framing_fuzz/README).
const char kKey[] = "Fuzz-Key-0123456";
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static CAESEncrypt* cipher = [] {
        auto* c = new CAESEncrypt;
        c->Initialize(kKey);
        return c;
    }();
    static const BlockCipher blocks(kKey);
    const std::string wire(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t step = 1 + data[0] % 64;  // piece length, as the client's segments may be

    RequestFramer framer(&blocks);
    for (size_t at = 0; at < wire.size(); at += step) {
        framer.Append(std::string_view(wire).substr(at, step));
    }
    const Frame open = EvaluateFrame(wire, *cipher, false);
    const Frame final = EvaluateFrame(wire, *cipher, true);
    if (framer.State() != open.state || framer.Finish() != final.state) {
        __builtin_trap();
    }
    const Frame taken = framer.TakeFrame(final.state);
    if (taken.code != final.code || taken.info != final.info) {
        __builtin_trap();
    }
    if (final.state == FrameState::kComplete || final.state == FrameState::kIncomplete) {
        if (taken.plain != final.plain) {
            __builtin_trap();
        }
    }
    if (final.state == FrameState::kComplete) {
        std::vector<std::string> pieces;
        if (!SplitPieces(*final.info, final.plain, &pieces)) {
            __builtin_trap();  // complete means every field is there
        }
        (void)ParamsOf(*final.info, pieces);
    }
    return 0;
}
