// platform/names/NameTable.h — an open-addressing index of an owner's items by
// name.
//
// CNameTable<THash, kLoadEighths> maps names to item numbers (0 to
// 0xFFFFFFFE) of an owner that keeps the items and their names itself: a
// slot holds an item + 1 and 32 bits of its name's hash, 8 bytes, so the
// table holds no names and any meaning of "same name" works (bytes, letters
// folded). The owner says which item a probe meets is the name it looks
// for, with a predicate over item numbers. Probing is linear over a power
// of two of slots (at least 16), kept at most kLoadEighths/8 full, the
// first four slots of a probe read at once where the processor has SSE2;
// removal shifts the run back, so no tombstones pile up.
//
// THash hashes a name (a std::string_view) to 64 bits with a key of the
// process (NameHash.h), so names read from a file cannot be chosen to
// collide; fnHash gives the 32 bits a slot keeps. fnInsert keeps the first
// item of a name, so inserting the items in their order indexes the first
// position of each name. Every allocation goes through zoAlloc: a table
// that cannot grow throws CMemoryException* and is left as it was. Not
// thread-safe: one owner at a time.
#ifndef ZOUNDATA_PLATFORM_NAMES_NAMETABLE_H_
#define ZOUNDATA_PLATFORM_NAMES_NAMETABLE_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string_view>

#include "AfxException.h"
#include "Compiler.h"

template <class THash, unsigned kLoadEighths = 7>
class CNameTable {
  static_assert(kLoadEighths >= 1 && kLoadEighths <= 7, "a table needs a free slot to end a probe");

  // One place of the table.
  struct CSlot {
    uint32_t m_nItem1;  // item + 1; 0 for a free place
    uint32_t m_nHash;   // the low 32 bits of the item's name's hash
  };

 public:
  // The result of a look-up that finds nothing.
  static constexpr uint32_t kNone = 0xFFFFFFFFu;

  CNameTable() : m_pSlots(NULL), m_nMask(0), m_nUsed(0) {}
  ~CNameTable() { zoFree(m_pSlots); }
  CNameTable(const CNameTable&) = delete;
  CNameTable& operator=(const CNameTable&) = delete;
  CNameTable(CNameTable&& other) noexcept
      : m_hash(other.m_hash), m_pSlots(other.m_pSlots), m_nMask(other.m_nMask), m_nUsed(other.m_nUsed) {
    other.m_pSlots = NULL;
    other.m_nMask = 0;
    other.m_nUsed = 0;
  }
  CNameTable& operator=(CNameTable&& other) noexcept {
    if (this != &other) {
      zoFree(m_pSlots);
      m_hash = other.m_hash;
      m_pSlots = other.m_pSlots;
      m_nMask = other.m_nMask;
      m_nUsed = other.m_nUsed;
      other.m_pSlots = NULL;
      other.m_nMask = 0;
      other.m_nUsed = 0;
    }
    return *this;
  }

  // The hasher, and the 32 bits of a name's hash that a slot keeps.
  const THash& fnHasher() const { return m_hash; }
  uint32_t fnHash(std::string_view svName) const { return static_cast<uint32_t>(m_hash(svName)); }

  // Items indexed, and slots (0 before the first fnReserve).
  size_t fnGetCount() const { return m_nUsed; }
  size_t fnGetSlots() const { return m_pSlots == NULL ? 0 : m_nMask + 1; }

  // Room for nCount items without another allocation. Throws
  // CMemoryException* (the table as it was) when memory runs out.
  void fnReserve(size_t nCount) {
    // Most calls (one per insert) find the room there: no search for a size.
    if (nCount * 8 <= fnGetSlots() * kLoadEighths) return;
    size_t nSlots = 16;
    while (nSlots * kLoadEighths < nCount * 8) nSlots *= 2;
    if (nSlots <= fnGetSlots()) return;
    if (nSlots > static_cast<size_t>(-1) / sizeof(CSlot)) AfxThrowMemoryException();
    CSlot* pSlots = static_cast<CSlot*>(zoAlloc(nSlots * sizeof(CSlot)));
    memset(pSlots, 0, nSlots * sizeof(CSlot));
    const size_t nMask = nSlots - 1;
    for (size_t i = 0, nOld = fnGetSlots(); i < nOld; i++) {
      const CSlot& slot = m_pSlots[i];
      if (slot.m_nItem1 == 0) continue;
      size_t iSlot = slot.m_nHash & nMask;
      while (pSlots[iSlot].m_nItem1 != 0) iSlot = (iSlot + 1) & nMask;
      pSlots[iSlot] = slot;
    }
    zoFree(m_pSlots);
    m_pSlots = pSlots;
    m_nMask = nMask;
  }

  // The slot of the first item for which fnIs(item) holds among those of
  // hash nHash, or the free slot where such an item would go. Needs slots.
  template <class FnIs>
  size_t fnProbe(uint32_t nHash, FnIs fnIs) const {
    size_t iSlot = nHash & m_nMask;
#ifdef ZO_HAVE_SSE2
    // The first kWindow slots from the home slot are read at once: most
    // probes end there, after one branch instead of one per slot met
    // (which one ends a probe is random, so a branch per slot is a
    // misprediction per probe). The slots are seen in the same order.
    if (iSlot + kWindow <= m_nMask + 1) {
      unsigned nFree, nSame;
      fnScanWindow(iSlot, nHash, &nFree, &nSame);
      const unsigned nStop = nFree & (0u - nFree);  // the first free slot's bit, or 0
      for (unsigned nMet = nSame & (nStop - 1); nMet != 0; nMet &= nMet - 1) {
        const size_t iMet = iSlot + static_cast<size_t>(zoTrailingZeros32(nMet));
        if (fnIs(m_pSlots[iMet].m_nItem1 - 1)) return iMet;
      }
      if (nStop != 0) return iSlot + static_cast<size_t>(zoTrailingZeros32(nStop));
      iSlot = (iSlot + kWindow) & m_nMask;
    }
#endif
    for (;; iSlot = (iSlot + 1) & m_nMask) {
      const CSlot& slot = m_pSlots[iSlot];
      if (slot.m_nItem1 == 0 || (slot.m_nHash == nHash && fnIs(slot.m_nItem1 - 1))) return iSlot;
    }
  }
  // The item of the name (fnIs tells), or kNone; *piSlot gets its slot.
  template <class FnIs>
  uint32_t fnFind(uint32_t nHash, FnIs fnIs, size_t* piSlot = NULL) const {
    if (m_pSlots == NULL) return kNone;
    const size_t iSlot = fnProbe(nHash, fnIs);
    if (piSlot != NULL) *piSlot = iSlot;
    return m_pSlots[iSlot].m_nItem1 - 1;  // kNone for a free slot
  }
  // The item in slot iSlot, or kNone when it is free.
  uint32_t fnItemAt(size_t iSlot) const { return m_pSlots[iSlot].m_nItem1 - 1; }
  // Puts item nItem of hash nHash into slot iSlot, a free slot that
  // fnProbe gave for that hash with room reserved for one more item since.
  void fnPlace(size_t iSlot, uint32_t nItem, uint32_t nHash) {
    m_pSlots[iSlot].m_nItem1 = nItem + 1;
    m_pSlots[iSlot].m_nHash = nHash;
    m_nUsed++;
  }
  // Indexes item nItem of hash nHash unless an item of that name (fnIs
  // tells) is in already; returns whether it went in. Throws as fnReserve,
  // before anything changed.
  template <class FnIs>
  bool fnInsert(uint32_t nItem, uint32_t nHash, FnIs fnIs) {
    fnReserve(m_nUsed + 1);
    const size_t iSlot = fnProbe(nHash, fnIs);
    if (m_pSlots[iSlot].m_nItem1 != 0) return false;
    fnPlace(iSlot, nItem, nHash);
    return true;
  }
  // Removes the item in slot iSlot. Each later item of the run that may
  // move into the hole does (backward shift), so no probe stops early.
  void fnErase(size_t iSlot) {
    size_t iHole = iSlot;
    for (size_t j = (iHole + 1) & m_nMask; m_pSlots[j].m_nItem1 != 0; j = (j + 1) & m_nMask) {
      const size_t iHome = m_pSlots[j].m_nHash & m_nMask;
      const bool bMove = (iHole <= j) ? (iHome <= iHole || iHome > j) : (iHome <= iHole && iHome > j);
      if (bMove) {
        m_pSlots[iHole] = m_pSlots[j];
        iHole = j;
      }
    }
    m_pSlots[iHole].m_nItem1 = 0;
    m_pSlots[iHole].m_nHash = 0;
    m_nUsed--;
  }
  // Every item after nItem counts one down: the owner took item nItem out
  // of a list whose later items moved up by one (its own slot erased first).
  // One pass over the slots; nothing moves and nothing allocates.
  void fnRenumberAfter(uint32_t nItem) {
    for (size_t i = 0, nSlots = fnGetSlots(); i < nSlots; i++)
      if (m_pSlots[i].m_nItem1 > nItem + 1) m_pSlots[i].m_nItem1--;
  }
  // Forgets every item and frees the slots.
  void fnClear() {
    zoFree(m_pSlots);
    m_pSlots = NULL;
    m_nMask = 0;
    m_nUsed = 0;
  }
  // Forgets every item, keeping the slots for a rebuild.
  void fnEmpty() {
    if (m_pSlots != NULL) memset(m_pSlots, 0, (m_nMask + 1) * sizeof(CSlot));
    m_nUsed = 0;
  }

  // Indexes items in the order they are added, each kAhead items after its
  // slot was fetched: a large table is far larger than a cache, and the
  // slots of items in file order are all over it. The table comes out as
  // inserting them one by one would make it. fnSame(a, b) tells whether
  // items a and b have the same name. Room for every item must have been
  // reserved first; nothing here allocates.
  template <class FnSame>
  class CFill {
   public:
    CFill(CNameTable& table, FnSame fnSame) : m_table(table), m_fnSame(fnSame), m_nAdded(0) {}
    // Adds item nItem of hash nHash; FALSE when an item added before it has
    // the name of one added earlier still (found only in arrears).
    bool fnAdd(uint32_t nItem, uint32_t nHash) {
      ZO_PREFETCH(&m_table.m_pSlots[nHash & m_table.m_nMask]);
      ZO_PREFETCH(&m_table.m_pSlots[((nHash & m_table.m_nMask) + 3) & m_table.m_nMask]);
      bool bOk = true;
      if (m_nAdded >= kAhead) bOk = fnPut(m_arrPending[m_nAdded % kAhead]);
      m_arrPending[m_nAdded % kAhead] = CSlot{nItem + 1, nHash};
      m_nAdded++;
      return bOk;
    }
    // Puts the items still pending in; FALSE as fnAdd.
    bool fnFinish() {
      for (size_t i = m_nAdded > kAhead ? m_nAdded - kAhead : 0; i < m_nAdded; i++)
        if (!fnPut(m_arrPending[i % kAhead])) return false;
      m_nAdded = 0;
      return true;
    }

   private:
    // How many items ahead of its insertion an item's slot is fetched.
    static constexpr size_t kAhead = 16;
    bool fnPut(const CSlot& pending) {
      const uint32_t nItem = pending.m_nItem1 - 1;
      const size_t iSlot = m_table.fnProbe(pending.m_nHash, [&](uint32_t nOther) { return m_fnSame(nOther, nItem); });
      if (m_table.m_pSlots[iSlot].m_nItem1 != 0) return false;  // a name seen before
      m_table.fnPlace(iSlot, nItem, pending.m_nHash);
      return true;
    }

    CNameTable& m_table;
    FnSame m_fnSame;
    CSlot m_arrPending[kAhead];  // the items added, not yet in the table
    size_t m_nAdded;             // items added so far
  };

 private:
#ifdef ZO_HAVE_SSE2
  // Slots a probe reads at once from its home slot.
  static constexpr size_t kWindow = 4;
  // For the kWindow slots from iSlot on (within the table), bit j of
  // *pnFree is set when slot iSlot + j is free, and bit j of *pnSame when
  // its hash is nHash.
  void fnScanWindow(size_t iSlot, uint32_t nHash, unsigned* pnFree, unsigned* pnSame) const {
    static_assert(sizeof(CSlot) == 8 && offsetof(CSlot, m_nHash) == 4, "a slot is its item, then its hash");
    const float* p = reinterpret_cast<const float*>(m_pSlots + iSlot);
    const __m128 v0 = _mm_loadu_ps(p), v1 = _mm_loadu_ps(p + 4);
    // The four items, then the four hashes, each in slot order.
    const __m128i vItems = _mm_castps_si128(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i vHashes = _mm_castps_si128(_mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 1, 3, 1)));
    *pnFree = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(vItems, _mm_setzero_si128()))));
    *pnSame = static_cast<unsigned>(
        _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(vHashes, _mm_set1_epi32(static_cast<int>(nHash))))));
  }
#endif

  THash m_hash;     // the keyed hasher
  CSlot* m_pSlots;  // m_nMask + 1 slots from zoAlloc, or NULL
  size_t m_nMask;   // slots less one (a power of two less one)
  size_t m_nUsed;   // slots holding an item
};

#endif  // ZOUNDATA_PLATFORM_NAMES_NAMETABLE_H_
