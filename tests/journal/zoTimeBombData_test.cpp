// tests/journal/zoTimeBombData_test.cpp — CzoTimeBombData: batching by local
// hour, the four flush triggers, numbering on from the stored count, the
// timer, the date test, the no-time section, and the guarantees that keep
// lines until they are written. The clock is the platform's replaceable
// one and every test sets its time zone; file contents are read as bytes.
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "Portable.h"
#include "PlatformFaults.h"
#include "TempDir.h"
#include "TestJournal.h"

namespace {

using zotest::Crlf;
using zotest::CTempDir;
using zotest::CTestJournal;
using zotest::ReadBytes;
using zotest::WriteBytes;

// The test clock: CTime::GetCurrentTime reads g_tNow.
__time64_t g_tNow = 0;
__time64_t sfnTestClock() { return g_tNow; }

void SetZone(const char* pszZone) {
  zotest::SetEnv("TZ", pszZone);
  tzset();
}

// The instant of a local time in the current zone.
CTime Local(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec) {
  return CTime(nYear, nMonth, nDay, nHour, nMin, nSec, -1);
}

// A time the platform cannot turn into local calendar fields.
CTime Unconvertible() { return CTime(std::numeric_limits<__time64_t>::max()); }

// A journal file parsed from its bytes (CRLF or LF lines): section ->
// keys and values in file order.
typedef std::vector<std::pair<std::string, std::string>> KeyList;
std::map<std::string, KeyList> ParseIni(const std::string& strBytes) {
  std::map<std::string, KeyList> mapSections;
  std::string strSection;
  size_t nPos = 0;
  while (nPos < strBytes.size()) {
    size_t nEnd = strBytes.find('\n', nPos);
    if (nEnd == std::string::npos) nEnd = strBytes.size();
    std::string strLine = strBytes.substr(nPos, nEnd - nPos);
    nPos = nEnd + 1;
    if (!strLine.empty() && strLine.back() == '\r') strLine.pop_back();
    if (strLine.empty()) continue;
    if (strLine[0] == '[') {
      strSection = strLine.substr(1, strLine.find(']') - 1);
      mapSections[strSection];
      continue;
    }
    size_t nEq = strLine.find('=');
    if (nEq == std::string::npos) continue;
    mapSections[strSection].emplace_back(strLine.substr(0, nEq), strLine.substr(nEq + 1));
  }
  return mapSections;
}

// UTC, the test clock at 2007-06-01 09:00:00; the clock before.
ZOCLOCKPROC sfnUseTestTime() {
  SetZone("UTC0");
  ZOCLOCKPROC pfnOld = zoSetClock(sfnTestClock);
  g_tNow = Local(2007, 6, 1, 9, 0, 0).GetTime();
  return pfnOld;
}

class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override { m_pfnOldClock = sfnUseTestTime(); }
  void TearDown() override {
    zoSetClock(m_pfnOldClock);
    zoFailAllocAfter(0);
  }

  // The folder as initTimeBomb takes it: Folder() + "N" + "journal.ini".
  std::string Folder() const { return m_dir.Dir(); }
  std::string FilePath() const { return m_dir.File("Njournal.ini"); }
  BOOL Open(CTestJournal& journal, int nDelay = 60) {
    return journal.initTimeBomb(Folder().c_str(), "journal.ini", nDelay);
  }
  // The journal file written as strOld, then the journal opened on it and
  // the lines given added at timeLine, unflushed. FALSE when it does not
  // open.
  BOOL OpenOnFile(CTestJournal& journal, const std::string& strOld, std::initializer_list<const char*> arrLines,
                  CTime timeLine = Local(2007, 6, 1, 10, 15, 0)) {
    WriteBytes(FilePath(), strOld);
    if (!Open(journal)) return FALSE;
    for (const char* pszLine : arrLines) journal.fnAddBombString(timeLine, pszLine);
    return TRUE;
  }
  // Lines "a" at 10:15 and "b" at 10:16, then a flush: the lines go, and
  // the batch of 10:15 stays open, whether the journal was opened or not.
  void AddTwoLinesAndFlush(CTestJournal& journal) {
    const CTime timeFirst = Local(2007, 6, 1, 10, 15, 0);
    EXPECT_EQ(0, journal.fnAddBombString(timeFirst, "a"));
    EXPECT_EQ(1, journal.fnAddBombString(Local(2007, 6, 1, 10, 16, 0), "b"));
    journal.fnUpdateData();
    EXPECT_EQ(0, journal.Pending());
    EXPECT_EQ(timeFirst, journal.m_timeBatch) << "a flush does not close the batch";
  }
  std::string Bytes() const { return ReadBytes(FilePath()); }
  bool FileExists() const { return std::filesystem::exists(FilePath()); }
  KeyList Section(const std::string& strSection) const {
    std::map<std::string, KeyList> mapSections = ParseIni(Bytes());
    std::map<std::string, KeyList>::const_iterator it = mapSections.find(strSection);
    return it == mapSections.end() ? KeyList() : it->second;
  }
  std::vector<std::string> SectionNames() const {
    std::vector<std::string> arr;
    for (const auto& entry : ParseIni(Bytes())) arr.push_back(entry.first);
    return arr;
  }

  CTempDir m_dir;               // holds the journal file
  ZOCLOCKPROC m_pfnOldClock{};  // the clock to restore
};

// A section's expected keys: "count" first, then the numbered lines.
KeyList Expect(int nCount, std::vector<std::pair<int, std::string>> arrLines) {
  KeyList list;
  list.emplace_back("count", std::to_string(nCount));
  for (const auto& line : arrLines) {
    char achKey[16];
    snprintf(achKey, sizeof achKey, "%04d", line.first);
    list.emplace_back(achKey, line.second);
  }
  return list;
}

// ---------------------------------------------------------------------------
// Batching by the local hour of the day of a batch's first line.

TEST_F(JournalTest, LineOfNextHourWritesOldBatchUnderItsFirstLinesTimeOfDay) {
  CTestJournal journal;
  ASSERT_TRUE(Open(journal));
  EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 10, 59, 59), "first"));
  EXPECT_FALSE(FileExists()) << "the first line of a batch causes no flush";
  EXPECT_EQ(1, journal.fnAddBombString(Local(2007, 6, 1, 10, 20, 0), "earlier, same hour"));
  EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 11, 0, 0), "next hour"));
  EXPECT_EQ(Crlf("[105959]\ncount=2\n0000=first\n0001=earlier, same hour\n"), Bytes());
  EXPECT_EQ(Local(2007, 6, 1, 11, 0, 0), journal.m_timeBatch);
  journal.fnUpdateData();
  EXPECT_EQ(Crlf("[105959]\ncount=2\n0000=first\n0001=earlier, same hour\n"
                 "[110000]\ncount=1\n0000=next hour\n"),
            Bytes());
}

TEST_F(JournalTest, SameHourOnAnotherDayStaysOneBatch) {
  CTestJournal journal;
  ASSERT_TRUE(Open(journal));
  EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 10, 15, 0), "day one"));
  EXPECT_EQ(1, journal.fnAddBombString(Local(2007, 6, 2, 10, 40, 0), "day two"));
  EXPECT_EQ(2, journal.fnAddBombString(Local(2007, 5, 20, 10, 0, 0), "weeks before"));
  EXPECT_FALSE(FileExists());
  EXPECT_EQ(Local(2007, 6, 1, 10, 15, 0), journal.m_timeBatch);
  journal.fnUpdateData();
  EXPECT_EQ(SectionNames(), std::vector<std::string>{"101500"});
  EXPECT_EQ(Expect(3, {{0, "day one"}, {1, "day two"}, {2, "weeks before"}}), Section("101500"));
}

// The hour compared, and the section named, are those of local time.
TEST_F(JournalTest, HourAndSectionComeFromLocalTime) {
  struct Case {
    const char* pszZone;
    __time64_t tFirst;   // UTC seconds of the first line
    __time64_t tSecond;  // UTC seconds of the second line
    bool bSameBatch;
    const char* pszSection;  // the first batch's section
  };
  // 2007-06-01 05:20:00 UTC and 05:40:00 UTC: one UTC hour, but 10:50 and
  // 11:10 at UTC+05:30; and 09:59 / 10:01 UTC, two UTC hours, which are
  // 11:59 / 12:01 in summer CET, also two local hours.
  const __time64_t t0520 = 1180656000 + 5 * 3600 + 20 * 60;
  const __time64_t t0540 = t0520 + 20 * 60;
  const __time64_t t0959 = 1180656000 + 9 * 3600 + 59 * 60;
  const Case aCases[] = {
      {"UTC0", t0520, t0540, true, "052000"},
      {"IST-5:30", t0520, t0540, false, "105000"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", t0959, t0959 + 120, false, "115900"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", t0520, t0540, true, "072000"},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszZone + std::string(" ") + c.pszSection);
    SetZone(c.pszZone);
    std::filesystem::remove(FilePath());
    CTestJournal journal;
    ASSERT_TRUE(Open(journal));
    EXPECT_EQ(0, journal.fnAddBombString(CTime(c.tFirst), "a"));
    EXPECT_EQ(c.bSameBatch ? 1 : 0, journal.fnAddBombString(CTime(c.tSecond), "b"));
    EXPECT_EQ(!c.bSameBatch, FileExists());
    journal.fnUpdateData();
    EXPECT_EQ(c.bSameBatch ? Expect(2, {{0, "a"}, {1, "b"}}) : Expect(1, {{0, "a"}}), Section(c.pszSection));
  }
}

// ---------------------------------------------------------------------------
// The other flush triggers, and what a flush leaves.

TEST_F(JournalTest, FlushKeepsBatchOpenAndNumbersOnWhileIndexesRestart) {
  CTestJournal journal;
  ASSERT_TRUE(Open(journal));
  AddTwoLinesAndFlush(journal);
  // The index counts pending lines only; the key continues from "count".
  EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 10, 45, 0), "c"));
  EXPECT_EQ(1, journal.fnAddBombString(Local(2007, 6, 1, 10, 46, 0), "d"));
  journal.fnUpdateData();
  EXPECT_EQ(Crlf("[101500]\ncount=4\n0000=a\n0001=b\n0002=c\n0003=d\n"), Bytes());
}

TEST_F(JournalTest, EmptyBatchNeitherReadsNorWrites) {
  {
    CTestJournal journal;
    ASSERT_TRUE(Open(journal, 5));
    journal.fnUpdateData();
    journal.pumpTimeBomb(0);
    g_tNow += 5;
    journal.pumpTimeBomb(0);  // fires with nothing pending
    EXPECT_FALSE(journal.IsTimerRunning());
  }  // the destructor's flush
  EXPECT_FALSE(FileExists());
  EXPECT_TRUE(m_dir.Names().empty());

  // An existing file keeps its bytes and its inode.
  const std::string strOld = "; kept\n[101500]\ncount=1\n0000=old\n";
  WriteBytes(FilePath(), strOld);
  struct stat stBefore;
  ASSERT_EQ(0, stat(FilePath().c_str(), &stBefore));
  {
    CTestJournal journal;
    ASSERT_TRUE(Open(journal));
    journal.fnUpdateData();
  }
  struct stat stAfter;
  ASSERT_EQ(0, stat(FilePath().c_str(), &stAfter));
  EXPECT_EQ(strOld, Bytes());
  EXPECT_EQ(stBefore.st_ino, stAfter.st_ino);
}

TEST_F(JournalTest, DestructorFlushesPendingLines) {
  {
    CTestJournal journal;
    ASSERT_TRUE(Open(journal));
    journal.fnAddBombString(Local(2007, 6, 1, 23, 59, 0), "last words");
    EXPECT_FALSE(FileExists());
  }
  EXPECT_EQ(Crlf("[235900]\ncount=1\n0000=last words\n"), Bytes());
}

// The timer: armed by a pump with 0, fired by the first pump at or after the
// due time, never moved while it runs, re-armed only by a later pump with 0.
TEST_F(JournalTest, TimerArmsFiresAndStopsAsPumped) {
  CTestJournal journal;
  ASSERT_TRUE(Open(journal, 30));
  EXPECT_EQ(30, journal.m_nDelay);
  EXPECT_FALSE(journal.IsTimerRunning());
  const CTime timeOpen = CTime(g_tNow);

  journal.pumpTimeBomb(1);  // stopped, check only: nothing
  EXPECT_FALSE(journal.IsTimerRunning());

  journal.pumpTimeBomb(0);  // stopped: armed at now + delay
  EXPECT_EQ(timeOpen + CTimeSpan(30), journal.m_timeDue);

  journal.fnAddBombString(Local(2007, 6, 1, 10, 15, 0), "a");
  g_tNow += 29;
  journal.pumpTimeBomb(0);  // running, not due: the due time stays
  journal.pumpTimeBomb(1);
  EXPECT_EQ(timeOpen + CTimeSpan(30), journal.m_timeDue);
  EXPECT_FALSE(FileExists());

  g_tNow += 1;
  journal.pumpTimeBomb(0);  // due: flush and stop, not re-armed by this call
  EXPECT_FALSE(journal.IsTimerRunning());
  EXPECT_EQ(journal.m_timeNone, journal.m_timeDue);
  EXPECT_EQ(0, journal.Pending());
  EXPECT_TRUE(journal.IsBatchOpen()) << "firing does not close the batch";
  EXPECT_EQ(Crlf("[101500]\ncount=1\n0000=a\n"), Bytes());

  // A timer flush at 10:30 of a batch opened at 10:15, then a line at 10:45.
  EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 10, 45, 0), "b"));
  g_tNow += 100;
  journal.pumpTimeBomb(0);  // re-armed at the new now
  EXPECT_EQ(CTime(g_tNow) + CTimeSpan(30), journal.m_timeDue);
  g_tNow += 1000;
  journal.pumpTimeBomb(1);  // long past due: a check-only pump fires too
  EXPECT_FALSE(journal.IsTimerRunning());
  EXPECT_EQ(Crlf("[101500]\ncount=2\n0000=a\n0001=b\n"), Bytes());
}

// ---------------------------------------------------------------------------
// Numbering on from the count a section already holds.

TEST_F(JournalTest, LinesFollowAnEarlierRunsLinesAndTheFileKeepsItsBytes) {
  const std::string strOther = "; written by an earlier run\n[090000]\ncount=1\n0000=other section\n\n";
  CTestJournal journal;
  ASSERT_TRUE(OpenOnFile(journal, strOther + "[101500]\ncount=3\n0000=x\n0001=y\n0002=z\n", {"new 1", "new 2"},
                         Local(2007, 6, 2, 10, 15, 0)));
  journal.fnUpdateData();
  EXPECT_EQ(strOther + "[101500]\ncount=5\n0000=x\n0001=y\n0002=z\n0003=new 1\n0004=new 2\n", Bytes());
}

TEST_F(JournalTest, KeysGrowPastFourDigits) {
  CTestJournal journal;
  ASSERT_TRUE(OpenOnFile(journal, "[101500]\ncount=9999\n", {"ten thousandth", "ten thousand and first"}));
  journal.fnUpdateData();
  EXPECT_EQ("[101500]\ncount=10001\n9999=ten thousandth\n10000=ten thousand and first\n", Bytes());
}

// A count that does not parse reads as 0, and one may have fallen behind
// the lines (a hand edit): the flush numbers on from one past the highest
// numbered key instead, so no line already there is written over.
TEST_F(JournalTest, CountBehindTheLinesNeverOverwritesOne) {
  const struct {
    const char* pszWhat;
    std::string strCountLine;      // the section's count line as edited
    std::string strLines;          // its numbered lines
    int nFirst;                    // the first new line's number
    std::string strTrailing = "";  // comments after the section's last key
  } cases[] = {
      {"letters", "count=abc\n", "0000=a\n0001=b\n0002=c\n", 3},
      {"empty", "count=\n", "0000=a\n0001=b\n0002=c\n", 3},
      {"hexadecimal", "count=0x10\n", "0000=a\n0001=b\n0002=c\n", 3},
      {"negative", "count=-7\n", "0000=a\n0001=b\n0002=c\n", 3},
      {"missing", "", "0000=a\n0001=b\n0002=c\n", 3},
      {"behind, with a gap", "count=1\n", "0000=a\n0004=e\n", 5},
      {"five digits, unpadded", "count=2\n", "0000=a\n12=m\n10000=t\n", 10001},
      {"ahead of the lines", "count=8\n", "0000=a\n0001=b\n", 8},
      {"keys that are no line numbers", "count=1\n", "0000=a\nx9=b\n9x=c\n", 1, ";0007=d\n"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.pszWhat);
    {
      CTestJournal journal;
      ASSERT_TRUE(
          OpenOnFile(journal, "[101500]\n" + tc.strCountLine + tc.strLines + tc.strTrailing, {"new 1", "new 2"}));
      journal.fnUpdateData();
      EXPECT_EQ(0, journal.Pending());
    }
    char achLines[64];
    snprintf(achLines, sizeof achLines, "%04d=new 1\n%04d=new 2\n", tc.nFirst, tc.nFirst + 1);
    const std::string strCount = "count=" + std::to_string(tc.nFirst + 2) + "\n";
    // The count line is rewritten in place, or added after the last key,
    // and so are the new lines, before the comments that end the section;
    // every old line stays as it was.
    const std::string strExpected = tc.strCountLine.empty()
                                        ? "[101500]\n" + tc.strLines + strCount + achLines + tc.strTrailing
                                        : "[101500]\n" + strCount + tc.strLines + achLines + tc.strTrailing;
    EXPECT_EQ(strExpected, Bytes());
  }
}

// A hand-edited count, or a numbered key, that the new total would not fit
// in is not numbered on from (that would overflow): the lines stay pending,
// the file unchanged.
TEST_F(JournalTest, CountThatCannotGrowWritesNothing) {
  for (const std::string strOld : {"[101500]\ncount=2147483647\n", "[101500]\ncount=1\n0000=a\n99999999999=z\n"}) {
    SCOPED_TRACE(strOld);
    CTestJournal journal;
    ASSERT_TRUE(OpenOnFile(journal, strOld, {"a"}));
    journal.fnUpdateData();
    EXPECT_EQ(strOld, Bytes());
    EXPECT_EQ(1, journal.Pending());
  }
}

// ---------------------------------------------------------------------------
// initTimeBomb: its results, and what it keeps and drops.

TEST_F(JournalTest, InitResultFollowsDelay) {
  const struct {
    int nDelay;
    BOOL bResult;
  } aCases[] = {{INT_MIN, FALSE}, {-1, FALSE}, {0, FALSE}, {1, TRUE}, {3600, TRUE}, {INT_MAX, TRUE}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.nDelay);
    CTestJournal journal;
    EXPECT_EQ(c.bResult, Open(journal, c.nDelay));
    EXPECT_EQ(c.bResult, journal.fnIsOpened());
    EXPECT_EQ(c.bResult ? c.nDelay : 0, journal.m_nDelay);
    EXPECT_EQ(CTime(g_tNow), journal.m_timeStart);
  }
}

TEST_F(JournalTest, InitBuildsThePathByTheDataFileRule) {
  CTestJournal journal;
  ASSERT_TRUE(journal.initTimeBomb("D:/logs*old/", "day*1.ini", 1));
  EXPECT_STREQ("D:\\logs_old\\Nday_1.ini", journal.m_strFile);
  EXPECT_FALSE(std::filesystem::exists("D:")) << "initTimeBomb creates nothing";
}

TEST_F(JournalTest, SecondSuccessfulInitDropsPendingLinesAndStopsTimer) {
  CTestJournal journal;
  ASSERT_TRUE(Open(journal));
  journal.fnAddBombString(Local(2007, 6, 1, 10, 15, 0), "dropped");
  journal.pumpTimeBomb(0);
  ASSERT_TRUE(journal.IsTimerRunning());
  g_tNow += 3600;
  ASSERT_TRUE(journal.initTimeBomb((Folder() + "second/").c_str(), "other.ini", 7));
  EXPECT_EQ(0, journal.Pending());
  EXPECT_FALSE(journal.IsBatchOpen());
  EXPECT_FALSE(journal.IsTimerRunning());
  EXPECT_EQ(7, journal.m_nDelay);
  EXPECT_EQ(CTime(g_tNow), journal.m_timeStart);
  journal.fnUpdateData();
  EXPECT_FALSE(FileExists()) << "dropped lines are not written to the old file";
}

// A failed init after a successful one keeps the path, delay, timer and
// pending lines but closes the batch: a flush first writes them under the
// no-time section 010101, a line first takes them into its own batch.
TEST_F(JournalTest, FailedInitAfterSuccessClosesBatchOnly) {
  for (bool bLineFirst : {false, true}) {
    SCOPED_TRACE(bLineFirst ? "line first" : "flush first");
    std::filesystem::remove(FilePath());
    g_tNow = Local(2007, 6, 1, 9, 0, 0).GetTime();
    CTestJournal journal;
    ASSERT_TRUE(Open(journal, 40));
    journal.fnAddBombString(Local(2007, 6, 1, 10, 15, 0), "kept");
    journal.pumpTimeBomb(0);
    const CTime timeDue = journal.m_timeDue;
    const CString strFile = journal.m_strFile;
    g_tNow += 86400;
    EXPECT_FALSE(Open(journal, 0));
    EXPECT_EQ(CTime(g_tNow), journal.m_timeStart);
    EXPECT_FALSE(journal.IsBatchOpen());
    EXPECT_EQ(strFile, journal.m_strFile);
    EXPECT_EQ(40, journal.m_nDelay);
    EXPECT_EQ(timeDue, journal.m_timeDue);
    EXPECT_EQ(1, journal.Pending());
    EXPECT_FALSE(journal.checkTimbBombDate(Local(2007, 6, 2, 23, 0, 0))) << "compared with the failed call's day";
    EXPECT_TRUE(journal.checkTimbBombDate(Local(2007, 6, 3, 0, 0, 0)));
    if (bLineFirst) {
      EXPECT_EQ(1, journal.fnAddBombString(Local(2007, 6, 2, 14, 0, 0), "new"));
      journal.fnUpdateData();
      EXPECT_EQ(Crlf("[140000]\ncount=2\n0000=kept\n0001=new\n"), Bytes());
    } else {
      journal.fnUpdateData();
      EXPECT_EQ(Crlf("[010101]\ncount=1\n0000=kept\n"), Bytes());
    }
  }
}

// ---------------------------------------------------------------------------
// The no-time value and its section.

TEST_F(JournalTest, NoTimeIsLocal1999AndNamesSection010101) {
  const struct {
    const char* pszZone;
    __time64_t tExpected;
  } aCases[] = {{"UTC0", 915152461}, {"CET-1CEST,M3.5.0,M10.5.0/3", 915148861}};
  for (const auto& c : aCases) {
    SCOPED_TRACE(c.pszZone);
    SetZone(c.pszZone);
    std::filesystem::remove(FilePath());
    CTestJournal journal;
    EXPECT_EQ(c.tExpected, journal.m_timeNone.GetTime());
    EXPECT_EQ(journal.m_timeNone, journal.m_timeBatch);
    EXPECT_EQ(journal.m_timeNone, journal.m_timeDue);
    ASSERT_TRUE(Open(journal));
    // A line at the no-time leaves the batch closed; a flush names 010101.
    EXPECT_EQ(0, journal.fnAddBombString(journal.m_timeNone, "at no time"));
    EXPECT_FALSE(journal.IsBatchOpen());
    journal.fnUpdateData();
    EXPECT_EQ(Crlf("[010101]\ncount=1\n0000=at no time\n"), Bytes());
  }
}

TEST_F(JournalTest, LineAtNoTimeJoinsTheNextLinesBatch) {
  CTestJournal journal;
  ASSERT_TRUE(Open(journal));
  EXPECT_EQ(0, journal.fnAddBombString(journal.m_timeNone, "no time"));
  EXPECT_EQ(1, journal.fnAddBombString(Local(2007, 6, 1, 17, 30, 0), "later"));
  EXPECT_FALSE(FileExists()) << "the second line opens the batch without a flush";
  journal.fnUpdateData();
  EXPECT_EQ(Crlf("[173000]\ncount=2\n0000=no time\n0001=later\n"), Bytes());
}

// ---------------------------------------------------------------------------
// checkTimbBombDate: a later local calendar day than the last initTimeBomb.

TEST_F(JournalTest, DateTestComparesLocalCalendarDays) {
  const char* const kCet = "CET-1CEST,M3.5.0,M10.5.0/3";
  struct Case {
    const char* pszName;
    const char* pszZone;
    int anStart[6];
    int anTime[6];
    BOOL bResult;
  };
  const Case aCases[] = {
      {"same day, later", "UTC0", {2007, 6, 1, 0, 0, 0}, {2007, 6, 1, 23, 59, 59}, FALSE},
      {"same day, earlier", "UTC0", {2007, 6, 1, 12, 0, 0}, {2007, 6, 1, 0, 0, 0}, FALSE},
      {"next day", "UTC0", {2007, 6, 1, 23, 59, 59}, {2007, 6, 2, 0, 0, 0}, TRUE},
      {"day before", "UTC0", {2007, 6, 2, 0, 0, 0}, {2007, 6, 1, 23, 59, 59}, FALSE},
      {"month end", "UTC0", {2007, 1, 31, 12, 0, 0}, {2007, 2, 1, 0, 0, 0}, TRUE},
      {"month end, back", "UTC0", {2007, 2, 1, 0, 0, 0}, {2007, 1, 31, 23, 0, 0}, FALSE},
      {"year end", "UTC0", {2007, 12, 31, 23, 0, 0}, {2008, 1, 1, 0, 0, 0}, TRUE},
      {"year end, back", "UTC0", {2008, 1, 1, 0, 0, 0}, {2007, 12, 31, 23, 59, 59}, FALSE},
      {"years later", "UTC0", {2007, 12, 31, 0, 0, 0}, {2031, 1, 1, 0, 0, 0}, TRUE},
      {"past 2038", "UTC0", {2038, 1, 19, 0, 0, 0}, {2038, 1, 20, 0, 0, 0}, TRUE},
      // 00:30 local is the previous day in UTC: local days decide.
      {"summer, one local day", kCet, {2007, 7, 1, 1, 0, 0}, {2007, 7, 1, 23, 30, 0}, FALSE},
      {"summer, next local day", kCet, {2007, 7, 1, 23, 30, 0}, {2007, 7, 2, 0, 30, 0}, TRUE},
      {"across spring change", kCet, {2007, 3, 24, 23, 30, 0}, {2007, 3, 25, 3, 30, 0}, TRUE},
      {"day of autumn change", kCet, {2007, 10, 28, 0, 30, 0}, {2007, 10, 28, 23, 30, 0}, FALSE},
      {"year end in CET", kCet, {2007, 12, 31, 0, 30, 0}, {2008, 1, 1, 0, 30, 0}, TRUE},
  };
  for (const Case& c : aCases) {
    SCOPED_TRACE(c.pszName);
    SetZone(c.pszZone);
    const int* s = c.anStart;
    const int* t = c.anTime;
    g_tNow = Local(s[0], s[1], s[2], s[3], s[4], s[5]).GetTime();
    CTestJournal journal;
    EXPECT_FALSE(journal.checkTimbBombDate(Local(t[0], t[1], t[2], t[3], t[4], t[5]))) << "not opened";
    ASSERT_TRUE(Open(journal));
    EXPECT_EQ(c.bResult, journal.checkTimbBombDate(Local(t[0], t[1], t[2], t[3], t[4], t[5])));
  }
}

// ---------------------------------------------------------------------------
// A journal that was never opened: it takes lines, and its flushes remove
// them without writing anything, since it has no file to write them to (now
// or later: opening it drops pending lines). Its memory stays bounded.

TEST_F(JournalTest, NeverOpenedJournalDropsItsLinesAtEachFlush) {
  CTestJournal journal;
  EXPECT_FALSE(journal.fnIsOpened());
  EXPECT_FALSE(journal.checkTimbBombDate(Local(2030, 1, 1, 0, 0, 0)));
  AddTwoLinesAndFlush(journal);

  // Delay 0: the timer armed now runs out at the next pump, which flushes.
  EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 10, 40, 0), "c"));
  journal.pumpTimeBomb(0);
  EXPECT_EQ(CTime(g_tNow), journal.m_timeDue);
  journal.pumpTimeBomb(1);
  EXPECT_FALSE(journal.IsTimerRunning());
  EXPECT_EQ(0, journal.Pending());

  // A line of another hour flushes the old batch away and opens a new one.
  EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 10, 50, 0), "d"));
  const CTime timeNext = Local(2007, 6, 1, 11, 0, 0);
  EXPECT_EQ(0, journal.fnAddBombString(timeNext, "e"));
  EXPECT_EQ(timeNext, journal.m_timeBatch);
  EXPECT_EQ(1, journal.Pending());
  EXPECT_TRUE(m_dir.Names().empty());
}

// A time far beyond the 32-bit range, on a later day: the date numbers are
// compared without overflow.
TEST_F(JournalTest, DateTestHandlesTimesFarInTheFuture) {
  ZO_POSIX_ONLY("times past the year 3000 (the Windows run-time converts none)");
#ifndef _WIN32
  CTestJournal journal;
  ASSERT_TRUE(journal.initTimeBomb(Folder().c_str(), "j.ini", 60));
  EXPECT_TRUE(journal.checkTimbBombDate(CTime(static_cast<__time64_t>(7000000000000LL))));
#endif
}

// ---------------------------------------------------------------------------
// Guarantees: lines are removed only once written; lines with line breaks
// are refused; the destructor never throws; unconvertible times are refused.

TEST_F(JournalTest, MissingFolderKeepsLinesUntilTheFolderExists) {
  const std::string strFolder = m_dir.File("later");
  CTestJournal journal;
  ASSERT_TRUE(journal.initTimeBomb((strFolder + "/").c_str(), "journal.ini", 10));
  const CTime timeFirst = Local(2007, 6, 1, 10, 15, 0);
  EXPECT_EQ(0, journal.fnAddBombString(timeFirst, "a"));
  EXPECT_EQ(1, journal.fnAddBombString(timeFirst, "b"));
  journal.fnUpdateData();
  EXPECT_EQ(2, journal.Pending());
  journal.pumpTimeBomb(0);
  g_tNow += 10;
  journal.pumpTimeBomb(0);  // fires, cannot write, stops
  EXPECT_FALSE(journal.IsTimerRunning());
  EXPECT_EQ(2, journal.Pending());

  // The old batch cannot be written: the line of the next hour is refused.
  EXPECT_EQ(-1, journal.fnAddBombString(Local(2007, 6, 1, 11, 0, 0), "refused"));
  EXPECT_EQ(timeFirst, journal.m_timeBatch);
  ASSERT_EQ(2, journal.Pending());
  EXPECT_EQ("a", journal.Line(0));
  EXPECT_EQ("b", journal.Line(1));
  EXPECT_TRUE(m_dir.Names().empty()) << "the journal creates no folder";

  ASSERT_TRUE(std::filesystem::create_directory(strFolder));
  EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 11, 0, 0), "accepted"));
  journal.fnUpdateData();
  journal.fnUpdateData();
  EXPECT_EQ(Crlf("[101500]\ncount=2\n0000=a\n0001=b\n[110000]\ncount=1\n0000=accepted\n"),
            ReadBytes(strFolder + "/Njournal.ini"));
}

TEST_F(JournalTest, LineWithLineBreakIsRefusedAndChangesNothing) {
  const char* const aLines[] = {"a\rb", "a\nb", "a\r\nb", "\n", "trailing\r", "\rleading"};
  for (const char* pszLine : aLines) {
    SCOPED_TRACE(testing::PrintToString(std::string(pszLine)));
    std::filesystem::remove(FilePath());
    CTestJournal journal;
    ASSERT_TRUE(Open(journal));
    EXPECT_EQ(-1, journal.fnAddBombString(Local(2007, 6, 1, 10, 15, 0), pszLine));
    EXPECT_FALSE(journal.IsBatchOpen()) << "a refused first line opens no batch";
    EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 10, 15, 0), "ok"));
    // Another hour: refused before the old batch is flushed.
    EXPECT_EQ(-1, journal.fnAddBombString(Local(2007, 6, 1, 12, 0, 0), pszLine));
    EXPECT_FALSE(FileExists());
    EXPECT_EQ(Local(2007, 6, 1, 10, 15, 0), journal.m_timeBatch);
    EXPECT_EQ(1, journal.Pending());
    journal.fnUpdateData();
    EXPECT_EQ(Crlf("[101500]\ncount=1\n0000=ok\n"), Bytes());
  }
}

// A time outside the platform's local-time conversion is refused; a batch
// time that cannot be converted is not written.
TEST_F(JournalTest, UnconvertibleTimesAreRefused) {
  CTestJournal journal;
  ASSERT_TRUE(Open(journal));
  ASSERT_EQ(nullptr, Unconvertible().GetLocalTm());
  EXPECT_EQ(-1, journal.fnAddBombString(Unconvertible(), "closed batch"));
  EXPECT_FALSE(journal.IsBatchOpen());
  EXPECT_EQ(0, journal.Pending());
  EXPECT_EQ(0, journal.fnAddBombString(Local(2007, 6, 1, 10, 15, 0), "a"));
  EXPECT_EQ(-1, journal.fnAddBombString(Unconvertible(), "open batch"));
  EXPECT_EQ(Local(2007, 6, 1, 10, 15, 0), journal.m_timeBatch);
  EXPECT_EQ(1, journal.Pending());
  EXPECT_FALSE(FileExists());
  EXPECT_FALSE(journal.checkTimbBombDate(Unconvertible()));

  journal.m_timeBatch = Unconvertible();
  journal.fnUpdateData();
  EXPECT_FALSE(FileExists());
  EXPECT_EQ(1, journal.Pending());
  EXPECT_EQ(-1, journal.fnAddBombString(Local(2007, 6, 1, 10, 15, 0), "b"));

  // Opened while the clock gives an unconvertible time: no later day.
  g_tNow = Unconvertible().GetTime();
  CTestJournal other;
  ASSERT_TRUE(Open(other));
  EXPECT_FALSE(other.checkTimbBombDate(Local(2007, 6, 2, 0, 0, 0)));
}

// A destructor cannot let an exception out: the journal's flush on
// destruction catches what it raises.
static_assert(std::is_nothrow_destructible<CzoTimeBombData>::value, "the journal's destructor never throws");

// Every allocation of a destructor's flush fails in turn: the destructor
// never throws, and the file holds all of the batch or none of it.
TEST_F(JournalTest, DestructorNeverThrowsAndWritesAllOrNothing) {
  const std::string strFull = Crlf("[101500]\ncount=2\n0000=a\n0001=b\n");
  zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    std::filesystem::remove(FilePath());
    CTestJournal* pJournal = new CTestJournal;
    ASSERT_TRUE(Open(*pJournal));
    ASSERT_EQ(0, pJournal->fnAddBombString(Local(2007, 6, 1, 10, 15, 0), "a"));
    ASSERT_EQ(1, pJournal->fnAddBombString(Local(2007, 6, 1, 10, 15, 0), "b"));
    run.Arm();
    delete pJournal;
    const bool bReached = run.Disarm();
    const std::string strBytes = Bytes();
    EXPECT_TRUE(strBytes == "<missing>" || strBytes == strFull) << strBytes;
    EXPECT_LE(m_dir.Names().size(), 1u) << "no temporary file left behind";
    if (!bReached) {
      EXPECT_EQ(strFull, strBytes);
    }
  });
}

// Every allocation of fnUpdateData fails in turn: the exception (if any)
// reaches the caller, and the lines are either in the file or still pending.
// A journal file of one line, and the same with the lines "a" and "b" of
// the same batch written after it: what a failed flush leaves, or writes.
const char kOneLine[] = "[101500]\ncount=1\n0000=old\n";
const char kThreeLines[] = "[101500]\ncount=3\n0000=old\n0001=a\n0002=b\n";

TEST_F(JournalTest, FailedFlushKeepsLinesAndTheFileUnchanged) {
  const std::string strOld = kOneLine, strFull = kThreeLines;
  zotest::WalkFaults(zotest::AllocFault(), [&](zotest::CFaultRun& run) {
    CTestJournal journal;
    ASSERT_TRUE(OpenOnFile(journal, strOld, {"a", "b"}));
    run.Arm();
    try {
      journal.fnUpdateData();
    } catch (CException* e) {
      e->Delete();
    }
    run.Disarm();
    if (journal.Pending() == 0) {
      EXPECT_EQ(strFull, Bytes());
    } else {
      EXPECT_EQ(2, journal.Pending());
      EXPECT_EQ(strOld, Bytes());
      journal.fnUpdateData();  // the retry writes them once
      EXPECT_EQ(strFull, Bytes());
    }
    EXPECT_EQ(std::vector<std::string>{"Njournal.ini"}, m_dir.Names()) << "nothing left beside the file";
  });
}

// A flush whose folder sync fails puts the old file back; when that fails
// too, the new file stays in place and the flush cannot tell what the disk
// will keep. Its lines are then taken as written, never written a second
// time by the next flush; with the old file back, they stay pending.
TEST_F(JournalTest, FlushThatCannotTellWhetherItWroteNeverWritesItsLinesTwice) {
  ZO_POSIX_ONLY("a folder sync that fails (Windows has none: a moved file is on disk when the move returns)");
#ifndef _WIN32
  const std::string strOld = kOneLine, strFull = kThreeLines;
  const struct {
    const char* pszWhat;
    bool bRestoreFails;  // the rename that would put the old file back fails
  } cases[] = {{"old file put back", false}, {"old file cannot be put back", true}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.pszWhat);
    CTestJournal journal;
    ASSERT_TRUE(OpenOnFile(journal, strOld, {"a", "b"}));
    zoFailSysCall(ZO_SYS_DIRSYNC, 1, EIO, FALSE);
    if (tc.bRestoreFails) zoFailSysCall(ZO_SYS_RENAME, 2, EIO, FALSE);
    journal.fnUpdateData();
    zoResetSysFaults();
    EXPECT_EQ(tc.bRestoreFails ? 0 : 2, journal.Pending());
    EXPECT_EQ(tc.bRestoreFails ? strFull : strOld, Bytes());
    journal.fnUpdateData();
    EXPECT_EQ(strFull, Bytes());
    EXPECT_EQ(std::vector<std::string>{"Njournal.ini"}, m_dir.Names()) << "nothing left beside the file";
  }
#endif
}

TEST_F(JournalTest, FailedAppendReturnsMinusOneAndKeepsTheBatchTime) {
  CTestJournal journal;
  ASSERT_TRUE(Open(journal));
  const CString strLine("line");
  const CTime timeLine = Local(2007, 6, 1, 10, 15, 0);
  zoFailAllocAfter(1);
  EXPECT_EQ(-1, journal.fnAddBombString(timeLine, strLine));
  zoFailAllocAfter(0);
  EXPECT_EQ(0, journal.Pending());
  EXPECT_EQ(timeLine, journal.m_timeBatch);
  EXPECT_EQ(0, journal.fnAddBombString(timeLine, strLine));
}

// ---------------------------------------------------------------------------
// Concurrent journals on one file: every flush numbers on from the count
// the others left, so no line is overwritten and the counts add up.

// Adds nLines lines "<tag> <i>" at 12:00:00, flushing after every second.
bool sfnWriteLines(const std::string& strFolder, const std::string& strTag, int nLines) {
  CzoTimeBombData journal;
  if (!journal.initTimeBomb(strFolder.c_str(), "journal.ini", 60)) return false;
  const CTime timeLine = Local(2007, 6, 1, 12, 0, 0);
  for (int i = 0; i < nLines; i++) {
    if (journal.fnAddBombString(timeLine, (strTag + " " + std::to_string(i)).c_str()) < 0) return false;
    if (i % 2 == 1) journal.fnUpdateData();
  }
  return true;
}

// The section holds count == n lines keyed 0000..n-1, which are exactly
// the expected lines.
void ExpectAllLines(const KeyList& list, const std::set<std::string>& setExpected) {
  ASSERT_FALSE(list.empty());
  EXPECT_EQ("count", list[0].first);
  EXPECT_EQ(std::to_string(setExpected.size()), list[0].second);
  std::set<std::string> setKeys;
  std::multiset<std::string> setLines;
  for (size_t i = 1; i < list.size(); i++) {
    setKeys.insert(list[i].first);
    setLines.insert(list[i].second);
  }
  std::set<std::string> setWantKeys;
  for (size_t i = 0; i < setExpected.size(); i++) {
    char achKey[32];
    snprintf(achKey, sizeof achKey, "%04d", static_cast<int>(i));
    setWantKeys.insert(achKey);
  }
  EXPECT_EQ(setWantKeys, setKeys);
  EXPECT_EQ(std::multiset<std::string>(setExpected.begin(), setExpected.end()), setLines);
}

std::set<std::string> ExpectedLines(const std::vector<std::string>& arrTags, int nLines) {
  std::set<std::string> set;
  for (const std::string& strTag : arrTags)
    for (int i = 0; i < nLines; i++) set.insert(strTag + " " + std::to_string(i));
  return set;
}

TEST_F(JournalTest, ConcurrentThreadsNeverOverwriteEachOthersLines) {
  const int nLines = 100;
  bool bOk1 = false;
  bool bOk2 = false;
  std::thread thread1([&] { bOk1 = sfnWriteLines(Folder(), "one", nLines); });
  std::thread thread2([&] { bOk2 = sfnWriteLines(Folder(), "two", nLines); });
  thread1.join();
  thread2.join();
  EXPECT_TRUE(bOk1);
  EXPECT_TRUE(bOk2);
  ExpectAllLines(Section("120000"), ExpectedLines({"one", "two"}, nLines));
}

// A writer process: sfnWriteLines into the folder args[0] with the tag
// args[1] and args[2] lines, at the tests' time.
ZO_CHILD_ROLE(LineWriter) {
  sfnUseTestTime();
  return sfnWriteLines(args[0], args[1], std::stoi(args[2])) ? 0 : 1;
}

TEST_F(JournalTest, ConcurrentProcessesNeverOverwriteEachOthersLines) {
  const int nLines = 60;
  zotest::CChildProcess arrWriters[2];
  const char* arrTags[] = {"first", "second"};
  for (int i = 0; i < 2; i++)
    ASSERT_TRUE(arrWriters[i].Start("LineWriter", {Folder(), arrTags[i], std::to_string(nLines)}));
  for (zotest::CChildProcess& writer : arrWriters) EXPECT_EQ(0, writer.Wait());
  ExpectAllLines(Section("120000"), ExpectedLines({"first", "second"}, nLines));
}

}  // namespace
