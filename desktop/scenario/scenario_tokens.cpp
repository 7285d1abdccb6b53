/*
 * Cuts one script line into words and turns a written duration into milliseconds. No state is kept
 * between calls: results leave through the pointers, and a failure returns false with a message
 * that carries no line number. After a failed split the list still holds the words read so far, so
 * it counts only when the call returned true.
 */
#include "desktop/scenario/scenario_tokens.h"

#include <cmath>
#include <cstdlib>

namespace kavro::desk {

namespace {

// The carriage return counts, so a line from a CRLF file loses it; a line feed does not count and
// would stay in a word.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

}  // namespace

std::string TrimBlanks(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && IsBlank(text[begin])) {
        ++begin;
    }
    while (end > begin && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

bool SplitTokens(const std::string& line, std::vector<CToken>* tokens, std::string* error) {
    tokens->clear();
    size_t i = 0;
    const size_t n = line.size();
    while (i < n) {
        if (IsBlank(line[i])) {
            ++i;
            continue;
        }
        CToken token;
        if (line[i] == '"') {
            // Set even for "", which gives an empty token instead of none, and lets a caller tell
            // "#x" from #x.
            token.bQuoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                const char c = line[i++];
                if (c == '"') {
                    closed = true;
                    break;
                }
                if (c != '\\') {
                    token.strText += c;
                    continue;
                }
                // A backslash as the last character ends the loop with closed still false, so it
                // is reported as an unclosed text.
                if (i >= n) {
                    break;
                }
                const char e = line[i++];
                if (e == '"' || e == '\\') {
                    token.strText += e;
                } else if (e == 'n') {
                    token.strText += '\n';
                } else {
                    *error = std::string("unknown escape \\") + e + " (use \\\", \\\\ or \\n)";
                    return false;
                }
            }
            if (!closed) {
                *error = "a quoted text is not closed";
                return false;
            }
            if (i < n && !IsBlank(line[i])) {
                *error = "a closing quote must be followed by a blank";
                return false;
            }
        } else {
            while (i < n && !IsBlank(line[i])) {
                if (line[i] == '"') {
                    *error = "a quote inside a word (quote the whole argument)";
                    return false;
                }
                token.strText += line[i++];
            }
        }
        tokens->push_back(std::move(token));
    }
    return true;
}

bool ParseDuration(const std::string& text, int maxMs, int* ms, std::string* error) {
    double scale = 0.0;
    std::string number;
    // "ms" has to be tried first: 500ms also ends in s and would leave "500m" as the number.
    if (text.size() > 2 && text.compare(text.size() - 2, 2, "ms") == 0) {
        scale = 1.0;
        number = text.substr(0, text.size() - 2);
    } else if (text.size() > 1 && text.back() == 's') {
        scale = 1000.0;
        number = text.substr(0, text.size() - 1);
    }
    bool digits = !number.empty();
    int dots = 0;
    for (char c : number) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            digits = false;
        }
    }
    // Without a unit the number is empty and digits false, which ends this test before front() and
    // back() touch an empty string.
    if (scale == 0.0 || !digits || dots > 1 || number.front() == '.' || number.back() == '.' ||
        number.size() > 12) {
        *error = "'" + text + "' is not a duration (write it as 500ms or 10s)";
        return false;
    }
    const double value = std::strtod(number.c_str(), nullptr) * scale;
    // Checked as a double, before the conversion to int could overflow; 1.5s gives 1500, and a
    // value equal to maxMs passes.
    if (!std::isfinite(value) || value > static_cast<double>(maxMs)) {
        *error =
            "'" + text + "' is longer than the limit of " + std::to_string(maxMs / 1000) + " s";
        return false;
    }
    *ms = static_cast<int>(std::lround(value));
    return true;
}

}  // namespace kavro::desk
