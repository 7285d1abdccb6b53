// Parser of the simulator's data file. The format is documented in README.md: "[section]"
// headers, "key = value" lines in [server] and [statistics], "|"-separated records elsewhere,
// full-line "#" comments. Every error names the file and the line.
#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "foundation/config_file.h"
#include "tools/kavro-sim/password_hash.h"
#include "tools/kavro-sim/sim_data.h"
#include "tools/kavro-sim/text_util.h"

namespace kavro::sim {

namespace {

// Pairs a statistic's key in the data file with its kind. The table is searched both ways: by name
// in Parser::Statistic and by kind in StatKindName.
struct StatName {
    const char* name;
    StatKind kind;
};

constexpr StatName kStatNames[] = {
    {"calls", StatKind::kCalls},
    {"inbound", StatKind::kInbound},
    {"registered", StatKind::kRegistered},
    {"success", StatKind::kSuccess},
    {"wrong_number", StatKind::kWrongNumber},
    {"no_answer", StatKind::kNoAnswer},
    {"busy", StatKind::kBusy},
    {"other", StatKind::kOther},
    {"completed", StatKind::kCompleted},
    {"reservation", StatKind::kReservation},
    {"recall", StatKind::kRecall},
    {"prospect", StatKind::kProspect},
    {"dropped", StatKind::kDropped},
};

// The section that decides how a data line is parsed; kNone holds until the first header, and data
// found in that state is an error.
enum class Section {
    kNone,
    kServer,
    kAgents,
    kCallResults,
    kConsultCodes,
    kStatistics,
    kCustomers,
    kHistory,
    kInfo
};

const std::map<std::string, Section>& SectionNames() {
    static const std::map<std::string, Section> kNames{
        {"server", Section::kServer},
        {"agents", Section::kAgents},
        {"call_results", Section::kCallResults},
        {"consult_codes", Section::kConsultCodes},
        {"statistics", Section::kStatistics},
        {"customers", Section::kCustomers},
        {"history", Section::kHistory},
        {"info", Section::kInfo},
    };
    return kNames;
}

// Compares explicit ASCII ranges, so the result does not depend on the locale and bytes of
// multi-byte UTF-8 characters are refused.
bool IsIdentChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

bool IsIdent(const std::string& text, size_t maxLen) {
    return !text.empty() && text.size() <= maxLen &&
           std::all_of(text.begin(), text.end(), IsIdentChar);
}

// Callers use maxLen to keep std::stol in range: nine digits give at most 999999999, which fits a
// 32-bit long. A minLen of 1 also rules out empty text, on which std::stol would throw.
bool IsDigits(const std::string& text, size_t minLen, size_t maxLen) {
    return text.size() >= minLen && text.size() <= maxLen && DigitsOf(text) == text;
}

// Collects data and reports the first error with its place.
class Parser {
  public:
    Parser(const std::string& source, SimData* data) : m_source(source), m_data(data) {}

    bool Run(const std::string& text, std::string* error);

  private:
    // A history row held back until Finish, since its customer and codes may be listed further
    // down. The line number is kept so that a late error still points at the row.
    struct PendingHistory {
        int line;
        std::string key;
        HistoryEntry entry;
    };

    // Returns false so that a check can report and leave in one statement, "return Fail(...)".
    bool Fail(const std::string& message) {
        m_error = m_source + ":" + std::to_string(m_line) + ": " + message;
        return false;
    }
    // Moves m_line to an earlier row for the message; used from Finish, when no more lines are
    // read.
    bool FailAt(int line, const std::string& message) {
        m_line = line;
        return Fail(message);
    }

    bool Line(const std::string& raw);
    bool CheckValue(const std::string& value, const char* what);
    bool Record(const std::string& text, size_t minCols, size_t maxCols,
                std::vector<std::string>* cols);
    bool KeyValue(const std::string& text, std::string* key, std::string* value);
    bool Server(const std::string& text);
    bool Agent(const std::string& text);
    bool Code(const std::string& text, bool consult);
    bool Statistic(const std::string& text);
    bool CustomerLine(const std::string& text);
    bool History(const std::string& text);
    bool Info(const std::string& text);
    bool Finish();

    std::string m_source;
    // Not owned; it must stay valid while Run works, and holds partial data after a failure.
    SimData* m_data;
    std::string m_error;
    // Raised before each line is parsed, so the first line is 1.
    int m_line = 0;
    Section m_section = Section::kNone;
    // Keys already met in [server], to refuse a second setting of the same key.
    std::set<std::string> m_serverKeys;
    std::set<std::string> m_identities;  // user ID + service ID + agent name, as requests send it
    std::set<std::string> m_customerKeys;
    std::set<StatKind> m_statKinds;
    std::vector<PendingHistory> m_history;
};

// Checks one value for text that would break a protocol message. "what" names the value at the
// start of the error.
bool Parser::CheckValue(const std::string& value, const char* what) {
    if (!IsValidUtf8(value)) {
        return Fail(std::string(what) + " is not valid UTF-8");
    }
    // The unsigned type matters: with a signed char, UTF-8 bytes from 0x80 up would be negative
    // and fail the test for control characters.
    for (unsigned char c : value) {
        if (c == '&' || c == '^') {
            return Fail(std::string(what) + " contains '" + static_cast<char>(c) +
                        "', which the protocol uses as a separator");
        }
        if (c < 0x20 || c == 0x7F) {
            return Fail(std::string(what) + " contains a control character");
        }
    }
    return true;
}

// Splits a row into trimmed, checked columns. On success the size of cols lies within minCols and
// maxCols, which is what lets callers index the columns without testing again.
bool Parser::Record(const std::string& text, size_t minCols, size_t maxCols,
                    std::vector<std::string>* cols) {
    *cols = Split(text, '|');
    for (std::string& col : *cols) {
        col = TrimBlanks(col, true);
        if (!CheckValue(col, "a value")) {
            return false;
        }
    }
    if (cols->size() < minCols || cols->size() > maxCols) {
        std::string expected = std::to_string(minCols);
        // A fixed width prints one number; a consult code row, with limits 2 and 3, prints
        // "expected 2 to 3".
        if (maxCols != minCols) {
            expected += " to " + std::to_string(maxCols);
        }
        return Fail("expected " + expected + " '|'-separated columns, found " +
                    std::to_string(cols->size()));
    }
    return true;
}

bool Parser::KeyValue(const std::string& text, std::string* key, std::string* value) {
    // Only the first '=' separates, so "a = b=c" gives key "a" and value "b=c". The value may be
    // empty here; callers that need one test for it.
    const size_t eq = text.find('=');
    if (eq == std::string::npos) {
        return Fail("expected 'key = value'");
    }
    *key = TrimBlanks(text.substr(0, eq), true);
    *value = TrimBlanks(text.substr(eq + 1), true);
    if (key->empty()) {
        return Fail("missing key before '='");
    }
    return CheckValue(*value, "the value");
}

// Handles one setting. Settings that do not appear keep the value a fresh SimData has. Numeric
// settings other than result_count are stored as the text written, leading zeros included.
bool Parser::Server(const std::string& text) {
    std::string key;
    std::string value;
    if (!KeyValue(text, &key, &value)) {
        return false;
    }
    if (!m_serverKeys.insert(key).second) {
        return Fail("duplicate server setting '" + key + "'");
    }
    ServerSettings& s = m_data->server;
    if (key == "sftp_address") {
        s.sftpAddress = value;
    } else if (key == "sftp_port") {
        // The digit test must come first, as it keeps std::stol from throwing. Five digits still
        // allow 99999, hence the upper bound.
        if (!IsDigits(value, 1, 5) || std::stol(value) < 1 || std::stol(value) > 65535) {
            return Fail("sftp_port must be a port number 1-65535");
        }
        s.sftpPort = value;
    } else if (key == "sftp_directory") {
        s.sftpDirectory = value;
    } else if (key == "sftp_account") {
        s.sftpAccount = value;
    } else if (key == "use_record") {
        if (value != "0" && value != "1") {
            return Fail("use_record must be 0 or 1");
        }
        s.useRecord = value;
    } else if (key == "no_answer_time") {
        if (!IsDigits(value, 1, 4)) {
            return Fail("no_answer_time must be whole seconds");
        }
        s.noAnswerTime = value;
    } else if (key == "result_count") {
        if (!IsDigits(value, 1, 9)) {
            return Fail("result_count must be a whole number");
        }
        s.resultCount = std::stol(value);
    } else if (key == "new_customer_title") {
        if (value.empty()) {
            return Fail("new_customer_title must not be empty");
        }
        s.newCustomerTitle = value;
    } else {
        return Fail("unknown server setting '" + key + "'");
    }
    return true;
}

bool Parser::Agent(const std::string& text) {
    std::vector<std::string> c;
    if (!Record(text, 4, 4, &c)) {
        return false;
    }
    if (!IsIdent(c[0], 32) || !IsIdent(c[1], 32)) {
        return Fail("user ID and service ID must be 1-32 letters, digits, '_', '-' or '.'");
    }
    if (c[2].empty()) {
        return Fail("agent name must not be empty");
    }
    std::string reason;
    if (!IsValidPasswordHash(c[3], &reason)) {
        return Fail(reason + " (make one with: kavro-sim --hash-password)");
    }
    // The joined text must be unique, not just the three columns: user "ab" with service "c" and
    // user "a" with service "bc" both give "abc" when the agent names are equal, so the second row
    // is refused.
    if (!m_identities.insert(c[0] + c[1] + c[2]).second) {
        return Fail("agent " + c[0] + " " + c[1] + " " + c[2] +
                    " is listed twice or cannot be told apart from an earlier agent (requests "
                    "carry user ID, service ID and agent name joined without a separator)");
    }
    m_data->agents.push_back({c[0], c[1], c[2], c[3]});
    return true;
}

// Serves two sections: call results take exactly two columns, consult codes an optional third.
bool Parser::Code(const std::string& text, bool consult) {
    std::vector<std::string> c;
    if (!Record(text, 2, consult ? 3 : 2, &c)) {
        return false;
    }
    if (!IsDigits(c[0], 1, 4)) {
        return Fail("a code must be 1 to 4 digits");
    }
    if (c[1].empty() || c[1].find('.') != std::string::npos) {
        return Fail("a caption must be non-empty and hold no '.'");
    }
    CodeCaption code{c[0], c[1], false};
    if (c.size() == 3) {
        // An empty third column is accepted and means the same as leaving it out.
        if (c[2] != "prospect" && !c[2].empty()) {
            return Fail("the third column of a consult code may only be 'prospect'");
        }
        code.prospect = c[2] == "prospect";
    }
    auto& list = consult ? m_data->consultCodes : m_data->callResults;
    for (const CodeCaption& other : list) {
        // Codes are compared as text, so "1" and "0001" are two different codes.
        if (other.code == code.code) {
            return Fail("code " + code.code + " is listed twice");
        }
    }
    list.push_back(code);
    return true;
}

// Looks the key up in kStatNames and appends the entry, so the statistics keep the order of the
// file.
bool Parser::Statistic(const std::string& text) {
    std::string key;
    std::string value;
    if (!KeyValue(text, &key, &value)) {
        return false;
    }
    const StatName* found = nullptr;
    for (const StatName& s : kStatNames) {
        if (key == s.name) {
            found = &s;
        }
    }
    if (found == nullptr) {
        return Fail("unknown statistic '" + key + "'");
    }
    if (!IsDigits(value, 1, 9)) {
        return Fail("a statistic's base value must be a whole number");
    }
    // Each name in the table has its own kind, so a repeated kind means a repeated key.
    if (!m_statKinds.insert(found->kind).second) {
        return Fail("statistic '" + key + "' is listed twice");
    }
    m_data->statistics.push_back({found->kind, key, std::stol(value)});
    return true;
}

bool Parser::CustomerLine(const std::string& text) {
    std::vector<std::string> c;
    if (!Record(text, 7, 7, &c)) {
        return false;
    }
    if (!IsIdent(c[0], 32)) {
        return Fail("customer key must be 1-32 letters, digits, '_', '-' or '.'");
    }
    if (c[1].empty()) {
        return Fail("customer title must not be empty");
    }
    // The number is stored as digits only, and the length limits count digits, not dashes: "12-34"
    // passes with four digits and is kept as "1234".
    const std::string phone = DigitsOf(c[2]);
    if (phone.size() < 4 || phone.size() > 20 ||
        c[2].find_first_not_of("0123456789-") != std::string::npos) {
        return Fail("telephone number must be 4-20 digits (dashes allowed)");
    }
    if (!m_customerKeys.insert(c[0]).second) {
        return Fail("customer key " + c[0] + " is listed twice");
    }
    Customer customer;
    customer.key = c[0];
    customer.title = c[1];
    customer.phone = phone;
    for (int i = 0; i < 4; ++i) {
        // Columns 3 to 6 of the row fill fields 0 to 3; the fixed width of seven checked by Record
        // keeps the index in range.
        customer.fields[i] = c[static_cast<size_t>(3 + i)];
    }
    m_data->customers.push_back(std::move(customer));
    return true;
}

// Checks only what the row itself can show and queues it. Whether the customer key and the two
// codes exist is decided in Finish.
bool Parser::History(const std::string& text) {
    std::vector<std::string> c;
    if (!Record(text, 6, 7, &c)) {
        return false;
    }
    if (!IsDateTime14(c[1])) {
        return Fail("call time must be a date-time YYYYMMDDhhmmss");
    }
    if (c[2].empty()) {
        return Fail("agent name must not be empty");
    }
    // The seventh column is optional; a six-column row gets an empty string in its place.
    HistoryEntry entry{c[1], c[2], c[3], c[4], c[5], c.size() == 7 ? c[6] : "", ""};
    if (!entry.reservation.empty() && !IsDateTime14(entry.reservation)) {
        return Fail("reservation must be a date-time YYYYMMDDhhmmss");
    }
    // A reservation may accompany other consult codes too, but 0006 is refused without one.
    if (entry.consultCode == "0006" && entry.reservation.empty()) {
        return Fail("consult code 0006 (call reservation) needs a reservation date-time");
    }
    m_history.push_back({m_line, c[0], std::move(entry)});
    return true;
}

bool Parser::Info(const std::string& text) {
    std::vector<std::string> c;
    if (!Record(text, 13, 13, &c)) {
        return false;
    }
    // One digit anywhere in the column is enough; the row is stored with its columns as written.
    if (DigitsOf(c[1]).empty()) {
        return Fail("column 2 of an information row must be its telephone number");
    }
    m_data->infoRows.push_back(std::move(c));
    return true;
}

bool Parser::Line(const std::string& raw) {
    std::string text = raw;
    // std::getline removes only the '\n', so a file with CRLF line ends leaves a '\r' on each
    // line.
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    text = TrimBlanks(text, true);
    // Tested after trimming, so an indented '#' also starts a comment. A '#' further along the
    // line is part of the data.
    if (text.empty() || text[0] == '#') {
        return true;
    }
    if (text.front() == '[') {
        // Also refuses a lone "[", whose last character is '['. The text therefore has at least
        // two characters below, and size() - 2 cannot wrap around.
        if (text.back() != ']') {
            return Fail("a section header must end with ']'");
        }
        const std::string name = TrimBlanks(text.substr(1, text.size() - 2), true);
        auto it = SectionNames().find(name);
        if (it == SectionNames().end()) {
            return Fail("unknown section [" + name + "]");
        }
        // A section may appear more than once; later rows add to the earlier ones, and the
        // duplicate checks cover the whole file.
        m_section = it->second;
        return true;
    }
    switch (m_section) {
        case Section::kNone:
            return Fail("data before the first [section] header");
        case Section::kServer:
            return Server(text);
        case Section::kAgents:
            return Agent(text);
        case Section::kCallResults:
            return Code(text, false);
        case Section::kConsultCodes:
            return Code(text, true);
        case Section::kStatistics:
            return Statistic(text);
        case Section::kCustomers:
            return CustomerLine(text);
        case Section::kHistory:
            return History(text);
        case Section::kInfo:
            return Info(text);
    }
    return Fail("unexpected line");
}

// Runs once after the last line: requires an agent, sorts the customers by key, attaches each
// queued history row to its customer and puts each history in time order.
bool Parser::Finish() {
    if (m_data->agents.empty()) {
        return FailAt(m_line, "the [agents] section lists no agent");
    }
    auto known = [](const std::vector<CodeCaption>& list, const std::string& code) {
        return std::any_of(list.begin(), list.end(),
                           [&](const CodeCaption& c) { return c.code == code; });
    };
    // Must come before the loop below, whose binary search needs the customers ordered by the same
    // key comparison. Keys are unique by now, so a search finds at most one customer.
    std::sort(m_data->customers.begin(), m_data->customers.end(),
              [](const Customer& a, const Customer& b) { return a.key < b.key; });
    for (PendingHistory& h : m_history) {
        auto it =
            std::lower_bound(m_data->customers.begin(), m_data->customers.end(), h.key,
                             [](const Customer& c, const std::string& key) { return c.key < key; });
        // lower_bound gives the first key not less than the wanted one, which may be another
        // customer's, so equality is tested as well.
        if (it == m_data->customers.end() || it->key != h.key) {
            return FailAt(h.line, "history for unknown customer key " + h.key);
        }
        if (!known(m_data->callResults, h.entry.resultCode)) {
            return FailAt(h.line,
                          "call result " + h.entry.resultCode + " is not listed in [call_results]");
        }
        // The consult code may be empty, unlike the call result, which must be listed.
        if (!h.entry.consultCode.empty() && !known(m_data->consultCodes, h.entry.consultCode)) {
            return FailAt(h.line, "consult code " + h.entry.consultCode +
                                      " is not listed in [consult_codes]");
        }
        it->history.push_back(std::move(h.entry));
    }
    for (Customer& c : m_data->customers) {
        // Times are 14-character date-times, so text order is time order. The sort is stable, so
        // rows with equal times keep their file order and the later one stays behind; LastEntry in
        // customer_view.h relies on the newest entry being at the back.
        std::stable_sort(
            c.history.begin(), c.history.end(),
            [](const HistoryEntry& a, const HistoryEntry& b) { return a.time < b.time; });
    }
    return true;
}

// Returns at the first failure; *error is written only then.
bool Parser::Run(const std::string& text, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        ++m_line;
        if (!Line(raw)) {
            *error = m_error;
            return false;
        }
    }
    if (!Finish()) {
        *error = m_error;
        return false;
    }
    return true;
}

}  // namespace

// Gives the key used in the data file, or "?" for a kind the table does not hold. The pointer
// refers to a string literal, so the caller need not free it.
const char* StatKindName(StatKind kind) {
    for (const StatName& s : kStatNames) {
        if (s.kind == kind) {
            return s.name;
        }
    }
    return "?";
}

bool ParseDataText(const std::string& text, const std::string& source, SimData* data,
                   std::string* error) {
    // Parsing fills a local object that is moved out only on success, so after an error *data
    // still holds what it held before.
    SimData parsed;
    Parser parser(source, &parsed);
    if (!parser.Run(text, error)) {
        return false;
    }
    *data = std::move(parsed);
    return true;
}

// The path doubles as the source name, so messages start with "path:line:". A failed read returns
// before *data is touched.
bool LoadDataFile(const std::string& path, SimData* data, std::string* error) {
    std::string text;
    if (!ReadWholeFile(path, &text, error)) {
        return false;
    }
    return ParseDataText(text, path, data, error);
}

}  // namespace kavro::sim
