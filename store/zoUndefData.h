// store/zoUndefData.h — CzoUndefData, the exported keyed value store.
//
// A store holds named ints, strings, int lists and string lists, one entry
// list per kind (kind 0 int, 1 string, 2 int list, 3 string list). fnLoad
// points it at a data file (path: first text + "N" + second text, '*' -> '_',
// '/' -> '\\'); the file is read lazily by the first value operation, and the
// whole store is written back by fnSave, by fnUpdateData when something
// changed, and by the destructor. The data file is a container file of the
// storage library (m_bUseProfile 0, the default) or a plain INI file.
//
// Guarantees beyond the original: a data file that exists but cannot be read
// is never overwritten (the load stays pending and each value operation
// returns 0 until it succeeds); a save is all-or-nothing and a failed one
// returns 0 and leaves the old file as it was; a failed flush is retried by
// the next flush or the destructor; with the INI back end, text the file
// cannot carry is refused with 0; the destructor never throws.
//
// A data file that does not exist (at fnLoad or by the time it is read)
// loads as an empty store. A load's work is bounded by its file: a file
// whose counts call for keys and texts of more bytes, together, than its
// size is damaged and fails to load, at once, like an unreadable one. So is
// a file whose count or element count is there but does not read as one (a
// container entry whose size is not 4, INI text that is not a decimal
// number within int), and an INI file whose value the load reads holds a
// NUL byte: read as 0, or cut there, they would make the next save drop
// what the count hid, or write the cut text.
//
// INI back end (m_bUseProfile non-zero): a setter or appender returns 0 and
// stores nothing when the text would not read back as written:
//  - a name (its text up to the first NUL, the part names are compared by)
//    or a string value holding CR or LF, beginning or ending with a blank
//    (space, tab, VT, FF or 0x1A; reads trim them), wrapped in a pair of
//    matching quotes (" or '; reads drop them);
//  - a string value holding a NUL byte (the write stops there);
//  - a new list's name holding '=' (it is part of the element keys), or
//    equal to the name of another list of that kind but for ASCII letter
//    case (the INI engine matches keys without regard to case).
// Texts of any length are read whole and accepted (the original cut them at
// 1023 bytes on read, and its next save wrote the cut text; it still reads a
// file written here, cut). The container back end carries every value as its bytes (a string is read
// back up to its first NUL byte).
//
// Results: BOOL 1 on success, 0 on failure; out-arguments are written only
// when the result is 1. Names are compared exactly (case-sensitive).
// Memory: only the creation of a new entry by a setter or an appender, and
// the append of a list element, catch CMemoryException* (the member then
// returns 0 and the store is as it was); every other member, the replacement
// of an existing string value included, lets it pass to the caller.
// Thread safety: none; one object is used by one thread at a time. Separate
// objects share nothing, even on the same file.
#ifndef ZOUNDATA_STORE_ZOUNDEFDATA_H_
#define ZOUNDATA_STORE_ZOUNDEFDATA_H_

#include "afx.h"
#include "zoUnDataExport.h"

class CUndefIndex;
class CUndefPool;
struct CUndefPrivate;

class ZOUNDATA_API CzoUndefData {
 public:
  CzoUndefData();
  // Flushes (fnUpdateData) when m_bAutoSave is set, then deletes the entries.
  // A class-library exception inside the flush is caught and released.
  virtual ~CzoUndefData();

  // Empties the store (unsaved changes are dropped), sets the path from the
  // two texts and, when a file is found there, marks a load as pending.
  // Always 1; reads nothing.
  BOOL fnLoad(const CString& strFirst, const CString& strSecond);
  // Writes the whole store: 1 when the file was written (or a load is still
  // pending, so nothing differs from it), 0 otherwise, the old file unchanged.
  BOOL fnSave();
  // When modified and opened: clears the modified flag and saves; a failed
  // save sets the flag again so the next flush retries.
  void fnUpdateData();

  BOOL fnGetInt(const CString& strName, int& nValue);
  BOOL fnSetInt(const CString& strName, int nValue);
  // 1 also when the name is absent.
  BOOL fnRemoveInt(const CString& strName);
  BOOL fnGetString(const CString& strName, CString& strValue);
  BOOL fnSetString(const CString& strName, const CString& strValue);
  BOOL fnRemoveString(const CString& strName);
  // Element count; 0 for a missing list, an empty one, or a failed load.
  int fnGetSizeOfIntArray(const CString& strName);
  // 0 for an index outside 0 .. count-1.
  BOOL fnGetIntFromArray(const CString& strName, int nIndex, int& nValue);
  // Appends to the list, creating it when missing. 0 when memory ran out:
  // the list is then as it was (a list this call created is gone again).
  BOOL fnArrayAddInt(const CString& strName, int nValue);
  BOOL fnRemoveIntArray(const CString& strName);
  int fnGetSizeOfStringArray(const CString& strName);
  BOOL fnGetStringFromArray(const CString& strName, int nIndex, CString& strValue);
  // As fnArrayAddInt.
  BOOL fnArrayAddString(const CString& strName, const CString& strValue);
  BOOL fnRemoveStringArray(const CString& strName);

 protected:
  // 1 when m_strFile is not empty.
  BOOL fnIsOpened();
  // Position of the first entry of that kind with that name, or -1. Names
  // are compared up to their first NUL byte. A name index answers, always
  // with the scan's result, whatever changed m_arrEntries (the arrays' own
  // members included): on the stand-in class library in constant time on
  // average, on MFC after one compare of the entries' addresses up to the
  // one found.
  int fnFindIndex(int nKind, const CString& strName);
  // Deletes every entry and clears m_bModified.
  void fnRelease();
  // Reads the data file when a load is pending; 1 on success or when nothing
  // was pending, 0 (store empty, load still pending) when the file could not
  // be read.
  BOOL fnInternalLoad();
  // Writes every entry to the data file in one all-or-nothing step; 1 when
  // it reached the disk, 0 otherwise.
  BOOL fnInternalSave();

  CString m_strFile;          // full path of the data file; empty until fnLoad
  BOOL m_bAutoSave;           // the destructor flushes; 1 from construction
  BOOL m_bModified;           // changed since the last flush or load
  BOOL m_bPendingLoad;        // the data file is still to be read
  BOOL m_bUseProfile;         // 0: container file; non-zero: plain INI file
  CPtrArray m_arrEntries[4];  // entry lists by kind number; they own the entries

 private:
  // The four removers' common body.
  BOOL fnRemoveEntry(int nKind, const CString& strName);
  // INI back end: TRUE when strName can name a new list of kind nKind.
  BOOL fnIniListNameOk(int nKind, const CString& strName);
  // Deletes the last entry of kind nKind (an appender's own new list).
  void fnDropLast(int nKind);
  // Appends a new entry to its list; the index learns of it. When memory
  // runs out, the entry is deleted and the CMemoryException* goes on.
  void fnAppendEntry(int nKind, void* pItem);
  // Takes the entry at nIndex out of its list and deletes it.
  void fnDeleteAt(int nKind, int nIndex);
  // The name index, made when a list first grows past a few entries; NULL
  // before (or when memory ran out making it: look-ups then scan).
  CUndefIndex* fnIndex();
  // The pool new entries are made in; throws CMemoryException* when it
  // cannot be made.
  CUndefPool* fnPool();
  // The entries' memory and the name index (UndefPrivate.h), or NULL.
  CUndefPrivate* fnMakePrivate();

  CUndefPrivate* m_pPrivate;  // what the store keeps beside its lists, or NULL
};

#endif  // ZOUNDATA_STORE_ZOUNDEFDATA_H_
