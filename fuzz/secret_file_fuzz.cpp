// The single-value secret reader (key, password and token files) on arbitrary file contents:
// a private file gives back its whole content less one trailing line end, byte for byte; the
// same content in a file others may read is refused.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "foundation/config_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/kavro-secret-fuzz-" + std::to_string(::getpid()) + ".txt";
    const std::string content(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::string expected = content;
    if (!expected.empty() && expected.back() == '\n') {
        expected.pop_back();
        if (!expected.empty() && expected.back() == '\r') {
            expected.pop_back();
        }
    }
    std::string secret;
    std::string error;
    ::chmod(path.c_str(), 0600);
    if (!ReadSecretFile(path, &secret, &error) || secret != expected) {
        std::abort();
    }
    ::chmod(path.c_str(), (size > 0 && (data[0] & 1)) ? 0640 : 0604);
    if (ReadSecretFile(path, &secret, &error) || error.find("chmod 600") == std::string::npos) {
        std::abort();
    }
    ::unlink(path.c_str());
    return 0;
}
