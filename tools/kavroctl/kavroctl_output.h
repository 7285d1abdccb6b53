// What kavroctl prints: one item a line, tab-separated, every value escaped so that a value
// can neither start a line of its own nor reach the terminal as a control sequence.
//
// Escaping (README.md, section "kavroctl"): a backslash is written "\\", a line feed "\n", a
// carriage return "\r", a tab "\t"; every other control character (0x00-0x1F, 0x7F, and the
// C1 controls U+0080-U+009F such as the 8-bit CSI) and every byte that is not part of valid
// UTF-8 is written "\xHH", one per byte. Everything else (Korean text included) is as it is.
#pragma once

#include <iosfwd>
#include <string>

class CBasicInfo;

namespace kavro::ctl {

// value escaped as above.
std::string EscapeField(const std::string& value);

// "result CODE", then "message TEXT" when the code has an agent's message (its line breaks
// read as blanks).
void PrintResult(std::ostream& out, const std::string& result);

// "field N VALUE" for every reply field; maskField (when >= 0) is shown as "********" unless
// it is empty.
void PrintFields(std::ostream& out, const CBasicInfo& info, int maskField);

// The text a failed exchange with address:port is reported with on stderr: the transport's
// error with the address, the system's text for its error number, and a wrong key named as
// such.
std::string DescribeFailure(const std::string& error, const std::string& address, int port);

}  // namespace kavro::ctl
