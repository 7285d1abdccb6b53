/*
 * Writes results and reply fields as tab-separated lines for a terminal or a script. PrintResult
 * and PrintFields pass their values through EscapeField, which walks the bytes once, copies valid
 * UTF-8 and spells out the rest, so one value stays within one column of one line. The helpers
 * above it decide where a UTF-8 sequence ends and whether it is a control character.
 */
#include "tools/kavroctl/kavroctl_output.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "protocol/base_process.h"
#include "protocol/popup_message.h"

namespace kavro::ctl {

namespace {

void AppendHex(std::string* out, unsigned char byte) {
    char buffer[8];
    // 0x1B becomes \x1B: four characters and the terminator, within the 8 bytes of the buffer.
    std::snprintf(buffer, sizeof buffer, "\\x%02X", byte);
    *out += buffer;
}

// Length of the valid UTF-8 sequence at s[i] (1-4), or 0 when the bytes there are not one.
size_t Utf8Length(const std::string& s, size_t i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    size_t n = 0;
    unsigned int low = 0;  // smallest code point of that length (no overlong forms)
    if (c < 0x80) {
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        n = 2, low = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, low = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, low = 0x10000;
    } else {
        return 0;
    }
    // The sequence must fit in the string before its later bytes are read below.
    if (i + n > s.size()) {
        return 0;
    }
    // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for two, three or four
    // bytes. E2 82 AC starts as 2, grows to 0x82 and ends as 0x20AC.
    unsigned int cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // C0 80 decodes to 0, below the 0x80 that two bytes must reach, and is refused; so are the
    // surrogates.
    if (cp < low || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return n;
}

// The code point of the two-byte sequence at s[i] (which Utf8Length found to be one).
unsigned int TwoByteCodePoint(const std::string& s, size_t i) {
    return ((static_cast<unsigned char>(s[i]) & 0x1F) << 6) |
           (static_cast<unsigned char>(s[i + 1]) & 0x3F);
}

}  // namespace

std::string EscapeField(const std::string& value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        // A backslash is doubled so that a typed "\n" and a real line feed stay different in the
        // output. Each continue belongs to the for loop, so each branch moves i itself.
        switch (c) {
            case '\\':
                out += "\\\\";
                ++i;
                continue;
            case '\n':
                out += "\\n";
                ++i;
                continue;
            case '\r':
                out += "\\r";
                ++i;
                continue;
            case '\t':
                out += "\\t";
                ++i;
                continue;
            default:
                break;
        }
        if (c < 0x20 || c == 0x7F) {
            AppendHex(&out, c);
            ++i;
            continue;
        }
        const size_t n = Utf8Length(value, i);
        // Two-byte code points start at 0x80, so the upper bound alone picks out the C1 range: C2
        // 9B is 0x9B and is escaped.
        if (n == 0 || (n == 2 && TwoByteCodePoint(value, i) <= 0x9F)) {
            // Not UTF-8, or a C1 control: each byte of it as \xHH.
            const size_t bytes = n == 0 ? 1 : n;
            for (size_t k = 0; k < bytes; ++k) {
                AppendHex(&out, static_cast<unsigned char>(value[i + k]));
            }
            // After a broken byte the scan moves on by one, so a valid character right behind it
            // is still recognised.
            i += bytes;
            continue;
        }
        out.append(value, i, n);
        i += n;
    }
    return out;
}

void PrintResult(std::ostream& out, const std::string& result) {
    out << "result\t" << EscapeField(result) << "\n";
    std::string message = GetPopupMessage(result);
    if (message.empty()) {
        return;
    }
    // This must come before the escaping, which would otherwise print each line break as a visible
    // "\n".
    for (char& c : message) {
        if (c == '\n') {
            c = ' ';
        }
    }
    out << "message\t" << EscapeField(message) << "\n";
}

void PrintFields(std::ostream& out, const CBasicInfo& info, std::initializer_list<size_t> masked) {
    for (size_t i = 0; i < info.FieldCount(); ++i) {
        // An empty field stays empty even when masked, so the reader can tell a missing secret
        // from a hidden one.
        const bool mask =
            std::find(masked.begin(), masked.end(), i) != masked.end() && !info.Field(i).empty();
        out << "field\t" << i << "\t" << (mask ? kMask : EscapeField(info.Field(i))) << "\n";
    }
}

}  // namespace kavro::ctl
