// The configuration and secrets file parser on arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CConfigFile config;
    std::string error;
    config.Parse(std::string(reinterpret_cast<const char*>(data), size), "fuzz", &error);
    (void)config.GetInt("server_port", 0);
    return 0;
}
