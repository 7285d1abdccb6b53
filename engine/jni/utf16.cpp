/*
 * Converts text between UTF-8 and UTF-16 without the VM's help. One direction decodes a code point
 * at a time and splits large ones into surrogate pairs; the other joins the pairs again and writes
 * one to four bytes. Neither direction reports an error: malformed input turns into the
 * replacement character and the loop goes on. Nothing is kept between calls.
 */
#include "engine/jni/utf16.h"

#include <cstdint>

namespace kavro::engine::jni {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Decodes one code point at utf8[i]; sets length to the bytes consumed (at least 1).
char32_t DecodeOne(std::string_view utf8, size_t i, size_t& length) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    // Each early return for a malformed sequence leaves length at 1, so the caller retries at the
    // very next byte. ED A0 80, an encoded surrogate, therefore gives three replacements.
    length = 1;
    if (b0 < 0x80) {
        return b0;
    }
    size_t need = 0;
    char32_t cp = 0;
    unsigned char lo = 0x80;  // allowed range of the second byte (excludes overlong/surrogates)
    unsigned char hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        // E0 A0 is where values from 0x800 begin; a smaller second byte would be an overlong form.
        // ED 9F ends just below the surrogates at 0xD800.
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return kReplacement;
    }
    // need counts the bytes after the first, so i + need is the index of the last byte that will
    // be read.
    if (i + need >= utf8.size()) {
        return kReplacement;  // truncated at the end of the text
    }
    const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
    if (b1 < lo || b1 > hi) {
        return kReplacement;
    }
    cp = (cp << 6) | (b1 & 0x3F);
    for (size_t k = 2; k <= need; ++k) {
        const auto bk = static_cast<unsigned char>(utf8[i + k]);
        if (!IsContinuation(bk)) {
            return kReplacement;
        }
        cp = (cp << 6) | (bk & 0x3F);
    }
    length = need + 1;
    return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        size_t length = 1;
        const char32_t cp = DecodeOne(utf8, i, length);
        i += length;
        if (cp < 0x10000) {
            out.push_back(static_cast<char16_t>(cp));
        } else {
            // U+1F600 gives v = 0xF600, whose upper bits are 0x3D and lower ten bits 0x200: the
            // pair D83D DE00.
            const char32_t v = cp - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    // One unit takes at most three bytes and a pair takes four for two units, so this is always
    // enough.
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                                (static_cast<char32_t>(utf16[i + 1]) - 0xDC00);
            AppendUtf8(out, cp);
            // The low half is already used; left in place it would be read again as unpaired.
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, u);
        }
    }
    return out;
}

}  // namespace kavro::engine::jni
