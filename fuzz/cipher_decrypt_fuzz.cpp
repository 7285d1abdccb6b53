// The payload cipher's decryption and the reply form checks on arbitrary received texts.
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
    (void)CAESEncrypt::IsWellFormedHex(text);
    (void)CAESEncrypt::IsPlausiblePlainText(text);
    try {
        const std::string plain = cipher->DecryptAll(text);
        (void)CAESEncrypt::IsPlausiblePlainText(plain);
    } catch (const CAESException&) {
    }
    return 0;
}
