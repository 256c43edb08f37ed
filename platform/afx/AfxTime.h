// platform/afx/AfxTime.h — CTime and CTimeSpan, with a clock tests can replace.
//
// A CTime is a signed 64-bit count of seconds since 1970-01-01 00:00:00 UTC:
// the same number as the 32-bit original for every time that could hold it,
// and valid past 2038. Local calendar fields come from the C library's
// conversion to local time, so the TZ variable rules. Thread-safe: a CTime is
// a plain value, and the clock hook is an atomic pointer.
#ifndef ZOUNDATA_PLATFORM_AFX_AFXTIME_H_
#define ZOUNDATA_PLATFORM_AFX_AFXTIME_H_

#include <time.h>

#include "WinTypes.h"

// <windows.h> makes GetCurrentTime a macro for GetTickCount: CTime's own
// member is meant here.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

class ZOPLATFORM_API CTimeSpan {
 public:
  CTimeSpan() : m_timeSpan(0) {}
  CTimeSpan(__time64_t nSeconds) : m_timeSpan(nSeconds) {}
  CTimeSpan(long lDays, int nHours, int nMins, int nSecs)
      : m_timeSpan(((static_cast<__time64_t>(lDays) * 24 + nHours) * 60 + nMins) * 60 + nSecs) {}
  __time64_t GetTotalSeconds() const { return m_timeSpan; }

 private:
  __time64_t m_timeSpan;  // seconds
};

class ZOPLATFORM_API CTime {
 public:
  CTime() : m_time(0) {}
  CTime(__time64_t time) : m_time(time) {}
  // The instant of the given local time. nMonth is 1-12; nDST -1 lets the
  // platform decide whether daylight saving applies, 0 or 1 force it.
  // A time the C library cannot represent gives the time -1.
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);

  // The platform clock's time (tests replace the clock: TestSeams.h).
  static CTime GetCurrentTime();

  __time64_t GetTime() const { return m_time; }

  // Local calendar fields (tm_mon 0-11, tm_year years since 1900). Fills
  // *ptm and returns ptm; with NULL, fills a per-thread buffer. Returns NULL
  // when the time cannot be converted.
  struct tm* GetLocalTm(struct tm* ptm = NULL) const;
  int GetYear() const;    // full year
  int GetMonth() const;   // 1-12
  int GetDay() const;     // 1-31
  int GetHour() const;    // 0-23
  int GetMinute() const;  // 0-59
  int GetSecond() const;  // 0-59

  CTimeSpan operator-(CTime time) const { return CTimeSpan(m_time - time.m_time); }
  CTime operator-(CTimeSpan span) const { return CTime(m_time - span.GetTotalSeconds()); }
  CTime operator+(CTimeSpan span) const { return CTime(m_time + span.GetTotalSeconds()); }
  const CTime& operator+=(CTimeSpan span) {
    m_time += span.GetTotalSeconds();
    return *this;
  }
  const CTime& operator-=(CTimeSpan span) {
    m_time -= span.GetTotalSeconds();
    return *this;
  }

  bool operator==(CTime time) const { return m_time == time.m_time; }
  bool operator!=(CTime time) const { return m_time != time.m_time; }
  bool operator<(CTime time) const { return m_time < time.m_time; }
  bool operator>(CTime time) const { return m_time > time.m_time; }
  bool operator<=(CTime time) const { return m_time <= time.m_time; }
  bool operator>=(CTime time) const { return m_time >= time.m_time; }

 private:
  __time64_t m_time;  // seconds since 1970-01-01 00:00:00 UTC
};

#endif  // ZOUNDATA_PLATFORM_AFX_AFXTIME_H_
