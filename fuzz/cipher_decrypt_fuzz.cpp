// The payload cipher's decryption and the reply form check on arbitrary received texts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/aes_encrypt.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CAESEncrypt* cipher = [] {
        auto* c = new CAESEncrypt;
        c->Initialize("KavroFuzzKey0001");
        return c;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bool wellFormed = CAESEncrypt::IsWellFormedHex(text);
    try {
        const std::string all = cipher->DecryptAll(text);
        if (all.size() != text.size() / 2) {
            __builtin_trap();
        }
        (void)cipher->Decrypt(text);
    } catch (const CAESException&) {
        if (wellFormed) {
            __builtin_trap();  // a well-formed text always decrypts
        }
    }
    return 0;
}
