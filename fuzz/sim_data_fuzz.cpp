// kavro-sim's data (seed) file reader on arbitrary text: a clear error or a data set, never a
// crash; an error names the source and, for a bad line, its number.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/kavro-sim/sim_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kavro::sim::SimData parsed;
    std::string error;
    if (!kavro::sim::ParseDataText(text, "seed.txt", &parsed, &error) &&
        error.rfind("seed.txt", 0) != 0) {
        __builtin_trap();  // every error names the file
    }
    return 0;
}
