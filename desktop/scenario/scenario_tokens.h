// The words of one scenario line: blank-separated, double-quoted where they hold blanks.
#pragma once

#include <string>
#include <vector>

namespace kavro::desk {

struct CToken {
    std::string strText;
    bool bQuoted = false;
};

// Splits line into tokens. Inside quotes \" is a quote, \\ a backslash and \n a line break;
// any other backslash, a quote that is not closed, or a quote glued to other characters is an
// error.
bool SplitTokens(const std::string& line, std::vector<CToken>* tokens, std::string* error);

// "250ms", "10s", "1.5s": the duration in milliseconds; false for anything else or a value
// above maxMs.
bool ParseDuration(const std::string& text, int maxMs, int* ms, std::string* error);

// Blanks (space, tab, carriage return) removed at both ends.
std::string TrimBlanks(const std::string& text);

}  // namespace kavro::desk
