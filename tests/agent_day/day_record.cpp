/*
 * Rebuilds the phone's side of a day from the host's journal lines and reads a customer table from
 * sectioned text. ReadPhoneDay walks the lines once in the order given, opening a call at each
 * dial or incoming line and attaching later lines to it; ConsoleKnowsThePhone judges the result.
 * The CPhoneCall getters pick fixed positions out of the call's text, which outbound calls get
 * with the dial line and inbound ones from a later inbound-file line, so they return empty strings
 * until it is there.
 */
#include "tests/agent_day/day_record.h"

#include <cctype>
#include <sstream>

namespace kavro::agentday {

std::string Digits(const std::string& text) {
    std::string digits;
    for (char c : text) {
        // The cast matters: isdigit is undefined for negative values, which the bytes of Korean
        // text can be as plain char.
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits += c;
        }
    }
    return digits;
}

std::vector<std::string> RecordItems(const std::string& text) {
    std::vector<std::string> items;
    size_t from = 0;
    for (;;) {
        // Empty items keep their place: "a____b" gives "a", "" and "b". Of three underscores the
        // first two separate, so "a___b" gives "a" and "_b".
        const size_t at = text.find("__", from);
        items.push_back(text.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos) {
            return items;
        }
        from = at + 2;
    }
}

namespace {

std::string Item(const std::string& text, size_t i) {
    const std::vector<std::string> items = RecordItems(text);
    return i < items.size() ? items[i] : std::string();
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

std::vector<std::string> Columns(const std::string& line) {
    std::vector<std::string> columns;
    std::istringstream in(line);
    for (std::string column; std::getline(in, column, '|');) {
        columns.push_back(Trim(column));
    }
    return columns;
}

}  // namespace

std::string CPhoneCall::CallId() const {
    return Item(text, 5);
}

std::string CPhoneCall::ConsoleCaller() const {
    return outbound ? std::string() : Item(text, 7);
}

std::string CPhoneCall::Key() const {
    return outbound ? Item(text, 10) : std::string();
}

std::string CPhoneCall::PlainNumber() const {
    const std::string digits = Digits(number);
    // Takes off the 281 prefix: "*28101011110001" gives 01011110001. Without the star the number
    // must be longer than 11 characters, so an 11-digit number that merely begins with 281 stays
    // whole.
    if (number.rfind("*281", 0) == 0 || (number.size() > 11 && digits.rfind("281", 0) == 0)) {
        return digits.substr(3);
    }
    return digits;
}

CPhoneDay ReadPhoneDay(const std::vector<CHostLine>& lines) {
    CPhoneDay day;
    // Follows the phone-state lines; what counts for a call is the value at the moment it starts
    // or ends.
    bool registered = false;
    // The call still on the phone, and the ended call whose end reports may follow.
    long current = -1;
    long reported = -1;
    long lastEnded = -1;  // the call that ended last, until the next one begins
    auto begin = [&](const CHostLine& line, bool outbound) {
        CPhoneCall call;
        call.index = day.calls.size();
        call.outbound = outbound;
        call.number = line.Field(0);
        call.text = outbound ? line.Field(1) : std::string();
        call.startMs = line.ms;
        // Calls are referred to by index, since push_back may move the vector's elements.
        day.calls.push_back(std::move(call));
        // End reports after this point no longer belong to an earlier call.
        reported = -1;
        lastEnded = -1;
        return static_cast<long>(day.calls.size() - 1);
    };
    for (const CHostLine& line : lines) {
        if (line.kind == "phone-state") {
            registered = line.Field(0) == "on";
        } else if (line.kind == "call") {
            current = begin(line, true);
        } else if (line.kind == "call-rejected") {
            // current is left alone, so a call already on the phone goes on and gets the later
            // answered, drop and call-end lines.
            const long index = begin(line, true);
            day.calls[index].rejected = true;
            day.calls[index].endMs = line.ms;
            day.calls[index].endReason = "rejected";
            reported = registered ? index : -1;
        } else if (line.kind == "incoming") {
            current = begin(line, false);
            day.calls[current].heardStart = registered;
        } else if (current >= 0 && line.kind == "answered") {
            day.calls[current].answeredMs = line.ms;
        } else if (line.kind == "inbound-file") {
            // The console hands the text over once it hears of the answer; a far end that hung up
            // at once may have ended the call before: the text is still that call's.
            const long to = current >= 0 ? current : lastEnded;
            // A running inbound call takes the newest text; an ended one takes it only while it
            // has none.
            if (to >= 0 && !day.calls[to].outbound &&
                (to == current || day.calls[to].text.empty())) {
                day.calls[to].text = line.Field(0);
            }
        } else if (current >= 0 && line.kind == "drop" && day.calls[current].consoleDropMs < 0) {
            // The first drop counts; repeats fail the test above.
            day.calls[current].consoleDropMs = line.ms;
        } else if (current >= 0 && line.kind == "call-end") {
            CPhoneCall& call = day.calls[current];
            call.endMs = line.ms;
            call.endReason = line.Field(0);
            // A missed incoming call is not reported to the console.
            reported = registered && (call.outbound || call.Answered()) ? current : -1;
            lastEnded = current;
            current = -1;
        } else if (line.kind == "end-report") {
            // Several reports may gather on one call until the next call begins; when no call is
            // due a report, the line is a stray.
            if (reported >= 0) {
                day.calls[reported].reports.push_back({line.ms, line.Field(0)});
            } else {
                day.strays.push_back({line.ms, line.Field(0)});
            }
        }
    }
    return day;
}

bool ConsoleKnowsThePhone(const CPhoneDay& day) {
    if (day.calls.empty()) {
        return true;
    }
    // The phone's state is that of its last call that it did not reject (a dial refused while
    // another call rang leaves that call on the phone).
    const CPhoneCall* last = nullptr;
    for (const CPhoneCall& c : day.calls) {
        if (!c.rejected) {
            last = &c;
        }
    }
    if (last == nullptr) {
        return true;
    }
    // A running call must have been heard at its start, an ended one reported at least once. A
    // missed incoming call as the last one thus gives false, since ReadPhoneDay attaches no report
    // to it.
    return last->endMs < 0 ? last->heardStart : !last->reports.empty();
}

const char* ActName(EAgentAct act) {
    switch (act) {
        case EAgentAct::kDial:
            return "dial";
        case EAgentAct::kHangUp:
            return "hang-up";
        case EAgentAct::kRegister:
            return "register";
        case EAgentAct::kQuickResult:
            return "quick result";
        case EAgentAct::kLogout:
            return "logout";
        case EAgentAct::kMemo:
            return "memo";
        case EAgentAct::kRecallSearch:
            return "recall search";
        case EAgentAct::kQuiet:
            return "quiet";
        case EAgentAct::kPickCustomer:
            return "customer row";
        case EAgentAct::kPickInformation:
            return "information row";
    }
    return "?";
}

std::map<std::string, CCustomer> ReadCustomers(const std::string& dataText) {
    std::map<std::string, CCustomer> customers;
    std::istringstream in(dataText);
    std::string section;
    for (std::string line; std::getline(in, line);) {
        const std::string text = Trim(line);
        if (text.empty() || text[0] == '#') {
            continue;
        }
        if (text.front() == '[') {
            section = text;
            continue;
        }
        const std::vector<std::string> c = Columns(text);
        // [customers]: key | title | phone | f1..f4; [info]: key | phone | f1..f4 | ...
        const size_t phone = section == "[customers]" ? 2 : section == "[info]" ? 1 : 0;
        // 0 marks a section that is not read, as the key stands in that column. The phone and the
        // four fields after it need phone + 5 columns: 7 in [customers], 6 in [info].
        if (phone == 0 || c.size() < phone + 5) {
            continue;
        }
        CCustomer customer;
        customer.key = c[0];
        customer.phone = Digits(c[phone]);
        for (size_t i = 0; i < 4; ++i) {
            customer.fields[i] = c[phone + 1 + i];
        }
        // A key met again replaces the whole earlier entry, whichever section it came from.
        customers[customer.key] = customer;
    }
    return customers;
}

}  // namespace kavro::agentday
