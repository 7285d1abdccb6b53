// kavro-sim's fault specs on arbitrary text, in both forms: "CODE:MODE[:ARG]" of the command
// line and the words of the control command. A spec that is accepted describes itself in a
// form the control command accepts again with the same meaning.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tools/kavro-sim/faults.h"

using namespace kavro::sim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string code;
    Fault fault;
    std::string error;
    if (ParseFaultSpec(text, &code, &fault, &error)) {
        std::istringstream words(DescribeFault(fault));
        std::string mode;
        std::string arg;
        words >> mode >> arg;
        Fault again;
        if (!ParseFaultWords(code, mode, arg, &again, &error) || again.mode != fault.mode ||
            again.number != fault.number) {
            __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();  // a refusal says why
    }
    std::istringstream in(text);
    std::string w[3];
    in >> w[0] >> w[1] >> w[2];
    Fault fromWords;
    (void)ParseFaultWords(w[0], w[1], w[2], &fromWords, &error);
    return 0;
}
