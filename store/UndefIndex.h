// store/UndefIndex.h — the store's name index: for each kind, the position
// of the first entry of each name, and (for the INI back end's check of new
// list names) which names are present without regard to case.
//
// The entry lists stay the store's truth; the index only answers for them.
// Each answer is exactly the linear scan's: the first entry whose name
// equals the text up to its first NUL byte (for the folded tables, equal
// under zoMbcsEqualNoCase). The tables are built from a list as the
// platform's CArrayWatch took it (ArrayWatch.h), and an answer is given
// only while the list still holds what the answer rests on: for a name
// found at position p, the entries 0 to p; for a name found nowhere, every
// entry and no more; for a name found without regard to case, the entry
// found. Otherwise (a derived class changed the list through the array's
// members) the kind's tables are built again from the list as it is now,
// and the look-up is made again. The store tells the index of its own
// appends and removals. Lists of a few entries are not indexed, and where
// the index cannot answer (memory ran out building it) it says so and the
// caller scans: no member throws.
// Internal to the library; used by one thread at a time, through its store.
#ifndef ZOUNDATA_STORE_UNDEFINDEX_H_
#define ZOUNDATA_STORE_UNDEFINDEX_H_

#include <stddef.h>
#include <stdint.h>

#include "ArrayWatch.h"
#include "NameHash.h"
#include "NameTable.h"
#include "StdAfx.h"
#include "UndefLayout.h"

class CUndefIndex {
 public:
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
  // Forgets what the index knew of arr (kind nKind) when it can tell at
  // once that the list changed behind the store. Every member below does it
  // first; the store calls it before a look-up that does not reach the
  // index, so that its own next change is never taken for the only one.
  void fnSync(int nKind, CPtrArray& arr) {
    if (m_arrWatch[nKind].fnIsTaken() && !m_arrWatch[nKind].fnSync(arr)) fnForget(nKind);
  }
  // The store appended one entry to arr, right after a look-up in it.
  void fnAppended(int nKind, CPtrArray& arr);
  // The store took the entry at nPos, named by the nName bytes at pName, out
  // of arr, right after a look-up in it.
  void fnRemoved(int nKind, CPtrArray& arr, int nPos, const char* pName, size_t nName);

 private:
  // The hash of a name without regard to case (zoNameHashNoCase).
  struct CNoCaseHash {
    uint64_t operator()(std::string_view sv) const { return zoNameHashNoCase(sv.data(), sv.size()); }
  };
  // Tables at most five eighths full: most look-ups of a store's setters
  // miss, and a miss probes to the end of its run.
  typedef CNameTable<CNameBytesHash, 5> CExactTable;
  typedef CNameTable<CNoCaseHash, 5> CFoldedTable;
  // What the index knows of one table.
  struct CState {
    BOOL m_bValid;     // answers for the list as it is
    BOOL m_bRepeats;   // some name stands at more than one position
    int m_nCodePage;   // the code page a folded table was built under
    uint32_t m_nLast;  // the position found last (a guess, checked by name)
  };

  // Makes the table answer for the entries taken of arr (kind nKind),
  // taking them first when nothing is taken or arr no longer holds it; FALSE
  // when it cannot (too few entries, or memory ran out).
  template <class TTable>
  BOOL fnReady(int nKind, TTable& table, CState& state, CPtrArray& arr, BOOL bNoCase);
  template <class TTable>
  void fnBuild(int nKind, TTable& table, CState& state, CPtrArray& arr, BOOL bNoCase);
  // The exact table's answer from the entries taken: a position or -1.
  int fnLookUp(int nKind, CPtrArray& arr, const char* pName, size_t nName);
  template <class TTable>
  void fnAppend(int nKind, TTable& table, CState& state, CPtrArray& arr, BOOL bNoCase);
  template <class TTable>
  void fnRemove(TTable& table, CState& state, int nPos, const char* pName, size_t nName);
  template <class TTable>
  static void fnDrop(TTable& table, CState& state);
  // Forgets both tables of kind nKind and what was taken of its list.
  void fnForget(int nKind);
  // Forgets what was taken of kind nKind's list once neither table uses it.
  void fnLetGoUnused(int nKind);

  CExactTable m_arrExact[KIND_COUNT];    // exact names
  CFoldedTable m_arrFolded[KIND_COUNT];  // names without regard to case
  CState m_arrState[2][KIND_COUNT];      // [0] of m_arrExact, [1] of m_arrFolded
  CArrayWatch m_arrWatch[KIND_COUNT];    // each list as the tables were built from it
};

#endif  // ZOUNDATA_STORE_UNDEFINDEX_H_
