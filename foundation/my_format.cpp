/*
 * Splits, trims, groups and encodes text byte by byte, without using the locale. Explode cuts a
 * text into pieces and trims them through TrimPiece; FormatTelNum first reduces its input to
 * digits with AbstractDigit. The two UTF-8 functions count characters by their first bytes and do
 * not check that the text is well formed.
 */
#include "foundation/my_format.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsOnlyBlanks(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c == ' '; });
}

void TrimPiece(std::string& piece) {
    // TrimLeft would empty a piece made of blanks, so such a piece has to leave here to stay as it
    // is.
    if (piece.empty() || IsOnlyBlanks(piece)) {
        return;
    }
    CMyFormat::TrimLeft(piece);
    CMyFormat::TrimRight(piece);
}

}  // namespace

bool CMyFormat::Explode(std::vector<std::string>& list, const std::string& separator,
                        const std::string& text, bool trim) {
    // The list is emptied before text is read, so neither text nor separator may refer to one of
    // its elements.
    list.clear();
    if (separator.empty()) {
        list.push_back(text);
        if (trim) {
            TrimPiece(list.back());
        }
        return true;
    }
    size_t start = 0;
    while (true) {
        const size_t pos = text.find(separator, start);
        if (pos == std::string::npos) {
            break;
        }
        std::string piece = text.substr(start, pos - start);
        if (trim) {
            TrimPiece(piece);
        }
        list.push_back(std::move(piece));
        // Matches do not overlap, and a separator at the very end leaves an empty last piece:
        // "a||b|" split at "|" gives "a", "", "b" and "".
        start = pos + separator.size();
    }
    std::string last = text.substr(start);
    if (trim) {
        TrimPiece(last);
    }
    list.push_back(std::move(last));
    return true;
}

std::string& CMyFormat::TrimLeft(std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        text.clear();
    } else {
        text.erase(0, first);
    }
    return text;
}

std::string& CMyFormat::TrimRight(std::string& text) {
    const size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) {
        text.clear();
    } else {
        text.erase(last + 1);
    }
    return text;
}

std::string CMyFormat::FormatComma(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    std::string sign;
    std::string digits = text;
    if (digits[0] == '-' || digits[0] == '+') {
        sign = digits.substr(0, 1);
        digits.erase(0, 1);
    }
    std::string grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    size_t count = 0;
    // Works from the last digit, so groups of three count from the right, and reverses at the end.
    // "-1234567" sets the sign aside, builds "765,432,1" and returns "-1,234,567". The i != 0 test
    // prevents a leading comma for lengths such as 6.
    for (size_t i = digits.size(); i-- > 0;) {
        grouped.push_back(digits[i]);
        ++count;
        if (count % 3 == 0 && i != 0) {
            grouped.push_back(',');
        }
    }
    std::reverse(grouped.begin(), grouped.end());
    return sign + grouped;
}

std::string CMyFormat::FormatComma(int n) {
    return FormatComma(std::to_string(n));
}

std::string CMyFormat::AbstractDigit(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            if (digits.size() == kMaxDigits) {
                break;
            }
            digits.push_back(c);
        }
    }
    return digits;
}

std::string CMyFormat::FormatTelNum(const std::string& number) {
    std::string d = AbstractDigit(number);
    const size_t len = d.size();
    // b is a position in the text after the first '-' has gone in, hence one more than the digit
    // count before it. "0212345678" with split(2, 7) becomes "02-12345678" and then
    // "02-1234-5678". A b of 0 means a single '-'.
    auto split = [&](size_t a, size_t b) {
        d.insert(a, 1, '-');
        if (b != 0) {
            d.insert(b, 1, '-');
        }
    };
    switch (len) {
        case 7:
            split(3, 0);
            break;
        case 8:
            split(4, 0);
            break;
        case 9:
            split(2, 6);
            break;
        case 10:
            if (d.compare(0, 2, "02") == 0) {
                split(2, 7);
            } else {
                split(3, 7);
            }
            break;
        case 11:
            split(3, 8);
            break;
        default:
            break;
    }
    return d;
}

std::string CMyFormat::URLEncode(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() * 3);
    // The bytes are taken as unsigned because a negative char would give a negative index into
    // kHex. The bytes C3 A9 become "%c3%a9".
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

// Unlike AbstractDigit, this has no limit on the number of digits.
std::string GetOnlyNumber(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        }
    }
    return digits;
}

size_t utf8_length(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

// The result can be used to cut a text without splitting a character: for "aéb" and count 2 it is
// 3, the byte where "b" starts, since "é" takes two bytes. A count of 0 gives 0.
size_t utf8_limitlength(const std::string& text, size_t count) {
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {
            if (chars == count) {
                return i;
            }
            ++chars;
        }
    }
    return text.size();
}
