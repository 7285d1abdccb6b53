#include "foundation/my_time.h"

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

int DecimalOf(const std::string& text, size_t pos, size_t len) {
    return std::atoi(text.substr(pos, len).c_str());
}

// Formats into a stack buffer first. snprintf returns the full length even when it cuts the text,
// so a result of 128 characters or more is formatted again at its exact size.
std::string Printf(const char* format, auto... args) {
    char buffer[128];
    const int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) {
        return {};
    }
    if (static_cast<size_t>(n) < sizeof buffer) {
        return std::string(buffer, static_cast<size_t>(n));
    }
    // The extra byte takes snprintf's terminating zero, which the resize below drops again.
    std::string big(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), format, args...);
    big.resize(static_cast<size_t>(n));
    return big;
}

}  // namespace

CMyTime::CMyTime() {
    GetCurrentTime();
}

void CMyTime::GetCurrentTime() {
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    time_t now = tv.tv_sec;
    ::localtime_r(&now, &m_tm);
    m_nMilliSecond = static_cast<int32_t>(tv.tv_usec / 1000);
}

int CMyTime::SetDateSeqYMD(const std::string& text) {
    if (text.size() != 8) {
        return 0;
    }
    // struct tm counts years from 1900 and months from 0, so "20240305" is stored as 124, 2 and 5.
    m_tm.tm_year = DecimalOf(text, 0, 4) - 1900;
    m_tm.tm_mon = DecimalOf(text, 4, 2) - 1;
    m_tm.tm_mday = DecimalOf(text, 6, 2);
    return 1;
}

int CMyTime::SetTimeSeqHMS(const std::string& text) {
    if (text.size() < 4) {
        return 0;
    }
    m_tm.tm_hour = DecimalOf(text, 0, 2);
    m_tm.tm_min = DecimalOf(text, 2, 2);
    if (text.size() > 4) {
        m_tm.tm_sec = DecimalOf(text, 4, 2);
    }
    return 1;
}

const char* CMyTime::GetDateSeqYMD() {
    m_strDate = Printf("%04d%02d%02d", m_tm.tm_year + 1900, m_tm.tm_mon + 1, m_tm.tm_mday);
    return m_strDate.c_str();
}

const char* CMyTime::GetDateFmtYMD(const char* separator) {
    const char* sep = separator ? separator : "";
    m_strDate =
        Printf("%04d%s%02d%s%02d", m_tm.tm_year + 1900, sep, m_tm.tm_mon + 1, sep, m_tm.tm_mday);
    return m_strDate.c_str();
}

const char* CMyTime::GetTimeSeqHMS() {
    m_strTime = Printf("%02d%02d%02d", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec);
    return m_strTime.c_str();
}

const char* CMyTime::GetTimeFmtHMS() {
    m_strTime = Printf("%02d:%02d:%02d", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec);
    return m_strTime.c_str();
}

const char* CMyTime::GetTimeFmtHMSH() {
    m_strTime =
        Printf("%02d:%02d:%02d:%03d", m_tm.tm_hour, m_tm.tm_min, m_tm.tm_sec, m_nMilliSecond);
    return m_strTime.c_str();
}

time_t CMyTime::ToCalendarSeconds() {
    // Let the C library decide daylight saving for the (possibly edited) fields, so that a
    // value set from a date text is not shifted by the flag of the moment it was created.
    m_tm.tm_isdst = -1;
    return LocalCalendarSeconds(&m_tm);
}

time_t LocalCalendarSeconds(struct tm* fields) {
    static std::mutex* lock = new std::mutex;  // never destroyed: detached threads convert too
    std::lock_guard<std::mutex> guard(*lock);
    return ::mktime(fields);
}

void CMyTime::FromCalendarSeconds(time_t t) {
    ::localtime_r(&t, &m_tm);
}

int32_t CMyTime::GetIntervalSecond(CMyTime& other) {
    const time_t mine = ToCalendarSeconds();
    const time_t theirs = other.ToCalendarSeconds();
    return static_cast<int32_t>(theirs - mine);
}

int32_t CMyTime::GetIntervalMinute(CMyTime& other) {
    // Division drops the fraction toward zero: 119 seconds give 1 minute and -59 give 0.
    return GetIntervalSecond(other) / 60;
}
int32_t CMyTime::GetIntervalHour(CMyTime& other) {
    return GetIntervalSecond(other) / 3600;
}
int32_t CMyTime::GetIntervalDay(CMyTime& other) {
    // Counts full 86400-second spans, not date changes: 23:00 to 01:00 the next day gives 0.
    return GetIntervalSecond(other) / 86400;
}

void CMyTime::AddSecond(int32_t n) {
    FromCalendarSeconds(ToCalendarSeconds() + static_cast<time_t>(n));
}

void CMyTime::AddHour(int32_t n) {
    // The cast comes before the multiplication so that the product is computed in time_t, not in
    // 32 bits.
    FromCalendarSeconds(ToCalendarSeconds() + static_cast<time_t>(n) * 3600);
}

void CMyTime::AddDay(int32_t n) {
    FromCalendarSeconds(ToCalendarSeconds() + static_cast<time_t>(n) * 86400);
}
