/*
 * Splits, trims, checks, escapes and formats strings, with no state kept between calls.
 * Utf8SequenceAt is the common base of IsValidUtf8, JsonQuote and SanitizeClientText: they advance
 * by the length it returns, and the last two replace a bad byte and go on where the first gives
 * up. The date functions use DigitsOf to establish that all 14 characters are digits before they
 * cut fixed positions.
 */
#include "tools/kavro-sim/text_util.h"

#include <cstdio>

namespace kavro::sim {

// Empty pieces are kept: "a&&b&" split at '&' gives "a", "", "b" and "", and an empty text gives
// one empty piece.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t pos = text.find(separator, start);
        if (pos == std::string::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
}

std::string TrimBlanks(const std::string& text, bool tabs) {
    auto blank = [tabs](char c) { return c == ' ' || (tabs && c == '\t'); };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

std::string DigitsOf(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits += c;
        }
    }
    return digits;
}

namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one.
size_t Utf8SequenceAt(const std::string& text, size_t i) {
    // char may be signed; without the cast, bytes from 0x80 up could turn negative and pass the
    // ASCII test below.
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) {
        return 1;
    }
    size_t len = 0;
    // The smallest code point that needs the sequence length. It rejects overlong forms: C1 BF
    // decodes to 0x7F, below the two-byte minimum of 0x80.
    unsigned int min = 0;
    unsigned int cp = 0;
    if ((c & 0xE0) == 0xC0) {
        len = 2;
        min = 0x80;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        min = 0x800;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4;
        min = 0x10000;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + len > text.size()) {
        return 0;
    }
    for (size_t k = 1; k < len; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    return len;
}

}  // namespace

bool IsValidUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const size_t len = Utf8SequenceAt(text, i);
        if (len == 0) {
            return false;
        }
        i += len;
    }
    return true;
}

std::string JsonQuote(const std::string& text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        const size_t len = Utf8SequenceAt(text, i);
        if (len == 0) {
            // Only one byte is skipped, so a valid sequence right after a bad byte is still found.
            // A cut-off E2 82 at the end gives two replacements.
            out += "\\ufffd";
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (len > 1) {
            out.append(text, i, len);
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
        i += len;
    }
    out += "\"";
    return out;
}

bool SanitizeClientText(std::string* text) {
    std::string out;
    out.reserve(text->size());
    for (size_t i = 0; i < text->size();) {
        const size_t len = Utf8SequenceAt(*text, i);
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>((*text)[i]);
        if (len == 1 && (c == '&' || c == '^' || c < 0x20 || c == 0x7F)) {
            out += ' ';
        } else {
            out.append(*text, i, len);
        }
        i += len;
    }
    // Trimming follows the replacements, so separators and control characters at the ends vanish:
    // "&abc" with a final newline becomes " abc " and then "abc". Trimmed blanks alone also count
    // as a change.
    out = TrimBlanks(out);
    const bool changed = out != *text;
    *text = std::move(out);
    return changed;
}

bool IsDateTime14(const std::string& text) {
    // Must come first: stoi below would throw on a piece that does not start with a number.
    if (text.size() != 14 || DigitsOf(text).size() != 14) {
        return false;
    }
    auto num = [&](size_t pos, size_t len) { return std::stoi(text.substr(pos, len)); };
    const int year = num(0, 4);
    const int month = num(4, 2);
    const int day = num(6, 2);
    const int hour = num(8, 2);
    const int minute = num(10, 2);
    const int second = num(12, 2);
    if (year < 1900 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59) {
        return false;
    }
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month was range-checked above, so the index stays within the table. February has 29 days
    // in 2024 and 2000 but 28 in 1900.
    const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day >= 1 && day <= days;
}

std::string FormatDateTime(const std::string& stamp, bool seconds) {
    // Tests digits only, not the calendar, so month 13 is formatted as it stands. 20240305143000
    // gives "2024-03-05 14:30" without seconds.
    if (stamp.size() != 14 || DigitsOf(stamp).size() != 14) {
        return stamp;
    }
    std::string out = stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) +
                      " " + stamp.substr(8, 2) + ":" + stamp.substr(10, 2);
    if (seconds) {
        out += ":" + stamp.substr(12, 2);
    }
    return out;
}

std::string Join(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            out += separator;
        }
        out += pieces[i];
    }
    return out;
}

}  // namespace kavro::sim
