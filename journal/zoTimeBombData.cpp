// journal/zoTimeBombData.cpp — CzoTimeBombData: batching by local hour, the
// delay timer, the date test and the flush into the journal's INI file.
//
// A flush runs inside one profile batch on the journal's file: the stored
// "count" is read, the new total and every line are written in memory, and
// the batch commits them in one atomic write under the file's lock. The
// pending lines are removed only once that commit has succeeded, so a
// failed write (no folder, no path, a full disk) keeps them for the next
// flush, and a line of a new hour is refused while the old batch cannot be
// written.
//
// A flush numbers its lines on from the stored "count" or from one past the
// highest numbered key of the section, whichever is larger, so that a count
// that does not parse (a hand edit: "abc", empty, "0x10") or that fell
// behind never makes a flush write over a line already there.
//
// Times the platform cannot convert to local calendar fields are refused:
// fnAddBombString gives -1 and changes nothing, checkTimbBombDate gives 0,
// and a flush whose batch time cannot be converted writes nothing and keeps
// its lines.
#include "StdAfx.h"
#include "zoTimeBombData.h"

#include <limits.h>
#include <string.h>
#include <time.h>

#include "DataPath.h"
#include "ProfileAccess.h"

namespace {

// The key under which a section keeps its number of lines.
const char* const kCountKey = "count";

// TRUE when the text holds a byte that ends an INI line (CR or LF). Only
// the text up to its first zero byte reaches the file.
BOOL sfnHasLineBreak(const CString& str) { return strpbrk(static_cast<LPCTSTR>(str), "\r\n") != NULL; }

// One past the highest key of the zero-separated list that is a line
// number (decimal digits alone), or 0 when none is; INT_MAX + 1 when one is
// beyond any int, so that nothing can be numbered on from it.
long long sfnNextLineNumber(const CString& strKeys) {
  long long nNext = 0;
  const char* pch = strKeys;
  const char* pchEnd = pch + strKeys.GetLength();
  while (pch < pchEnd) {
    size_t nName = strlen(pch);
    long long nNumber = 0;
    size_t i = 0;
    for (; i < nName && pch[i] >= '0' && pch[i] <= '9'; i++) {
      if (nNumber <= INT_MAX) nNumber = nNumber * 10 + (pch[i] - '0');
    }
    if (nName > 0 && i == nName) {
      if (nNumber > INT_MAX) nNumber = INT_MAX;
      if (nNumber + 1 > nNext) nNext = nNumber + 1;
    }
    pch += nName + 1;
  }
  return nNext;
}

// The local date number (year * 100 + month) * 100 + day of a time, in
// *pnDate; FALSE when the time cannot be converted. Made in 64 bits: with
// 64-bit times the year can be far too large for an int number.
BOOL sfnLocalDate(const CTime& time, long long* pnDate) {
  struct tm tmLocal;
  if (time.GetLocalTm(&tmLocal) == NULL) return FALSE;
  *pnDate = ((tmLocal.tm_year + 1900LL) * 100 + (tmLocal.tm_mon + 1)) * 100 + tmLocal.tm_mday;
  return TRUE;
}

}  // namespace

CzoTimeBombData::CzoTimeBombData()
    : m_timeNone(1999, 1, 1, 1, 1, 1, -1), m_timeStart(), m_timeBatch(), m_nDelay(0), m_timeDue() {
  m_timeBatch = m_timeNone;
  m_timeDue = m_timeNone;
}

CzoTimeBombData::~CzoTimeBombData() {
  // A destructor must not throw: a class-library exception of the flush is
  // released here, and the lines it could not write are dropped with the
  // object.
  try {
    fnUpdateData();
  } catch (CException* e) {
    e->Delete();
  }
}

BOOL CzoTimeBombData::initTimeBomb(const CString& strFirst, const CString& strSecond, int nDelay) {
  m_timeStart = CTime::GetCurrentTime();
  m_timeBatch = m_timeNone;
  if (nDelay < 1) return FALSE;
  m_nDelay = nDelay;
  m_timeDue = m_timeNone;
  m_strFile = gfnMakeDataPath(strFirst, strSecond);
  // Lines of the old journal are dropped, not written: a host that wants
  // them in the old file flushes before it opens the journal again.
  m_arrLines.RemoveAll();
  return TRUE;
}

void CzoTimeBombData::pumpTimeBomb(int bCheckOnly) {
  if (m_timeDue > m_timeNone && m_timeDue <= CTime::GetCurrentTime()) {
    // Lines that could not be written stay pending; the timer stops all
    // the same and the next arming pump tries again after the delay.
    fnUpdateData();
    m_timeDue = m_timeNone;
    bCheckOnly = 1;
  }
  if (bCheckOnly == 0 && m_timeDue <= m_timeNone) m_timeDue = CTime::GetCurrentTime() + CTimeSpan(m_nDelay);
}

BOOL CzoTimeBombData::checkTimbBombDate(const CTime& time) {
  if (!fnIsOpened()) return FALSE;
  long long nDate = 0;
  long long nStart = 0;
  if (!sfnLocalDate(time, &nDate) || !sfnLocalDate(m_timeStart, &nStart)) return FALSE;
  return nDate > nStart ? TRUE : FALSE;
}

int CzoTimeBombData::fnAddBombString(const CTime& time, const CString& strLine) {
  // A line break would split the line in the file: refused before anything
  // changes.
  if (sfnHasLineBreak(strLine)) return -1;
  struct tm tmLine;
  if (time.GetLocalTm(&tmLine) == NULL) return -1;
  if (m_timeBatch != m_timeNone) {
    struct tm tmBatch;
    if (m_timeBatch.GetLocalTm(&tmBatch) == NULL) return -1;
    if (tmBatch.tm_hour != tmLine.tm_hour) {
      fnUpdateData();
      // The old batch could not be written: it keeps its time and its
      // lines, and the line of the new hour is refused.
      if (m_arrLines.GetSize() > 0) return -1;
      m_timeBatch = time;
    }
  } else {
    m_timeBatch = time;
  }
  try {
    return static_cast<int>(m_arrLines.Add(strLine));
  } catch (CException* e) {
    e->Delete();
    return -1;
  }
}

void CzoTimeBombData::fnUpdateData() {
  int nLines = static_cast<int>(m_arrLines.GetSize());
  if (nLines < 1) return;
  // A journal that was never opened has no file to write to, now or later
  // (opening it drops pending lines): its flush removes the lines, as a
  // write to no file would, rather than keep them without bound.
  if (!fnIsOpened()) {
    m_arrLines.RemoveAll();
    return;
  }
  struct tm tmBatch;
  if (m_timeBatch.GetLocalTm(&tmBatch) == NULL) return;
  CString strSection;
  strSection.Format("%02d%02d%02d", tmBatch.tm_hour, tmBatch.tm_min, tmBatch.tm_sec);
  // One batch: the count read and every write go to the file in one atomic
  // write, under the file's lock, so journals writing the same file at the
  // same time number their lines on from each other's counts. A batch that
  // could not be opened (no path, unreadable file) writes nothing.
  CProfileBatch batch(m_strFile);
  if (!batch.IsOpen()) return;
  long long nFirst = gfnIniReadInt(strSection, kCountKey, 0, m_strFile);
  long long nAfterKeys = sfnNextLineNumber(gfnIniReadKeyNames(strSection, m_strFile));
  if (nAfterKeys > nFirst) nFirst = nAfterKeys;
  // A number so large that the new total would not fit an int (a
  // hand-edited file) cannot be numbered on from: nothing is written.
  if (nFirst > INT_MAX - nLines) return;
  const int nStored = static_cast<int>(nFirst);
  gfnIniWriteInt(strSection, kCountKey, nStored + nLines, m_strFile);
  CString strKey;
  for (int i = 0; i < nLines; i++) {
    strKey.Format("%04d", nStored + i);
    gfnIniWriteString(strSection, strKey, m_arrLines[i], m_strFile);
  }
  // A commit that cannot tell whether its new file is in place (it could not be
  // made durable, nor the old file put back) keeps no lines: written again,
  // they would stand in the file twice.
  if (!batch.Commit() && !batch.MayHaveWritten()) return;
  m_arrLines.RemoveAll();
}

BOOL CzoTimeBombData::fnIsOpened() { return m_strFile.IsEmpty() ? FALSE : TRUE; }
