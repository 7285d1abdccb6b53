#include "recording/record_match.h"

#include <algorithm>

#include "foundation/decimal.h"
#include "recording/civil_days.h"

namespace kavro::recording {

namespace {

using kavro::foundation::ParseDecimal;

// False for an empty text, so callers need no separate test for missing digits.
bool AllDigits(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// One "date_time" part of a record file name applied to time.
void ApplyStamp(const std::string& part, CMyTime& time) {
    const size_t sep = part.find('_');
    const std::string date = part.substr(0, sep);
    const std::string hms = sep == std::string::npos ? std::string() : part.substr(sep + 1);
    if (date.size() == 8 && AllDigits(date)) {
        time.SetDateSeqYMD(date);
    }
    // Digits after the sixth are ignored: "0930" is applied as it is, "09301577" as "093015".
    if (hms.size() >= 4) {
        const std::string used = hms.substr(0, 6);
        if (AllDigits(used)) {
            time.SetTimeSeqHMS(used);
        }
    }
}

}  // namespace

bool RecordFileTimes(const std::string& path, const CMyTime& now, CRecordTimes* times) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return false;
    }
    std::string name = path.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    // Without "__" the whole name is read as the start, and the end receives an empty part and so
    // stays at now.
    const size_t sep = name.find("__");
    times->start = now;
    times->end = now;
    ApplyStamp(name.substr(0, sep), times->start);
    ApplyStamp(sep == std::string::npos ? std::string() : name.substr(sep + 2), times->end);
    return true;
}

int64_t RecordStamp(const CMyTime& time) {
    // The digits of "%04d%02d%02d%02d%02d%02d" from the third on, computed: a field out of its
    // range (a damaged name) gives the text form's digits too as long as each fits its width.
    const struct tm& t = time.Tm();
    const auto fits = [](int value, int limit) { return value >= 0 && value < limit; };
    if (!fits(t.tm_year + 1900, 10000) || !fits(t.tm_mon + 1, 100) || !fits(t.tm_mday, 100) ||
        !fits(t.tm_hour, 100) || !fits(t.tm_min, 100) || !fits(t.tm_sec, 100)) {
        CMyTime copy = time;
        const std::string digits = std::string(copy.GetDateSeqYMD()) + copy.GetTimeSeqHMS();
        return ParseDecimal(digits.substr(2, 12), 0, 999999999999).value_or(0);
    }
    return static_cast<int64_t>((t.tm_year + 1900) % 100) * 10000000000LL +
           static_cast<int64_t>(t.tm_mon + 1) * 100000000LL +
           static_cast<int64_t>(t.tm_mday) * 1000000LL + t.tm_hour * 10000LL + t.tm_min * 100LL +
           t.tm_sec;
}

time_t CalendarSeconds(const CMyTime& time) {
    struct tm fields = time.Tm();
    fields.tm_isdst = -1;  // as CMyTime decides daylight saving for edited fields
    return LocalCalendarSeconds(&fields);
}

namespace {

// The fields of a local time read as if they were UTC; false when one is out of its range
// (then only mktime's normalisation says what they mean).
bool FieldsAsUtc(const struct tm& t, int64_t* seconds) {
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.tm_mon < 0 || t.tm_mon > 11 || t.tm_mday < 1 || t.tm_mday > kDays[t.tm_mon] ||
        t.tm_hour < 0 || t.tm_hour > 23 || t.tm_min < 0 || t.tm_min > 59 || t.tm_sec < 0 ||
        t.tm_sec > 59) {
        return false;
    }
    const int64_t days = DaysFromCivil(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    *seconds = days * 86400 + t.tm_hour * 3600 + t.tm_min * 60 + t.tm_sec;
    return true;
}

}  // namespace

CLocalSeconds::CLocalSeconds(const CMyTime& now, time_t nowSeconds) {
    int64_t utc = 0;
    if (FieldsAsUtc(now.Tm(), &utc)) {
        m_nOffset = utc - static_cast<int64_t>(nowSeconds);
    }
}

time_t CLocalSeconds::Of(const CMyTime& time) const {
    const struct tm& fields = time.Tm();
    int64_t utc = 0;
    if (FieldsAsUtc(fields, &utc)) {
        const auto guess = static_cast<time_t>(utc - m_nOffset);
        struct tm back {};
        if (::localtime_r(&guess, &back) != nullptr && back.tm_year == fields.tm_year &&
            back.tm_mon == fields.tm_mon && back.tm_mday == fields.tm_mday &&
            back.tm_hour == fields.tm_hour && back.tm_min == fields.tm_min &&
            back.tm_sec == fields.tm_sec) {
            return guess;
        }
    }
    return CalendarSeconds(time);
}

bool RecordingStamp(const std::string& path, int64_t* stamp) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (slash == std::string::npos || dot == std::string::npos || dot < slash || dot < 13) {
        return false;
    }
    // Read in place (a pass reads every recording's stamp): the 13 characters before the dot
    // but the 7th, as 12 digits.
    int64_t value = 0;
    for (size_t i = dot - 13; i < dot; ++i) {
        if (i == dot - 7) {
            continue;
        }
        const char c = path[i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    *stamp = value;
    return true;
}

CRecordingIndex::CRecordingIndex(const std::vector<std::string>& recordings, int64_t from,
                                 int64_t to)
    : m_dropped(recordings.size(), false) {
    for (size_t i = 0; i < recordings.size(); ++i) {
        int64_t stamp = 0;
        if (RecordingStamp(recordings[i], &stamp) && stamp >= from && stamp <= to) {
            m_sorted.emplace_back(stamp, i);
        }
    }
    std::sort(m_sorted.begin(), m_sorted.end());
}

size_t CRecordingIndex::FindFirst(int64_t low, int64_t high) const {
    if (low > high) {
        return kNone;
    }
    // Position 0 makes this the smallest pair with stamp low, so recordings stamped exactly low
    // are included.
    auto it = std::lower_bound(m_sorted.begin(), m_sorted.end(), std::make_pair(low, size_t{0}));
    size_t best = kNone;
    // The whole range is scanned because the order wanted is the list's, not the stamps': with
    // position 5 at the earlier stamp and position 2 at the later, 2 is returned. kNone is the
    // largest size_t, so the first candidate always replaces it.
    for (; it != m_sorted.end() && it->first <= high; ++it) {
        if (!m_dropped[it->second] && it->second < best) {
            best = it->second;
        }
    }
    return best;
}

void CRecordingIndex::Drop(size_t index) {
    if (index < m_dropped.size()) {
        m_dropped[index] = true;
    }
}

const char* CallLogStatus(int result) {
    if (result < 0) {
        return "connected_fail";
    }
    return result > 3 ? "connected_ok" : "connected_no";
}

// A look-up of -1 with 5 seconds on the console's clock is connected; a look-up of 2 with 60
// seconds is not.
bool IsConnectedCall(int callLogResult, int callSeconds) {
    return callLogResult >= 4 || (callLogResult <= 0 && callSeconds >= 4);
}

std::string RemoteBaseName(const kavro::calls::RecordLine& line) {
    const std::string& customer = line.Item(kavro::calls::kItemCustomer);
    if (customer.empty() || customer.back() != '#') {
        return line.Text();
    }
    std::string base;
    for (size_t i = 0; i < line.Size(); ++i) {
        if (i > 0) {
            base += kavro::calls::kRecordItemSeparator;
        }
        if (i == kavro::calls::kItemCustomer) {
            // "1234*#" becomes "771234". A customer that is just "#" has no two characters to cut
            // and becomes "77".
            base += "77" + customer.substr(0, customer.size() >= 2 ? customer.size() - 2 : 0);
        } else {
            base += line.Item(i);
        }
    }
    return base;
}

std::string RefusedRecordLine(const kavro::calls::RecordLine& line) {
    if (!line.Usable()) {
        return "fewer than 8 items";
    }
    if (!kavro::calls::IsPathSafeRecordText(line.Text())) {
        return "a path in the record line";
    }
    return {};
}

}  // namespace kavro::recording
