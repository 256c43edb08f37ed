// platform/afx/AfxTime.cpp — CTime over the C library's local-time conversions,
// and the clock, which tests may replace (SeamState.h).
#include <time.h>

#include <atomic>

#include "AfxTime.h"
#include "SeamState.h"
#include "SysCalls.h"

std::atomic<ZOCLOCKPROC> g_zoClock(NULL);

namespace {

thread_local struct tm g_tmLocal;  // GetLocalTm's buffer when given NULL

}  // namespace

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST) {
  struct tm atm = {};
  atm.tm_year = nYear - 1900;
  atm.tm_mon = nMonth - 1;
  atm.tm_mday = nDay;
  atm.tm_hour = nHour;
  atm.tm_min = nMin;
  atm.tm_sec = nSec;
  atm.tm_isdst = nDST;
  time_t t = mktime(&atm);
  m_time = static_cast<__time64_t>(t);
}

CTime CTime::GetCurrentTime() {
  ZOCLOCKPROC pfnClock = g_zoClock.load(std::memory_order_acquire);
  if (pfnClock != NULL) return CTime(pfnClock());
  return CTime(static_cast<__time64_t>(time(NULL)));
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const {
  if (ptm == NULL) ptm = &g_tmLocal;
  return zoSysLocalTime(m_time, ptm);
}

// Each field is 0 when the time cannot be converted.
int CTime::GetYear() const {
  struct tm atm;
  return GetLocalTm(&atm) ? atm.tm_year + 1900 : 0;
}

int CTime::GetMonth() const {
  struct tm atm;
  return GetLocalTm(&atm) ? atm.tm_mon + 1 : 0;
}

int CTime::GetDay() const {
  struct tm atm;
  return GetLocalTm(&atm) ? atm.tm_mday : 0;
}

int CTime::GetHour() const {
  struct tm atm;
  return GetLocalTm(&atm) ? atm.tm_hour : 0;
}

int CTime::GetMinute() const {
  struct tm atm;
  return GetLocalTm(&atm) ? atm.tm_min : 0;
}

int CTime::GetSecond() const {
  struct tm atm;
  return GetLocalTm(&atm) ? atm.tm_sec : 0;
}
