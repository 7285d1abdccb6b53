#include "recording/civil_days.h"

namespace kavro::recording {

namespace {

bool PlainDate(const struct tm& t) {
    return t.tm_mon >= 0 && t.tm_mon <= 11 && t.tm_mday >= 1 && t.tm_mday <= 31;
}

}  // namespace

int CalendarDaysBetween(const CMyTime& from, const CMyTime& to) {
    CMyTime a = from;
    CMyTime b = to;
    if (!PlainDate(a.Tm()) || !PlainDate(b.Tm())) {
        // Normalised through the local-time conversion (a day past the end of its month needs
        // none: the count runs on into the next month).
        a.AddSecond(0);
        b.AddSecond(0);
    }
    const struct tm& x = a.Tm();
    const struct tm& y = b.Tm();
    return static_cast<int>(DaysFromCivil(y.tm_year + 1900, y.tm_mon + 1, y.tm_mday) -
                            DaysFromCivil(x.tm_year + 1900, x.tm_mon + 1, x.tm_mday));
}

}  // namespace kavro::recording
