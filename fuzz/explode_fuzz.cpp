// Text splitting and the other text operations on arbitrary input; the first byte chooses the
// separator and trimming.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/my_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    static const char* kSeparators[] = {"&", "^", "__", ""};
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> pieces;
    CMyFormat::Explode(pieces, kSeparators[data[0] & 3], text, (data[0] & 4) != 0);
    (void)CMyFormat::FormatTelNum(text);
    (void)CMyFormat::FormatComma(text);
    (void)CMyFormat::URLEncode(text);
    (void)utf8_limitlength(text, data[0]);
    return 0;
}
