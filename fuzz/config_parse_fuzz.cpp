// The configuration and secrets file parser on arbitrary file contents. A text it takes holds
// no NUL byte and repeats no key; every key and value it gives back is trimmed and on one line,
// and writing them out again as "key = value" lines parses to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/config_file.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool Trimmed(const std::string& text) {
    const std::string blanks = " \t\r";
    return text.empty() || (blanks.find(text.front()) == std::string::npos &&
                            blanks.find(text.back()) == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    CConfigFile config;
    std::string error;
    if (!config.Parse(text, "fuzz", &error)) {
        Check(error.rfind("fuzz:", 0) == 0);
        Check(config.Values().empty());
        return 0;
    }
    Check(text.find('\0') == std::string::npos);
    std::string written;
    for (const auto& [key, value] : config.Values()) {
        Check(!key.empty() && Trimmed(key) && Trimmed(value));
        Check(key.find_first_of("=\n") == std::string::npos && key[0] != '#');
        Check(value.find('\n') == std::string::npos);
        written += key + " = " + value + "\n";
    }
    CConfigFile again;
    Check(again.Parse(written, "again", &error));
    Check(again.Values() == config.Values());
    (void)config.GetInt("server_port", 0);
    return 0;
}
