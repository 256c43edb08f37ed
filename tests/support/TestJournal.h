// tests/support/TestJournal.h — a journal whose protected state the suites
// may look at and set: its pending lines, its batch, its timer and its file.
#ifndef ZOUNDATA_TESTS_SUPPORT_TESTJOURNAL_H_
#define ZOUNDATA_TESTS_SUPPORT_TESTJOURNAL_H_

#include <string>

#include "zoTimeBombData.h"

namespace zotest {

class CTestJournal : public CzoTimeBombData {
 public:
  using CzoTimeBombData::fnIsOpened;
  using CzoTimeBombData::m_arrLines;
  using CzoTimeBombData::m_nDelay;
  using CzoTimeBombData::m_strFile;
  using CzoTimeBombData::m_timeBatch;
  using CzoTimeBombData::m_timeDue;
  using CzoTimeBombData::m_timeNone;
  using CzoTimeBombData::m_timeStart;

  // The lines not yet written, and one of them.
  int Pending() const { return m_arrLines.GetSize(); }
  std::string Line(int i) const { return static_cast<LPCTSTR>(m_arrLines[i]); }
  BOOL IsBatchOpen() const { return m_timeBatch != m_timeNone; }
  BOOL IsTimerRunning() const { return m_timeDue > m_timeNone; }
};

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_TESTJOURNAL_H_
