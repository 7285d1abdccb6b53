/*
 * Turns the text lines of a day into checked events and back, keeping no state between calls. For
 * each line the trailing blanks come off, the verb is split from the rest at the first blank, the
 * escapes are undone, and only then is the argument checked against its verb. The checks and the
 * public lookups read the same constant tables, so a name added to a table is at once accepted in
 * a sequence and listed. A refusal fills in its reason, and the caller's event or list is replaced
 * only when everything has passed.
 */
#include "tests/agent_day/day_events.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <utility>

namespace kavro::agentday {

namespace {

// One row of the name tables below. The tags in them are positive, which leaves -1 free to mean an
// unknown name.
struct CName {
    const char* name;
    int tag;
};

// The controls the agent touches, by the tags of the layouts.
constexpr CName kControls[] = {
    {"login-button", 100},
    {"clear", 1100},
    {"call", 1101},
    {"sms", 1102},
    {"lookup", 1103},
    {"register", 1104},
    {"side-preview", 1105},
    {"side-reservation", 1106},
    {"side-prospect", 1107},
    {"side-recall", 1108},
    {"side-completed", 1109},
    {"logout", 1110},
    {"no-answer", 1113},
    {"quick-next", 1114},
    {"refresh", 1120},
    {"page-prev", 1121},
    {"page-next", 1122},
    {"two-number", 1123},
    {"auto-call", 1124},
    {"result", 1150},
    {"consult", 1151},
    {"resv-date", 1152},
    {"resv-hour", 1153},
    {"resv-minute", 1154},
    {"popup-close", 2101},
    {"title-close", 3101},
    {"preview-header", 3150},
    {"recall-search", 5101},
    {"recall-close", 5102},
    {"completed-search", 6101},
    {"completed-close", 6102},
    {"info-search", 7101},
    {"info-close", 7102},
    {"exit-confirm", 8100},
    {"exit-cancel", 8101},
    {"msg-ok", 9100},
    {"msg-cancel", 9101},
};

// The lists whose rows the agent touches: the tag every row of the list carries.
constexpr CName kLists[] = {
    {"preview-titles", 3100}, {"customers", 4100}, {"info", 7100},
    {"history", 1200},        {"popup", 2100},     {"completed-titles", 6100},
};

// The edit boxes the agent types into.
constexpr CName kFields[] = {
    {"number", 1050},         {"memo", 1055},          {"recall-from", 5050},
    {"recall-to", 5051},      {"recall-number", 5052}, {"info-number", 7050},
    {"completed-from", 6050}, {"completed-to", 6051},
};

// Searches from the top and compares the text exactly, case included. The array's length is taken
// from the reference parameter, so a table can grow without a count to keep in step.
template <size_t N>
int Find(const CName (&table)[N], const std::string& name) {
    for (const CName& entry : table) {
        if (name == entry.name) {
            return entry.tag;
        }
    }
    return -1;
}

// Keeps the order of the table, so moving rows changes what the public name lists return.
template <size_t N>
std::vector<std::string> Names(const CName (&table)[N]) {
    std::vector<std::string> names;
    for (const CName& entry : table) {
        names.emplace_back(entry.name);
    }
    return names;
}

// Splits on white space, so "fault  1013 close" with two blanks gives the same three words as with
// one. Empty text gives no words, so callers must look at the size before w[0]. The words serve
// the checks only; the event keeps its argument as written.
std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// Takes plain digits only: no sign, blank or decimal point. Leading zeros pass, so "007" counts as
// 7. Both bounds are included.
bool IsWhole(const std::string& text, long lo, long hi) {
    // At most nine digits keeps the value below 1,000,000,000, which fits even a 32-bit long, so
    // std::stol cannot throw for its range. It would throw for an empty text too.
    if (text.empty() || text.size() > 9) {
        return false;
    }
    for (char c : text) {
        // The cast is needed because std::isdigit is undefined for negative values, and the bytes
        // of UTF-8 text can be negative as plain char.
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    const long value = std::stol(text);
    return value >= lo && value <= hi;
}

// A whole number of milliseconds, or -1 (the host's "never").
bool IsMillis(const std::string& text) {
    // IsWhole refuses a minus sign, so "-1" needs its own comparison; "-2" stays refused.
    return text == "-1" || IsWhole(text, 0, 600000);
}

bool IsWorkCode(const std::string& text) {
    return text == "*" || IsWhole(text, 1001, 1017);
}

// Always returns false, so a check can set the reason and leave in one return statement. The error
// pointer must not be null.
bool Fail(std::string* error, std::string reason) {
    *error = std::move(reason);
    return false;
}

// Each accepted form returns on its own. What matches none of them, including a known command with
// a wrong or missing word such as "busy maybe", falls through to the message at the end.
bool CheckHost(const std::string& arg, std::string* error) {
    const std::vector<std::string> w = Words(arg);
    if (w.empty()) {
        return Fail(error, "host needs a command");
    }
    const std::string& cmd = w[0];
    if ((cmd == "answer" || cmd == "hangup") && w.size() == 1) {
        return true;
    }
    // Only the count of words is checked here, not whether the second one is a number.
    if (cmd == "incoming" && w.size() == 2) {
        return true;
    }
    if (cmd == "disconnect") {
        return true;  // the rest is the text, possibly empty
    }
    if (cmd == "busy" && w.size() == 2 && (w[1] == "on" || w[1] == "off")) {
        return true;
    }
    if (cmd == "end-report" && w.size() == 2 &&
        (w[1] == "once" || w[1] == "twice" || w[1] == "empty")) {
        return true;
    }
    if ((cmd == "answer-delay" || cmd == "talk-time" || cmd == "ring-timeout") && w.size() == 2 &&
        IsMillis(w[1])) {
        return true;
    }
    return Fail(error, "host command '" + arg +
                           "' is none of incoming NUMBER, answer, hangup, busy on|off, end-report "
                           "once|twice|empty, answer-delay MS, talk-time MS, ring-timeout MS, "
                           "disconnect [TEXT]");
}

bool CheckSim(const std::string& arg, std::string* error) {
    const std::vector<std::string> w = Words(arg);
    if (!w.empty() && w[0] == "clear" && (w.size() == 1 || (w.size() == 2 && IsWorkCode(w[1])))) {
        return true;
    }
    if (w.size() >= 3 && w.size() <= 4 && w[0] == "fault" && IsWorkCode(w[1])) {
        const std::string& mode = w[2];
        // Modes without a value need exactly three words and modes with one need four, so "silent
        // 5" and a lone "delay" are both refused. Testing !bare first also keeps w[3] from being
        // read when it does not exist.
        const bool bare = w.size() == 3;
        if ((mode == "silent" || mode == "close" || mode == "keepopen") && bare) {
            return true;
        }
        // The range alone would let "99" through; the length test demands four digits, as in
        // "0099".
        if (mode == "result" && !bare && IsWhole(w[3], 0, 9999) && w[3].size() == 4) {
            return true;
        }
        if (mode == "delay" && !bare && IsWhole(w[3], 0, 60000)) {
            return true;
        }
    }
    return Fail(error, "sim command '" + arg +
                           "' is none of fault CODE silent|close|keepopen, fault CODE result "
                           "NNNN, fault CODE delay MS, clear [CODE]");
}

// Keeps an event on one line of a sequence. The backslash is doubled as well, or a typed backslash
// followed by n would be read back as a line break.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

bool Unescape(const std::string& text, std::string* out, std::string* error) {
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            *out += text[i];
            continue;
        }
        // The end is tested first, so text[i + 1] is read only where there is a character.
        if (i + 1 == text.size() || (text[i + 1] != 'n' && text[i + 1] != '\\')) {
            return Fail(error, "a backslash starts \\n or \\\\ only");
        }
        *out += text[i + 1] == 'n' ? '\n' : '\\';
        // Steps over the second character of the pair so it is not read again: a doubled backslash
        // followed by n gives a backslash and the letter n, not a line break.
        ++i;
    }
    return true;
}

bool CheckArgument(const CDayEvent& e, std::string* error) {
    const std::vector<std::string> w = Words(e.arg);
    const auto bare = [&] {
        return e.arg.empty() ? true : Fail(error, e.verb + " takes no argument");
    };
    if (e.verb == "start") {
        if (w.size() == 2 && w[0] == "version" && (w[1] == "ok" || w[1] == "slow")) {
            return true;
        }
        return Fail(error, "start takes 'version ok' or 'version slow'");
    }
    if (e.verb == "login" || e.verb == "background" || e.verb == "foreground" ||
        e.verb == "settle" || e.verb == "close") {
        return bare();
    }
    if (e.verb == "tap") {
        // An empty argument gives no words and ends in the same message, with nothing between the
        // quotes.
        return w.size() == 1 && ControlTag(w[0]) >= 0
                   ? true
                   : Fail(error, "tap: unknown control '" + e.arg + "'");
    }
    if (e.verb == "row") {
        if (w.size() == 2 && ListTag(w[0]) >= 0 && IsWhole(w[1], 0, 99)) {
            return true;
        }
        return Fail(error, "row takes a list name and a row number from 0 to 99");
    }
    if (e.verb == "type") {
        // Only the field name is checked, since the text after it is free. Without a blank, find
        // returns npos and substr takes the whole argument, so "memo" alone is accepted as an
        // empty text.
        const std::string field = e.arg.substr(0, e.arg.find(' '));
        return FieldTag(field) >= 0 ? true : Fail(error, "type: unknown field '" + field + "'");
    }
    if (e.verb == "host") {
        return CheckHost(e.arg, error);
    }
    if (e.verb == "sim") {
        return CheckSim(e.arg, error);
    }
    if (e.verb == "wait") {
        return w.size() == 1 && IsWhole(w[0], 1, 5000)
                   ? true
                   : Fail(error, "wait takes milliseconds from 1 to 5000");
    }
    return Fail(error, "unknown verb '" + e.verb + "'");
}

}  // namespace

int ControlTag(const std::string& name) {
    return Find(kControls, name);
}
int ListTag(const std::string& name) {
    return Find(kLists, name);
}
int FieldTag(const std::string& name) {
    return Find(kFields, name);
}
std::vector<std::string> ControlNames() {
    return Names(kControls);
}
std::vector<std::string> ListNames() {
    return Names(kLists);
}
std::vector<std::string> FieldNames() {
    return Names(kFields);
}

std::string FormatEvent(const CDayEvent& event) {
    if (event.arg.empty() && event.verb != "type") {
        return event.verb;
    }
    return event.verb + " " + Escape(event.arg);
}

bool ParseEvent(const std::string& line, CDayEvent* event, std::string* error) {
    std::string text = line;
    // Removes the carriage return of a CRLF file along with the blanks. The escapes are still in
    // place here, so an argument that ends in an escaped line break keeps it.
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) {
        text.pop_back();
    }
    const size_t space = text.find(' ');
    CDayEvent parsed;
    parsed.verb = text.substr(0, space);
    // Only the first blank separates, so further ones belong to the argument.
    if (space != std::string::npos && !Unescape(text.substr(space + 1), &parsed.arg, error)) {
        return false;
    }
    if (parsed.verb.empty()) {
        return Fail(error, "empty event");
    }
    if (!CheckArgument(parsed, error)) {
        return false;
    }
    *event = std::move(parsed);
    return true;
}

std::string FormatSequence(const std::vector<CDayEvent>& events,
                           const std::vector<std::string>& header) {
    std::string text;
    for (const std::string& line : header) {
        text += "# " + line + "\n";
    }
    for (const CDayEvent& e : events) {
        text += FormatEvent(e) + "\n";
    }
    return text;
}

bool ParseSequence(const std::string& text, std::vector<CDayEvent>* events, std::string* error) {
    std::vector<CDayEvent> parsed;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before comments and blank lines are skipped, so the reported number is the
        // line's place in the text.
        ++number;
        const size_t first = line.find_first_not_of(' ');
        // The search above passes over blanks only, so an empty line of a CRLF file still shows
        // its carriage return and needs its own test.
        if (first == std::string::npos || line[first] == '#' || line == "\r") {
            continue;
        }
        CDayEvent event;
        std::string reason;
        if (!ParseEvent(line.substr(first), &event, &reason)) {
            return Fail(error, "line " + std::to_string(number) + ": " + reason);
        }
        // One comparison keeps two rules: while nothing is stored the verb must be start,
        // afterwards it must not be. A first "tap" gives true != false and a second "start" gives
        // false != true, so both are refused.
        if (parsed.empty() != (event.verb == "start")) {
            return Fail(error, "line " + std::to_string(number) + ": " +
                                   (parsed.empty() ? "a sequence begins with start"
                                                   : "start only as the first event"));
        }
        parsed.push_back(std::move(event));
    }
    // Text of nothing but comments and blank lines passes the loop without an error and is caught
    // here.
    if (parsed.empty()) {
        return Fail(error, "no events");
    }
    *events = std::move(parsed);
    return true;
}

}  // namespace kavro::agentday
