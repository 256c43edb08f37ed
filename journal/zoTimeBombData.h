// journal/zoTimeBombData.h — CzoTimeBombData, the exported journal.
//
// The host opens a journal on an INI file and a delay (initTimeBomb), hands
// it lines with times of its choosing (fnAddBombString) and pumps its timer
// (pumpTimeBomb). Lines are batched by the local hour of the day of the
// batch's first line; a batch is written under a section named "%02d%02d%02d"
// after that line's local time of day, with the key "count" and one key
// "%04d" per line numbered on from the stored count, or from one past the
// highest numbered key of the section when that is larger (a count that does
// not parse or fell behind never makes a line be written over). A batch is written when
// a line of another hour arrives, when the timer has run out at a pump, on
// fnUpdateData and on destruction.
//
// Guarantees beyond the original: a flush is one atomic write of the file
// under its lock, so concurrent journals on one file never overwrite each
// other's lines; pending lines are removed only once written (a line of a
// new hour while the old batch cannot be written gets -1, and the old batch
// keeps its time and lines); a line holding a line break gets -1; the
// destructor never throws.
//
// Thread safety: none; one object is used by one thread at a time.
#ifndef ZOUNDATA_JOURNAL_ZOTIMEBOMBDATA_H_
#define ZOUNDATA_JOURNAL_ZOTIMEBOMBDATA_H_

#include "afx.h"
#include "zoUnDataExport.h"

class ZOUNDATA_API CzoTimeBombData {
 public:
  CzoTimeBombData();
  // Flushes (fnUpdateData); a class-library exception there is caught and
  // released. Lines that flush could not write are dropped with the object.
  virtual ~CzoTimeBombData();

  // Opens the journal on the path built from the two texts, with a delay of
  // nDelay seconds. 0 when nDelay < 1 (only the start time and the batch
  // change then). Pending lines are dropped, not written.
  BOOL initTimeBomb(const CString& strFirst, const CString& strSecond, int nDelay);
  // Fires the timer when it has run out (flush); arms a stopped timer when
  // bCheckOnly is 0 and the timer did not fire in this call.
  void pumpTimeBomb(int bCheckOnly);
  // 1 when the journal is opened and the time falls on a later local
  // calendar day than the last initTimeBomb; 0 otherwise, and when either
  // time cannot be converted to local calendar fields.
  BOOL checkTimbBombDate(const CTime& time);
  // Adds the line to the current batch (flushing first when the local hour
  // changes). The line's 0-based index among the pending lines, or -1 with
  // the line not added: when it holds CR or LF or its time cannot be
  // converted to local calendar fields (nothing changes then), when the old
  // batch of another hour could not be written (it keeps its time and its
  // lines), or when memory runs out while the line is appended.
  int fnAddBombString(const CTime& time, const CString& strLine);
  // Writes the pending lines under the batch's section, in one atomic write
  // of the file; they stay pending when the write fails (a missing folder,
  // an unreadable file, a count that cannot grow). A journal never opened
  // has no file: its flush drops the lines. Nothing pending: the file is
  // neither read nor written. CMemoryException* may escape, with
  // the lines still pending and the file unchanged.
  void fnUpdateData();

 protected:
  // 1 when m_strFile is not empty.
  BOOL fnIsOpened();

  CTime m_timeNone;         // no-time value: 1999-01-01 01:01:01 local
  CTime m_timeStart;        // time of the last initTimeBomb
  CTime m_timeBatch;        // time of the current batch's first line; m_timeNone when closed
  int m_nDelay;             // timer delay in seconds; 0 until opened
  CTime m_timeDue;          // when the timer runs out; m_timeNone when stopped
  CString m_strFile;        // full path of the INI file; empty until opened
  CStringArray m_arrLines;  // lines of the batch not written yet
};

#endif  // ZOUNDATA_JOURNAL_ZOTIMEBOMBDATA_H_
