// Decimal text to integer, with a failure the caller can see.
//
// Texts from the server, the configuration file and the settings hold decimal numbers. A text
// is a number only when all of it is one: an optional "-" or "+" and at least one digit, no
// blanks, nothing after the digits, and a value within [min, max]. Anything else is
// std::nullopt, so the caller decides (and logs) what a text that is no number means, instead
// of reading "12abc" as 12 or an empty text as 0 without a word.
//
// Threads: pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavro::foundation {

std::optional<int64_t> ParseDecimal(std::string_view text, int64_t min, int64_t max);

// Within the 32-bit range.
inline std::optional<int32_t> ParseInt32(std::string_view text) {
    const std::optional<int64_t> value = ParseDecimal(text, INT32_MIN, INT32_MAX);
    return value ? std::optional<int32_t>(static_cast<int32_t>(*value)) : std::nullopt;
}

}  // namespace kavro::foundation
