// The request forms of the KAVRO protocol as the server sees them.
//
// Plain text of a login:  0000 & user & service & agent & phone & password & marker &
// Plain text of a logout: 0000 & user & service & agent & (empty) & token & (empty) & seconds &
// Plain text of a work request: 0000 & user+service+agent & token & then the parameters of its
// work code, each followed by "&" ("1012" sends its one parameter without the final "&").
#pragma once

#include <map>
#include <string>
#include <vector>

namespace kavro::sim {

struct WorkCodeInfo {
    std::string code;
    const char* name;         // for log lines
    int ampersands;           // "&" in a complete plain text
    bool endsWithAmpersand;   // false only for "1012"
    int freeTextPiece;        // piece that may itself hold "&" (password, memo); -1 none
    std::vector<int> params;  // parameter numbers after the common part (work requests)
};

// The form of a work code "1001" ... "1017", or nullptr.
const WorkCodeInfo* FindWorkCode(const std::string& code);

// True when plain (padding blanks included) holds a whole request of this form.
bool IsCompletePlain(const WorkCodeInfo& info, const std::string& plain);

// Splits a complete plain text into its pieces (blanks trimmed). Surplus "&" are taken to
// belong to the free-text piece (a password or memo that contains "&"). Returns false when
// the text has fewer pieces than the form needs.
bool SplitPieces(const WorkCodeInfo& info, const std::string& plain,
                 std::vector<std::string>* pieces);

// Parameters of a work request by number (P1 ... P19), taken from its pieces.
std::map<int, std::string> ParamsOf(const WorkCodeInfo& info,
                                    const std::vector<std::string>& pieces);

// The Korean message the server sends with a result code (empty for an unknown code).
std::string ResultMessage(const std::string& result);

}  // namespace kavro::sim
