// Local calendar time with milliseconds, rendered in the console's fixed text forms.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

class CMyTime {
  public:
    CMyTime();  // the current local time

    void GetCurrentTime();

    // "YYYYMMDD"; any other length returns 0 and changes nothing. Digits are not validated.
    int SetDateSeqYMD(const std::string& text);
    // "HHMM" or "HHMMSS"; the seconds change only when the text is longer than 4 characters.
    int SetTimeSeqHMS(const std::string& text);

    // Date forms share one text area, time forms another: a returned text stays valid until
    // the next call of the same group on this value.
    const char* GetDateSeqYMD();                       // "%04d%02d%02d"
    const char* GetDateFmtYMD(const char* separator);  // "%04d%s%02d%s%02d"
    const char* GetTimeSeqHMS();                       // "%02d%02d%02d"
    const char* GetTimeFmtHMS();                       // "%02d:%02d:%02d"
    const char* GetTimeFmtHMSH();                      // "%02d:%02d:%02d:%03d"

    // Whole seconds from this value to other (positive when other is later). Both values are
    // normalised by the local-time conversion.
    int32_t GetIntervalSecond(CMyTime& other);
    int32_t GetIntervalMinute(CMyTime& other);
    int32_t GetIntervalHour(CMyTime& other);
    int32_t GetIntervalDay(CMyTime& other);

    void AddSecond(int32_t n);
    void AddHour(int32_t n);
    void AddDay(int32_t n);

    // Field access for the callers that build their own forms.
    const struct tm& Tm() const { return m_tm; }
    int32_t MilliSecond() const { return m_nMilliSecond; }
    void SetMilliSecond(int32_t ms) { m_nMilliSecond = ms; }
    void SetTm(const struct tm& tm) { m_tm = tm; }

  private:
    time_t ToCalendarSeconds();
    void FromCalendarSeconds(time_t t);

    struct tm m_tm {};
    int32_t m_nMilliSecond = 0;
    std::string m_strDate;
    std::string m_strTime;
};

// mktime for the whole program: the C library's mktime reads the time-zone setting again on
// every call (with TZ unset it frees and copies its name each time) under a lock of its own that
// ThreadSanitizer cannot see, so two threads converting local times at once read as a race on
// that name. Every local-time conversion goes through this one lock, which makes their order
// visible; next to mktime itself it costs nothing. Any thread.
time_t LocalCalendarSeconds(struct tm* fields);
