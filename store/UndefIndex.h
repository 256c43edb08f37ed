// store/UndefIndex.h — the store's name index: for each kind, the position
// of the first entry of each name, and (for the INI back end's check of new
// list names) which names are present without regard to case.
//
// The entry lists stay the store's truth; the index only answers for them.
// Each answer is exactly the linear scan's: the first entry whose name
// equals the text up to its first NUL byte (for the folded tables, equal
// under zoMbcsEqualNoCase). The store tells the index of its own appends and
// removals; any other change to a list (a derived class working through the
// array's members) shows in the list's change count, and the index then
// builds that kind's tables again before it answers. Lists of a few entries
// are not indexed, and where the index cannot answer (memory ran out
// building it) it says so and the caller scans: no member throws.
// Internal to the library; used by one thread at a time, through its store.
#ifndef ZOUNDATA_STORE_UNDEFINDEX_H_
#define ZOUNDATA_STORE_UNDEFINDEX_H_

#include <stddef.h>
#include <stdint.h>

#include "StdAfx.h"

class CUndefIndex {
 public:
  enum { KIND_COUNT = 4 };
  // Lists of at most this many entries are scanned: a scan of so few names
  // costs less than a hash, and a small store allocates no index.
  enum { FEW_ENTRIES = 8 };

  CUndefIndex();
  ~CUndefIndex();
  CUndefIndex(const CUndefIndex&) = delete;
  CUndefIndex& operator=(const CUndefIndex&) = delete;
  ZO_DECLARE_ALLOC()

  // Looks the nName bytes at pName up among the entries of arr (the list of
  // kind nKind): TRUE with nPos the first such entry's position or -1, FALSE
  // when the index cannot answer (the caller scans).
  BOOL fnFind(int nKind, CPtrArray& arr, const char* pName, size_t nName, int& nPos);
  // As fnFind, for a name equal without regard to case: TRUE with bFound
  // set, FALSE when the index cannot answer.
  BOOL fnFindNoCase(int nKind, CPtrArray& arr, const char* pName, size_t nName, BOOL& bFound);
  // Forgets what the index knew of arr (kind nKind) when the list changed
  // behind the store. Every member below does it first; the store calls it
  // before a look-up that does not reach the index, so that its own next
  // change is never taken for the only one.
  void fnSync(int nKind, CPtrArray& arr);
  // The store appended one entry to arr, right after a look-up in it.
  void fnAppended(int nKind, CPtrArray& arr);
  // The store took the entry at nPos, named by the nName bytes at pName, out
  // of arr, right after a look-up in it.
  void fnRemoved(int nKind, CPtrArray& arr, int nPos, const char* pName, size_t nName);

 private:
  // One open-addressing table with linear probing. A slot holds a position
  // plus one (0: empty) and the 32 bits of the name's hash that place it.
  struct CSlot {
    uint32_t m_nPos1;
    uint32_t m_nHash;
  };
  struct CTable {
    CSlot* m_pSlots;      // m_nCapacity slots, or NULL
    uint32_t m_nCapacity;  // slots
    uint32_t m_nUsed;      // slots in use
    BOOL m_bValid;         // answers for the list as it is
    BOOL m_bRepeats;       // some name stands at more than one position
    int m_nCodePage;       // the code page the folded table was built under
  };

  // Makes the table answer for arr; FALSE when it cannot (too few entries,
  // or memory ran out).
  BOOL fnReady(CTable& table, CPtrArray& arr, BOOL bNoCase);
  BOOL fnBuild(CTable& table, CPtrArray& arr, BOOL bNoCase);
  // Puts position nPos, of hash nHash, in the table, which has room.
  static void fnPlace(CTable& table, uint32_t nPos, uint32_t nHash);
  static void fnDrop(CTable& table);
  static void fnRemoveSlot(CTable& table, uint32_t nSlot);
  static BOOL fnAppend(CTable& table, CPtrArray& arr, BOOL bNoCase);
  static void fnRemove(CTable& table, CPtrArray& arr, int nPos, const char* pName, size_t nName, BOOL bNoCase);
  static uint32_t fnFindSlot(const CTable& table, CPtrArray& arr, const char* pName, size_t nName, uint32_t nHash,
                             BOOL bNoCase);

  CTable m_arrTables[2][KIND_COUNT];  // [0] exact names, [1] names without regard to case
};

#endif  // ZOUNDATA_STORE_UNDEFINDEX_H_
