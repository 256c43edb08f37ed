// platform/afx/ArrayWatch.h — CArrayWatch, what an owner took of a
// CPtrArray it keeps facts about (an index of its elements), and whether
// that still holds: the stand-in's form, which reads the array's change
// stamp.
//
// An owner takes the array (fnTake), builds its facts from the elements
// taken (fnTaken), and before each answer asks whether the array still
// holds them: the first nCount elements (fnHoldsFirst), or all of them and
// no more (fnHoldsAll). Every member of the array that may change it, and
// each non-const access to an element, moves the array's stamp, which
// nothing can set back: the stand-in's watch holds while the stamp is the
// one it took. So every question costs a compare, and fnSync, before the
// owner changes the array itself, tells at once whether it changed behind
// the owner's back. The elements taken are the array's own, valid while it
// holds. The plain form (platform/afx/plain/ArrayWatch.h), which the build for
// MFC takes, keeps a copy instead and compares it.
//
// Nothing here allocates or throws. One owner, one thread at a time.
#ifndef ZOUNDATA_PLATFORM_AFX_ARRAYWATCH_H_
#define ZOUNDATA_PLATFORM_AFX_ARRAYWATCH_H_

#include <stdint.h>

#include "AfxColl.h"

class CArrayWatch {
 public:
  CArrayWatch() : m_nStamp(0), m_nCount(0), m_bTaken(FALSE) {}
  CArrayWatch(const CArrayWatch&) = delete;
  CArrayWatch& operator=(const CArrayWatch&) = delete;

  // Takes arr as it is now.
  void fnTake(const CPtrArray& arr) {
    m_nStamp = arr.m_nStamp;
    m_nCount = arr.GetSize();
    m_bTaken = TRUE;
  }
  // Forgets what was taken.
  void fnClear() { m_bTaken = FALSE; }
  BOOL fnIsTaken() const { return m_bTaken; }
  // The elements taken, fnCount() of them; arr is the array taken.
  const void* const* fnTaken(const CPtrArray& arr) const { return arr.GetData(); }
  int fnCount() const { return m_nCount; }

  // TRUE when arr's first nCount elements (nCount <= fnCount()) are those
  // taken.
  BOOL fnHoldsFirst(const CPtrArray& arr, int /*nCount*/) const { return fnHoldsAll(arr); }
  // TRUE when arr holds the element taken at nPos (nPos < fnCount()) there:
  // the elements taken are the array's own while it holds.
  BOOL fnHoldsAt(const CPtrArray& /*arr*/, int /*nPos*/) const { return TRUE; }
  // TRUE when arr holds exactly the elements taken.
  BOOL fnHoldsAll(const CPtrArray& arr) const { return m_bTaken && arr.m_nStamp == m_nStamp; }
  // Before the owner changes arr itself: FALSE when arr no longer holds
  // what was taken, so that the owner's own change is not taken for the
  // only one.
  BOOL fnSync(const CPtrArray& arr) const { return fnHoldsAll(arr); }

  // The owner appended one element to arr, or took out the one at nPos,
  // right after it last asked: the watch follows.
  void fnAppended(const CPtrArray& arr) { fnTake(arr); }
  void fnRemoved(const CPtrArray& arr, int /*nPos*/) { fnTake(arr); }

 private:
  uint64_t m_nStamp;  // the array's change stamp when taken
  int m_nCount;       // its elements then
  BOOL m_bTaken;      // something was taken
};

#endif  // ZOUNDATA_PLATFORM_AFX_ARRAYWATCH_H_
