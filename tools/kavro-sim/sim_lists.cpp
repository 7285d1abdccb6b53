// The list queries of the simulated server: titles, customer lists with paging, history and
// the information query.
#include <algorithm>

#include "tools/kavro-sim/customer_view.h"
#include "tools/kavro-sim/sim_state.h"
#include "tools/kavro-sim/text_util.h"
#include "tools/kavro-sim/work_codes.h"

namespace kavro::sim {

namespace {

// An absent parameter reads as empty, which the optional filters below take as "no limit".
std::string Param(const std::map<int, std::string>& p, int n) {
    auto it = p.find(n);
    return it == p.end() ? std::string() : it->second;
}

// The leading digits of stamp (YYYYMMDDhhmmss) compared with the search texts "from" and "to"
// (digits, typically YYYYMMDD); an empty bound does not limit.
bool InDateRange(const std::string& stamp, const std::string& from, const std::string& to) {
    // Bounds may have any length up to 14 digits, and the stamp is cut to the length of the bound
    // before comparing. Digit strings of equal length sort as text in time order, so no date
    // parsing is needed.
    const std::string f = DigitsOf(from).substr(0, 14);
    const std::string t = DigitsOf(to).substr(0, 14);
    if (!f.empty() && stamp.substr(0, f.size()) < f) {
        return false;
    }
    // The upper bound includes its whole period: an eight-digit day also takes a stamp of 23:59:59
    // on that day, since the first eight digits are equal.
    if (!t.empty() && stamp.substr(0, t.size()) > t) {
        return false;
    }
    return true;
}

// An empty search text matches everything, so filters that were not filled in can be combined with
// the others without special cases.
bool Contains(const std::string& text, const std::string& part) {
    return part.empty() || text.find(part) != std::string::npos;
}

std::string Row(const std::vector<std::string>& columns) {
    return Join(columns, "^");
}

// These six columns start every customer row of the preview, state and information queries, which
// append their own columns behind them. Changing the order here changes all of those replies.
std::vector<std::string> BaseColumns(const Customer& c) {
    return {c.key, c.phone, c.fields[0], c.fields[1], c.fields[2], c.fields[3]};
}

}  // namespace

// Builds the reply as code, message and one field per row, as many rows as fit into
// kMaxReplyPlain. An empty list becomes code "9907", so callers need no check of their own.
Reply SimState::ListReply(std::vector<std::string> rows) const {
    if (rows.empty()) {
        return CodeReply("9907", "no rows");
    }
    Reply reply{{"0000", ResultMessage("0000")}, {}};
    // The size counts the separators too: code "0000" and an 8-byte message take 4 + 1 + 8 = 13
    // bytes, and a 50-byte row brings that to 64.
    size_t size = reply.fields[0].size() + 1 + reply.fields[1].size();
    size_t fit = 0;
    for (const std::string& row : rows) {
        if (size + 1 + row.size() > kMaxReplyPlain) {
            // Stopping at the first row that does not fit, even if a later one would, keeps the
            // rows sent an unbroken start of the page.
            break;
        }
        size += 1 + row.size();
        ++fit;
    }
    if (fit == 0) {
        fit = 1;  // one oversized row is still sent; the console refuses it, not the server
    }
    reply.note = std::to_string(fit) + (fit == 1 ? " row" : " rows");
    if (fit < rows.size()) {
        reply.note +=
            " (" + std::to_string(rows.size() - fit) + " more cut to fit the console's reply area)";
    }
    rows.resize(fit);
    for (std::string& row : rows) {
        reply.fields.push_back(std::move(row));
    }
    return reply;
}

// Cuts one page out of the candidates relative to key, which need not be among them. The
// candidates must be ascending by key; callers get that by walking m_data.customers in order. The
// result points into m_data.customers and holds only until that vector changes. An unknown
// direction sets *bad, so that callers can tell it from an empty page.
std::vector<const Customer*> SimState::Page(const std::vector<const Customer*>& candidates,
                                            const std::string& key, const std::string& direction,
                                            bool* bad) const {
    *bad = false;
    auto byKey = [](const Customer* c, const std::string& k) { return c->key < k; };
    auto keyBefore = [](const std::string& k, const Customer* c) { return k < c->key; };
    if (direction.empty() || direction == "1") {
        // The search lands behind the key itself, so the last row of the previous page is not
        // repeated: with keys A1, A2, A3 and key A1 the page starts at A2. Without a key it starts
        // at the first candidate.
        auto from = key.empty()
                        ? candidates.begin()
                        : std::upper_bound(candidates.begin(), candidates.end(), key, keyBefore);
        const size_t left = static_cast<size_t>(candidates.end() - from);
        return {from, from + static_cast<long>(std::min(left, kPageRows))};
    }
    if (direction == "0") {
        // There is nothing to go back from without a key, so the first page is given.
        if (key.empty()) {
            return Page(candidates, key, "1", bad);
        }
        // The page ends just before the key and stays in ascending order. With 25 candidates
        // before the key and a page of 10, positions 15 to 24 are returned; with fewer than a page
        // before it, the page starts at the first candidate.
        auto to = std::lower_bound(candidates.begin(), candidates.end(), key, byKey);
        const size_t before = static_cast<size_t>(to - candidates.begin());
        return {to - static_cast<long>(std::min(before, kPageRows)), to};
    }
    // The key plays no part here; the caller's filter decides which candidate comes first.
    if (direction == "one") {
        if (candidates.empty()) {
            return {};
        }
        return {candidates.front()};
    }
    *bad = true;
    return {};
}

Reply SimState::ConsultCodes() const {
    std::vector<std::string> items;
    for (const CodeCaption& c : m_data.consultCodes) {
        items.push_back(c.code + "." + c.caption);
    }
    if (items.empty()) {
        return CodeReply("9907", "no consult codes");
    }
    return Reply{{"0000", ResultMessage("0000"), Join(items, "^")},
                 std::to_string(items.size()) + " consult codes"};
}

// Lists each title once with the number of its customers that have no history yet: three customers
// of title A, one of them called, give "A.2".
Reply SimState::PreviewTitles() const {
    std::vector<std::string> titles;
    std::map<std::string, int> open;
    for (const Customer& c : m_data.customers) {
        // The vector keeps titles in the order of their first customer; walking the map instead
        // would sort them by name.
        if (std::find(titles.begin(), titles.end(), c.title) == titles.end()) {
            titles.push_back(c.title);
        }
        // Adding zero still creates the entry, so a title whose customers have all been called is
        // listed with 0.
        open[c.title] += c.history.empty() ? 1 : 0;
    }
    if (titles.empty()) {
        return CodeReply("9907", "no preview titles");
    }
    std::vector<std::string> items;
    for (const std::string& t : titles) {
        items.push_back(t + "." + std::to_string(open[t]));
    }
    return Reply{{"0000", ResultMessage("0000"), Join(items, "^")},
                 std::to_string(items.size()) + " titles"};
}

// The title must match exactly. With direction "one" the customers already called are filtered out
// before paging, so the first candidate is the next one to call; once CallResult has added a
// history entry for it, the next request moves on to another customer.
Reply SimState::PreviewList(const Params& p) const {
    const std::string title = Param(p, 2);
    const std::string direction = Param(p, 3);
    std::vector<const Customer*> candidates;
    for (const Customer& c : m_data.customers) {
        // "one" asks for the next customer of the title not called yet.
        if (c.title == title && (direction != "one" || c.history.empty())) {
            candidates.push_back(&c);
        }
    }
    bool bad = false;
    const std::vector<const Customer*> page = Page(candidates, Param(p, 1), direction, &bad);
    if (bad) {
        return CodeReply("9901", "unknown paging direction '" + direction + "'");
    }
    std::vector<std::string> rows;
    for (const Customer* c : page) {
        rows.push_back(Row(BaseColumns(*c)));
    }
    return ListReply(std::move(rows));
}

// Serves four lists that differ in filter and columns: code selects the filter in the first loop
// and the extra columns in the second. A code not named here selects nobody and, with a valid
// direction, ends in the "9907" reply.
Reply SimState::StateList(const std::string& code, const Params& p) const {
    std::vector<const Customer*> candidates;
    for (const Customer& c : m_data.customers) {
        // This can be null for a customer without history. The conditions below use it only after
        // HasLastConsult or IsCompleted has accepted the customer, so those tests must stay in
        // front.
        const HistoryEntry* last = LastEntry(c);
        bool take = false;
        if (code == "1006") {
            take = HasLastConsult(c, "0006");
        } else if (code == "1007") {
            take = IsProspect(c, m_data.consultCodes);
        } else if (code == "1008") {
            // All filters must hold together. The phone search ignores punctuation in the request,
            // and parameters 7 to 10 each search the customer field of the same position.
            take = HasLastConsult(c, "0001") && InDateRange(last->time, Param(p, 4), Param(p, 5)) &&
                   Contains(c.phone, DigitsOf(Param(p, 6))) && Contains(c.fields[0], Param(p, 7)) &&
                   Contains(c.fields[1], Param(p, 8)) && Contains(c.fields[2], Param(p, 9)) &&
                   Contains(c.fields[3], Param(p, 10));
        } else if (code == "1010") {
            const std::string title = Param(p, 2);
            take = IsCompleted(c) && (title.empty() || c.title == title) &&
                   InDateRange(last->time, Param(p, 4), Param(p, 5));
        }
        if (take) {
            candidates.push_back(&c);
        }
    }
    bool bad = false;
    const std::string direction = Param(p, 3);
    const std::vector<const Customer*> page = Page(candidates, Param(p, 1), direction, &bad);
    if (bad) {
        return CodeReply("9901", "unknown paging direction '" + direction + "'");
    }
    std::vector<std::string> rows;
    for (const Customer* c : page) {
        // No null test here: this depends on each filter above taking only customers that have a
        // last call.
        const HistoryEntry& last = *LastEntry(*c);
        std::vector<std::string> cols = BaseColumns(*c);
        // Rows of "1010" have ten columns, six base ones and four about the last call; the other
        // lists have eight.
        if (code == "1010") {
            cols.push_back(FormatDateTime(last.time, false));
            cols.push_back(last.agentName);
            cols.push_back(CodeText(m_data.callResults, last.resultCode));
            cols.push_back(CodeText(m_data.consultCodes, last.consultCode));
        } else {
            // For "1006" the date that matters is when the call is booked, for the others when the
            // last call was made.
            cols.push_back(FormatDateTime(code == "1006" ? last.reservation : last.time, false));
            cols.push_back(c->title);
        }
        rows.push_back(Row(cols));
    }
    return ListReply(std::move(rows));
}

// Applies the same completed and date tests as list "1010", so the number behind a title is the
// number of customers that list has for it before paging.
Reply SimState::CompletedTitles(const Params& p) const {
    std::vector<std::string> titles;
    std::map<std::string, int> counts;
    for (const Customer& c : m_data.customers) {
        // IsCompleted has to come first, because LastEntry is dereferenced right after it.
        if (!IsCompleted(c) || !InDateRange(LastEntry(c)->time, Param(p, 4), Param(p, 5))) {
            continue;
        }
        // The old count is zero only at the first customer of a title, so each title is added
        // once, in customer order.
        if (counts[c.title]++ == 0) {
            titles.push_back(c.title);
        }
    }
    if (titles.empty()) {
        return CodeReply("9907", "no completed calls in the range");
    }
    std::vector<std::string> items;
    for (const std::string& t : titles) {
        items.push_back(t + "." + std::to_string(counts[t]));
    }
    return Reply{{"0000", ResultMessage("0000"), Join(items, "^")},
                 std::to_string(items.size()) + " titles"};
}

// An unknown key and a customer without calls both give "9907" and differ only in the note.
Reply SimState::CallHistory(const Params& p) const {
    const Customer* c = FindCustomer(Param(p, 1));
    if (c == nullptr) {
        return CodeReply("9907", "unknown customer key");
    }
    std::vector<std::string> rows;
    // The history is stored oldest first, so walking it backwards gives the newest calls, at most
    // one page of them. There is no paging: older calls are not returned.
    for (auto it = c->history.rbegin(); it != c->history.rend() && rows.size() < kPageRows; ++it) {
        rows.push_back(Row({FormatDateTime(it->time, true), it->agentName,
                            CodeText(m_data.callResults, it->resultCode),
                            CodeText(m_data.consultCodes, it->consultCode), it->memo}));
    }
    return ListReply(std::move(rows));
}

// Collects every customer with exactly this number, then the extra rows of the data file. Several
// customers may share a number, so the search does not stop at the first match.
Reply SimState::InformationQuery(const Params& p) const {
    const std::string number = DigitsOf(Param(p, 6));
    if (number.empty()) {
        return CodeReply("9901", "no telephone number to look up");
    }
    std::vector<std::string> rows;
    for (const Customer& c : m_data.customers) {
        if (c.phone != number) {
            continue;
        }
        std::vector<std::string> cols = BaseColumns(c);
        // A customer never called has no last entry; its columns are sent empty and its call count
        // as 0, so that the row keeps its 13 columns like those in infoRows.
        const HistoryEntry* last = LastEntry(c);
        cols.push_back(c.title);
        cols.push_back(last ? FormatDateTime(last->time, false) : "");
        cols.push_back(last ? CodeText(m_data.callResults, last->resultCode) : "");
        cols.push_back(last ? CodeText(m_data.consultCodes, last->consultCode) : "");
        cols.push_back(std::to_string(c.history.size()));
        cols.push_back(last ? last->agentName : "");
        cols.push_back(last ? last->memo : "");
        rows.push_back(Row(cols));
    }
    for (const std::vector<std::string>& info : m_data.infoRows) {
        // The second column is the phone number, as in BaseColumns. It is reduced to digits here
        // because the data file may write it with punctuation.
        if (DigitsOf(info[1]) == number) {
            rows.push_back(Row(info));
        }
    }
    return ListReply(std::move(rows));
}

}  // namespace kavro::sim
