#include "foundation/decimal.h"

#include <charconv>

namespace kavro::foundation {

std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max) {
    // from_chars takes a "-" but no "+"; a "+" is stripped only when digits follow it.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') {
            return std::nullopt;
        }
    }
    int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 10);
    if (error != std::errc() || stop != end || value < min || value > max) {
        return std::nullopt;
    }
    return value;
}

}  // namespace kavro::foundation
