/*
 * Turns the text of the two journals into structs with times on one scale: milliseconds of local
 * wall-clock time counted as though it were UTC. CivilMs and ToCivil convert between calendar
 * parts and that scale; stamps, the current time and the formatters go through them, so the values
 * can be subtracted and compared directly. The two parsers work line by line, note an unreadable
 * line in *bad and carry on. Param then finds a request field by its number through the order
 * table.
 */
#include "tests/agent_day/day_journals.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <sstream>

#include <nlohmann/json.hpp>

namespace kavro::agentday {

namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, so a leap day falls at the end of one. For 1970-01-01, y
    // becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Rounds towards minus infinity, so that yoe stays within 0 to 399 for negative years too.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

int64_t CivilMs(int y, int mo, int d, int h, int mi, int s, int ms) {
    return ((DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) * 24 + h) * 60 +
            mi) *
               60000 +
           s * 1000 + ms;
}

struct CCivil {
    int y, mo, d, h, mi, s, ms;
};

CCivil ToCivil(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm t{};
    // gmtime_r, since the local offset is already in ms; localtime_r would add it a second time.
    gmtime_r(&seconds, &t);
    return {t.tm_year + 1900,           t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
            static_cast<int>(ms % 1000)};
}

std::string UnescapeField(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end is kept as it is. Otherwise it and the next character are
        // taken together, so two backslashes followed by t give one backslash and a t, not a tab.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (;;) {
        const size_t tab = line.find('\t', from);
        // Split first, unescape after: in the other order an escaped tab inside a field would act
        // as a separator. A tab at the end of the line yields a last, empty field.
        parts.push_back(
            UnescapeField(line.substr(from, tab == std::string::npos ? tab : tab - from)));
        if (tab == std::string::npos) {
            return parts;
        }
        from = tab + 1;
    }
}

std::vector<std::string> Strings(const nlohmann::json& value) {
    std::vector<std::string> out;
    if (!value.is_array()) {
        return out;
    }
    for (const auto& item : value) {
        // Other JSON values keep their place as text (3 becomes "3"), because Param and
        // ReplyCallId go by position.
        out.push_back(item.is_string() ? item.get<std::string>() : item.dump());
    }
    return out;
}

}  // namespace

int64_t LocalNowMs() {
    const auto now = std::chrono::system_clock::now();
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm t{};
    localtime_r(&seconds, &t);
    return CivilMs(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                   static_cast<int>(ms % 1000));
}

int64_t ParseStampMs(const std::string& text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    char sep = 0;
    int used = 0;
    // %c takes the separator even when it is a space. %n is not counted among the 8 conversions;
    // it gives the length read, so trailing text is refused.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d.%3d%n", &y, &mo, &d, &sep, &h, &mi, &s,
                    &ms, &used) != 8 ||
        static_cast<size_t>(used) != text.size() || (sep != 'T' && sep != ' ') || mo < 1 ||
        mo > 12 || d < 1 || d > 31) {
        return -1;
    }
    return CivilMs(y, mo, d, h, mi, s, ms);
}

std::string FormatClock(int64_t ms) {
    const CCivil c = ToCivil(ms);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", c.h, c.mi, c.s, c.ms);
    return text;
}

std::string FormatIdClock(int64_t ms) {
    const CCivil c = ToCivil(ms);
    char text[24];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d", c.y, c.mo, c.d, c.h, c.mi, c.s,
                  c.ms);
    return text;
}

std::string FormatFileStamp(int64_t ms) {
    const CCivil c = ToCivil(ms);
    char text[20];
    // Milliseconds are cut off, not rounded: 09:00:05.999 still gives 090005.
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", c.y, c.mo, c.d, c.h, c.mi, c.s);
    return text;
}

const std::vector<int>& ParamOrder(const std::string& code) {
    // The wire order of the work codes the checks read (the protocol's request texts).
    static const std::map<std::string, std::vector<int>> kOrder = {
        {"1005", {3, 2, 1}},
        {"1006", {3, 2, 1}},
        {"1007", {3, 2, 1}},
        {"1008", {3, 2, 1, 4, 5, 6, 7, 8, 9, 10}},
        {"1009", {3, 2, 1, 4, 5}},
        {"1010", {3, 2, 1, 4, 5}},
        {"1011", {1}},
        {"1012", {6}},
        {"1013", {16, 15, 6, 19}},
        {"1014", {1, 6, 14, 11, 12, 7, 8, 9, 10, 13, 16, 4}},
        {"1015", {16, 18, 19, 15}},
    };
    static const std::vector<int> kNone;
    const auto found = kOrder.find(code);
    return found == kOrder.end() ? kNone : found->second;
}

std::string CSimRequest::Param(int n) const {
    constexpr size_t kHeader = 3;
    const std::vector<int>& order = ParamOrder(code);
    for (size_t i = 0; i < order.size(); ++i) {
        if (order[i] == n) {
            // For "1013" and n = 15 the order {16, 15, 6, 19} gives i = 1, so request[4]. A
            // request that is cut short or unreadable yields an empty string instead of a read
            // past its end.
            return kHeader + i < request.size() ? request[kHeader + i] : std::string();
        }
    }
    return {};
}

std::string CSimRequest::ReplyCallId() const {
    return code == "1013" && Accepted() && reply.size() > 2 ? reply[2] : std::string();
}

std::vector<CSimRequest> ParseSimJournal(const std::string& text, std::vector<std::string>* bad) {
    std::vector<CSimRequest> requests;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.empty()) {
            continue;
        }
        const nlohmann::json entry = nlohmann::json::parse(line, nullptr, false);
        CSimRequest r;
        if (entry.is_discarded() || !entry.is_object() || !entry.contains("time") ||
            !entry["time"].is_string() || !entry.contains("code") || !entry["code"].is_string() ||
            (r.ms = ParseStampMs(entry["time"].get<std::string>())) < 0) {
            bad->push_back("simulator journal line " + std::to_string(number) + ": " + line);
            continue;
        }
        r.code = entry["code"].get<std::string>();
        if (entry.contains("request")) {
            r.request = Strings(entry["request"]);
        }
        if (entry.contains("reply") && entry["reply"].is_array()) {
            r.replied = true;
            r.reply = Strings(entry["reply"]);
            // The code comes from the reply's first piece, not from the entry's own result key. An
            // empty reply array still counts as replied, but cannot be Accepted.
            r.result = r.reply.empty() ? std::string() : r.reply[0];
        }
        if (entry.contains("fault") && entry["fault"].is_string()) {
            r.fault = entry["fault"].get<std::string>();
        }
        requests.push_back(std::move(r));
    }
    return requests;
}

std::vector<CHostLine> ParseHostJournal(const std::string& text, std::vector<std::string>* bad) {
    std::vector<CHostLine> lines;
    std::istringstream in(text);
    int number = 0;
    for (std::string raw; std::getline(in, raw);) {
        ++number;
        if (raw.empty()) {
            continue;
        }
        std::vector<std::string> parts = SplitTabs(raw);
        CHostLine line;
        // A time and a kind are the least a line needs; its fields may be missing, in which case
        // Field returns empty strings.
        if (parts.size() < 2 || (line.ms = ParseStampMs(parts[0])) < 0) {
            bad->push_back("host journal line " + std::to_string(number) + ": " + raw);
            continue;
        }
        line.kind = parts[1];
        line.fields.assign(parts.begin() + 2, parts.end());
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace kavro::agentday
