// Small text helpers of the simulator.
#pragma once

#include <string>
#include <vector>

namespace kavro::sim {

// Splits at every occurrence of the one-character separator; n separators give n + 1 pieces.
std::vector<std::string> Split(const std::string& text, char separator);

// Removes leading and trailing blanks (code 32) and, with tabs, tab characters too.
std::string TrimBlanks(const std::string& text, bool tabs = false);

// The characters '0'-'9' of text, in order.
std::string DigitsOf(const std::string& text);

// True when text is well-formed UTF-8.
bool IsValidUtf8(const std::string& text);

// Text as a JSON string literal (quotes included). Invalid UTF-8 bytes become U+FFFD.
std::string JsonQuote(const std::string& text);

// A value received from a client made safe to store and send back in a reply: the reply
// separators "&" and "^" and control characters become blanks, invalid UTF-8 bytes become
// "?", and the result is trimmed. Returns true when something had to change.
bool SanitizeClientText(std::string* text);

// True when text is 14 digits forming a valid calendar date-time YYYYMMDDhhmmss.
bool IsDateTime14(const std::string& text);

// "YYYY-MM-DD hh:mm:ss" (seconds true) or "YYYY-MM-DD hh:mm" from YYYYMMDDhhmmss; the input
// unchanged when it is not 14 digits.
std::string FormatDateTime(const std::string& stamp, bool seconds);

// Joins the pieces with the separator.
std::string Join(const std::vector<std::string>& pieces, const std::string& separator);

}  // namespace kavro::sim
