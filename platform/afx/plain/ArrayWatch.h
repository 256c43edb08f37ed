// platform/afx/plain/ArrayWatch.h — CArrayWatch, what an owner took of a
// CPtrArray it keeps facts about (an index of its elements), and whether
// that still holds: the plain form, written against the class library's
// documented members alone (the build for MFC takes it; the tests run it
// on the stand-in too).
//
// An owner takes the array (fnTake), builds its facts from the elements
// taken (fnTaken), and before each answer asks whether the array still
// holds them: the first nCount elements (fnHoldsFirst), or all of them and
// no more (fnHoldsAll). A documented array cannot say whether it changed,
// and anyone may have changed it through its members, so the watch keeps a
// copy of the element pointers and compares the array's with it: a
// question about the first nCount elements costs one compare of nCount
// pointers, in one pass over contiguous memory (no element is followed),
// and no answer can rest on less, since any of those elements may have
// changed. An element is an object's address, and the same address names
// the same object while it lives: objects enter and leave the array through
// the owner (fnAppended, fnRemoved) or are only moved about, so the
// elements taken are live objects, and the owner's facts about them
// (their names) are read from the copy, never from an array that may have
// shrunk. fnSync has nothing to check: every answer is checked instead.
//
// fnTake and fnAppended allocate through zoAlloc and throw
// CMemoryException* when memory runs out: the watch then holds nothing
// (fnIsTaken FALSE). One owner, one thread at a time.
#ifndef ZOUNDATA_PLATFORM_AFX_PLAIN_ARRAYWATCH_H_
#define ZOUNDATA_PLATFORM_AFX_PLAIN_ARRAYWATCH_H_

#include <string.h>

#include "Allocator.h"
#include <afx.h>  // the class library: MFC's, or the stand-in's platform/afx.h

class CArrayWatch {
 public:
  CArrayWatch() : m_ppTaken(NULL), m_nCount(0), m_nRoom(0), m_bTaken(FALSE) {}
  ~CArrayWatch() { zoFree(m_ppTaken); }
  CArrayWatch(const CArrayWatch&) = delete;
  CArrayWatch& operator=(const CArrayWatch&) = delete;

  // Takes a copy of arr's elements.
  void fnTake(const CPtrArray& arr) {
    m_bTaken = FALSE;
    const int nCount = static_cast<int>(arr.GetSize());
    fnReserve(nCount);
    if (nCount > 0) memcpy(m_ppTaken, arr.GetData(), static_cast<size_t>(nCount) * sizeof(void*));
    m_nCount = nCount;
    m_bTaken = TRUE;
  }
  // Forgets what was taken (the room stays for the next fnTake).
  void fnClear() { m_bTaken = FALSE; }
  BOOL fnIsTaken() const { return m_bTaken; }
  // The elements taken, fnCount() of them.
  const void* const* fnTaken(const CPtrArray& /*arr*/) const { return m_ppTaken; }
  int fnCount() const { return m_nCount; }

  // TRUE when arr's first nCount elements (nCount <= fnCount()) are those
  // taken.
  BOOL fnHoldsFirst(const CPtrArray& arr, int nCount) const {
    if (!m_bTaken || nCount > m_nCount || arr.GetSize() < nCount) return FALSE;
    return nCount == 0 || memcmp(arr.GetData(), m_ppTaken, static_cast<size_t>(nCount) * sizeof(void*)) == 0;
  }
  // TRUE when arr holds the element taken at nPos (nPos < fnCount()) there:
  // only then is the element taken known to be alive.
  BOOL fnHoldsAt(const CPtrArray& arr, int nPos) const {
    return nPos < arr.GetSize() && arr.GetAt(nPos) == m_ppTaken[nPos];
  }
  // TRUE when arr holds exactly the elements taken.
  BOOL fnHoldsAll(const CPtrArray& arr) const { return arr.GetSize() == m_nCount && fnHoldsFirst(arr, m_nCount); }
  // Every answer is checked: nothing to forget before the owner's change.
  BOOL fnSync(const CPtrArray& /*arr*/) const { return m_bTaken; }

  // The owner appended one element to arr: the copy takes it too.
  void fnAppended(const CPtrArray& arr) {
    if (!m_bTaken) return;
    m_bTaken = FALSE;
    fnReserve(m_nCount + 1);
    m_ppTaken[m_nCount++] = arr.GetAt(arr.GetSize() - 1);
    m_bTaken = TRUE;
  }
  // The owner took the element at nPos out of arr: so goes the copy's.
  void fnRemoved(const CPtrArray& /*arr*/, int nPos) {
    if (!m_bTaken || nPos < 0 || nPos >= m_nCount) {
      m_bTaken = FALSE;
      return;
    }
    memmove(m_ppTaken + nPos, m_ppTaken + nPos + 1, static_cast<size_t>(m_nCount - nPos - 1) * sizeof(void*));
    m_nCount--;
  }

 private:
  // Room for nCount elements; throws CMemoryException* (the copy as it was).
  void fnReserve(int nCount) {
    if (nCount <= m_nRoom) return;
    int nRoom = m_nRoom < 16 ? 16 : m_nRoom;
    while (nRoom < nCount) nRoom = nRoom <= 0x3FFFFFFF ? nRoom * 2 : nCount;
    void** ppNew = static_cast<void**>(zoAlloc(static_cast<size_t>(nRoom) * sizeof(void*)));
    if (m_nCount > 0) memcpy(ppNew, m_ppTaken, static_cast<size_t>(m_nCount) * sizeof(void*));
    zoFree(m_ppTaken);
    m_ppTaken = ppNew;
    m_nRoom = nRoom;
  }

  void** m_ppTaken;  // the elements taken, m_nCount of m_nRoom
  int m_nCount;      // elements taken
  int m_nRoom;       // room in m_ppTaken
  BOOL m_bTaken;     // m_ppTaken holds what was taken
};

#endif  // ZOUNDATA_PLATFORM_AFX_PLAIN_ARRAYWATCH_H_
