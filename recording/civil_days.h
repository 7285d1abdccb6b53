// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil), without the
// time zone: the distance in calendar days between two dates, and the base of reading local
// fields as if they were UTC.
#pragma once

#include <cstdint>

#include "foundation/my_time.h"

namespace kavro::recording {

// month 1 to 12, day as given (not checked against the month).
constexpr int64_t DaysFromCivil(int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

static_assert(DaysFromCivil(1970, 1, 1) == 0 && DaysFromCivil(2000, 3, 1) == 11017);

// Whole calendar days from the date of from to the date of to (their times of day do not
// count; a day of 23 or 25 hours is a day). Dates out of range (a month 13, a day 40) are first
// normalised the way CMyTime's intervals normalise them.
int CalendarDaysBetween(const CMyTime& from, const CMyTime& to);

}  // namespace kavro::recording
