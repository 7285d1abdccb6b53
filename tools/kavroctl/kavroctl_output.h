// What kavroctl prints: one item a line, tab-separated, every value escaped so that a value
// can neither start a line of its own nor reach the terminal as a control sequence.
//
// Escaping (README.md, section "kavroctl"): a backslash is written "\\", a line feed "\n", a
// carriage return "\r", a tab "\t"; every other control character (0x00-0x1F, 0x7F, and the
// C1 controls U+0080-U+009F such as the 8-bit CSI) and every byte that is not part of valid
// UTF-8 is written "\xHH", one per byte. Everything else (Korean text included) is as it is.
#pragma once

#include <initializer_list>
#include <iosfwd>
#include <string>

class CBasicInfo;

namespace kavro::ctl {

// value escaped as above.
std::string EscapeField(const std::string& value);

// "result CODE", then "message TEXT" when the code has an agent's message (its line breaks
// read as blanks).
void PrintResult(std::ostream& out, const std::string& result);

// "field N VALUE" for every reply field; the fields of masked are shown as "********" unless
// they are empty.
void PrintFields(std::ostream& out, const CBasicInfo& info, std::initializer_list<size_t> masked);

// The secret that a line shows, for the fields that hold it.
inline constexpr const char kMask[] = "********";

}  // namespace kavro::ctl
