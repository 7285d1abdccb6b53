// Stateless text operations used by every reply parser and screen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CMyFormat {
  public:
    CMyFormat() = default;
    ~CMyFormat() = default;

    // Splits text at every occurrence of separator (which may be several characters long).
    // n separators always give n + 1 pieces; empty pieces are kept. With trim, leading and
    // trailing blanks (code 32 only) are removed from each piece, except that a piece made only
    // of blanks is left as it is. An empty separator gives the whole text as one piece.
    static bool Explode(std::vector<std::string>& list, const std::string& separator,
                        const std::string& text, bool trim);

    // Remove leading / trailing blanks (code 32) in place; return the same text.
    static std::string& TrimLeft(std::string& text);
    static std::string& TrimRight(std::string& text);

    // Thousands grouping; a leading '+' or '-' is kept in front. Characters are not checked.
    static std::string FormatComma(const std::string& text);
    static std::string FormatComma(int n);

    // The decimal digits of text in order, at most kMaxDigits of them.
    static constexpr size_t kMaxDigits = 80;
    static std::string AbstractDigit(const std::string& text);

    // Groups a telephone number with '-': 8 digits 4-4, 9 digits 2-3-4, 10 digits 2-4-4 for
    // Seoul numbers (02) and 3-3-4 otherwise, 11 digits 3-4-4, 7 digits 3-4. Any other length
    // (including 5 and 6) gives the digits unchanged.
    static std::string FormatTelNum(const std::string& number);

    // Form-style percent encoding: alphanumerics copied, blank to '+', every other byte as
    // '%' and two lowercase hexadecimal digits.
    static std::string URLEncode(const std::string& text);
};

// The characters '0'-'9' of text, in order.
std::string GetOnlyNumber(const std::string& text);

// Number of UTF-8 characters (bytes that are not continuation bytes 0x80-0xBF).
size_t utf8_length(const std::string& text);

// Byte position at which character number count (from 0) starts; the whole length when the
// text has count characters or fewer.
size_t utf8_limitlength(const std::string& text, size_t count);
