// tests/platform/AfxTime_test.cpp — CTime: local fields under explicit time
// zones, daylight saving, the local-time constructor, times past 2038, the
// clock hook.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <string>
#include <thread>

#include "Portable.h"
#include "AfxTime.h"
#include "TestSeams.h"

namespace {

// POSIX rules, so no time-zone database is needed: Central European time
// with its summer time, and Japan, which has none.
const char kCet[] = "CET-1CEST,M3.5.0,M10.5.0/3";
// In a POSIX rule the sign counts westward, so "-9" puts local time nine hours ahead of UTC: time
// 0 reads 09:00 here.
const char kJst[] = "JST-9";
const char kUtc[] = "UTC0";

// TZ and the clock hook belong to the whole process, so the fixture puts both back after each
// test; a test may end with any zone or hook set.
class CTimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* pszTz = getenv("TZ");
    m_bHadTz = (pszTz != NULL);
    // Copied, because the text getenv points to may change once a test sets TZ.
    if (m_bHadTz) m_strOldTz = pszTz;
  }
  void TearDown() override {
    zotest::SetEnv("TZ", m_bHadTz ? m_strOldTz.c_str() : nullptr);
    tzset();
    zoSetClock(NULL);
  }
  static void UseZone(const char* pszTz) {
    // Set first, then tzset, which reads TZ into the run-time's zone data; conversions need not
    // look at TZ again by themselves.
    zotest::SetEnv("TZ", pszTz);
    tzset();
  }
  // "YYYY-MM-DD hh:mm:ss" of t's local fields.
  static std::string Local(CTime t) {
    char sz[64];
    snprintf(sz, sizeof(sz), "%04d-%02d-%02d %02d:%02d:%02d", t.GetYear(), t.GetMonth(), t.GetDay(), t.GetHour(),
             t.GetMinute(), t.GetSecond());
    return sz;
  }

  bool m_bHadTz = false;   // TZ was set before the test
  std::string m_strOldTz;  // its value
};

TEST_F(CTimeTest, LocalFieldsFollowTheZone) {
  ZO_POSIX_ONLY("POSIX TZ rules (the Windows run-time knows US daylight rules only, and no time before 1970)");
#ifndef _WIN32
  struct Case {
    const char* pszTz;
    __time64_t nTime;
    const char* pszLocal;
  };
  // The change rows sit one second apart around 01:00 UTC: 1711846799 is 00:59:59 UTC, read at +1
  // as 01:59:59, and the next second is read at +2 as 03:00:00. In autumn the offset drops from +2
  // to +1, so 02:59:59 is followed by 02:00:00.
  const Case cases[] = {
      {kUtc, 0, "1970-01-01 00:00:00"},
      {kJst, 0, "1970-01-01 09:00:00"},
      {kCet, 0, "1970-01-01 01:00:00"},
      {kUtc, 1718454896, "2024-06-15 12:34:56"},
      {kJst, 1718454896, "2024-06-15 21:34:56"},
      {kCet, 1718454896, "2024-06-15 14:34:56"},  // summer time
      {kCet, 915148861, "1999-01-01 01:01:01"},
      {kJst, 915148861, "1999-01-01 09:01:01"},
      // Across the spring change (02:00 CET becomes 03:00 CEST) ...
      {kCet, 1711846800 - 1, "2024-03-31 01:59:59"},
      {kCet, 1711846800, "2024-03-31 03:00:00"},
      // ... and the autumn one (03:00 CEST becomes 02:00 CET).
      {kCet, 1729990800 - 1, "2024-10-27 02:59:59"},
      {kCet, 1729990800, "2024-10-27 02:00:00"},
      // Past 2038.
      {kUtc, 2223374400, "2040-06-15 12:00:00"},
      {kJst, 4102444800, "2100-01-01 09:00:00"},
      {kUtc, -86400, "1969-12-31 00:00:00"},
  };
  for (const Case& c : cases) {
    UseZone(c.pszTz);
    EXPECT_EQ(c.pszLocal, Local(CTime(c.nTime))) << c.pszTz << " " << c.nTime;
  }
#endif
}

TEST_F(CTimeTest, GetLocalTmFillsTheCallersOrAPerThreadBuffer) {
  UseZone(kCet);
  CTime t(1718454896);
  struct tm atm;
  ASSERT_EQ(&atm, t.GetLocalTm(&atm));
  // struct tm counts years from 1900 and months from 0: 124 is 2024, 5 is June.
  EXPECT_EQ(124, atm.tm_year);
  EXPECT_EQ(5, atm.tm_mon);
  EXPECT_EQ(15, atm.tm_mday);
  EXPECT_EQ(1, atm.tm_isdst);
  struct tm* ptmMain = t.GetLocalTm();
  ASSERT_NE(nullptr, ptmMain);
  EXPECT_EQ(14, ptmMain->tm_hour);
  struct tm* ptmOther = nullptr;
  // Time 0 is 01:00 in this zone, so a buffer shared by the threads would turn the 14 below into
  // 1. ptmOther is only compared, not read through, as its thread has ended.
  std::thread([&] { ptmOther = CTime(0).GetLocalTm(); }).join();
  EXPECT_NE(ptmMain, ptmOther);
  EXPECT_EQ(14, ptmMain->tm_hour);  // the other thread's call left ours alone
  // The year of this time does not fit tm_year, so there is no conversion: the pointer comes back
  // null and the field getter gives 0.
  EXPECT_EQ(nullptr, CTime(INT64_MAX).GetLocalTm(&atm));
  EXPECT_EQ(0, CTime(INT64_MAX).GetYear());
}

// 1999-01-01 01:01:01 local, with the platform deciding on daylight saving.
TEST_F(CTimeTest, LocalConstructorWithPlatformDecidingDst) {
  struct Case {
    const char* pszTz;
    int nYear, nMonth, nDay, nHour, nMin, nSec, nDST;
    __time64_t nExpected;
  };
  // The same local 01:01:01 is 915152461 in UTC, 3600 less in CET and 32400 less in JST. In July,
  // nDST 0 reads the fields at +1 instead of +2, which lands an hour later.
  const Case cases[] = {
      {kCet, 1999, 1, 1, 1, 1, 1, -1, 915148861},
      {kJst, 1999, 1, 1, 1, 1, 1, -1, 915120061},
      {kUtc, 1999, 1, 1, 1, 1, 1, -1, 915152461},
      {kCet, 1999, 7, 1, 1, 1, 1, -1, 930783661},        // summer time applies
      {kCet, 1999, 7, 1, 1, 1, 1, 0, 930783661 + 3600},  // forced standard time
      {kCet, 1999, 1, 1, 1, 1, 1, 1, 915148861 - 3600},  // forced summer time
      {kJst, 1999, 1, 1, 1, 1, 1, 0, 915120061},
      {kUtc, 2040, 6, 15, 12, 0, 0, -1, 2223374400},
      {kUtc, 1970, 1, 1, 0, 0, 0, -1, 0},
  };
  for (const Case& c : cases) {
    UseZone(c.pszTz);
    CTime t(c.nYear, c.nMonth, c.nDay, c.nHour, c.nMin, c.nSec, c.nDST);
    EXPECT_EQ(c.nExpected, t.GetTime()) << c.pszTz << " " << c.nYear << "-" << c.nMonth << " dst " << c.nDST;
  }
  UseZone(kCet);
  // Without nDST the round trip must still give 01:01:01; forced summer time would read back as
  // 00:01:01.
  CTime t(1999, 1, 1, 1, 1, 1);
  EXPECT_EQ("1999-01-01 01:01:01", Local(t));
}

__time64_t FixedClock() { return 1234567890; }
__time64_t OtherClock() { return 42; }

TEST_F(CTimeTest, CurrentTimeReadsTheClockHook) {
  __time64_t nBefore = static_cast<__time64_t>(time(NULL));
  __time64_t nNow = CTime::GetCurrentTime().GetTime();
  EXPECT_GE(nNow, nBefore);
  // Each call returns the hook it replaces, null standing for the system clock.
  EXPECT_EQ(nullptr, zoSetClock(FixedClock));
  EXPECT_EQ(1234567890, CTime::GetCurrentTime().GetTime());
  EXPECT_EQ(&FixedClock, zoSetClock(OtherClock));
  EXPECT_EQ(42, CTime::GetCurrentTime().GetTime());
  EXPECT_EQ(&OtherClock, zoSetClock(NULL));
  // Both fixed times lie far before nBefore, so this holds only if the hook is gone.
  EXPECT_GE(CTime::GetCurrentTime().GetTime(), nBefore);
}

TEST_F(CTimeTest, SpansAndComparisons) {
  CTime t(1000);
  CTimeSpan span(1, 2, 3, 4);
  // 86400 + 2 * 3600 + 3 * 60 + 4.
  EXPECT_EQ(93784, span.GetTotalSeconds());
  EXPECT_EQ(1000 + 93784, (t + span).GetTime());
  EXPECT_EQ(1000 - 93784, (t - span).GetTime());
  EXPECT_EQ(-93784, (t - (t + span)).GetTotalSeconds());
  CTime u = t;
  u += CTimeSpan(10);
  EXPECT_TRUE(t < u);
  EXPECT_TRUE(u > t);
  u -= CTimeSpan(10);
  EXPECT_TRUE(t == u);
  EXPECT_TRUE(CTime(-1) < CTime(0));  // signed
  // Cut to 32 signed bits, 0x80000000 would be negative and compare as the earlier time.
  EXPECT_TRUE(CTime(0x80000000LL) > CTime(0x7FFFFFFFLL));
}

}  // namespace
