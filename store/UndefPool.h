// store/UndefPool.h — the memory of a store's entries: a few blocks from
// the platform allocator, carved into entries, and given back together when
// the store lets go of all its entries.
//
// Each block serves entries of one size; an entry given back goes on its
// size's free list and is handed out again first, so a store that creates
// and removes entries in turn does not grow. A load of n entries costs a few
// dozen block allocations instead of n, and the release frees the blocks
// instead of every entry. Block allocations go through zoAlloc: one that
// fails throws CMemoryException* and the pool stays as it was.
// fnNewItem and fnDeleteItem make and unmake an entry in a pool; an entry
// made elsewhere (with new) is deleted as such. The pool also lends a
// load's texts their room (a CTextRoom). One thread at a time.
#ifndef ZOUNDATA_STORE_UNDEFPOOL_H_
#define ZOUNDATA_STORE_UNDEFPOOL_H_

#include <stddef.h>

#include <new>
#include <utility>

#include "ProfileAccess.h"
#include "StdAfx.h"
#include "UndefItem.h"

class CUndefPool final : public CTextRoom {
 public:
  CUndefPool();
  ~CUndefPool();  // frees every block: the entries in them must be destroyed first
  CUndefPool(const CUndefPool&) = delete;
  CUndefPool& operator=(const CUndefPool&) = delete;
  ZO_DECLARE_ALLOC()

  // Room for one object of nSize bytes (at most MAX_SIZE).
  void* fnAlloc(size_t nSize);
  // Puts back the room of an object at p; FALSE (nothing done) when p is not
  // in one of the pool's blocks.
  BOOL fnFree(void* p);
  // TRUE when p lies in one of the pool's blocks.
  BOOL fnOwns(const void* p) const { return fnBlockOf(p) >= 0; }
  // Room for nBytes of text (a loaded string's buffer, lent to it with the
  // platform's zoStringBufferIn), in blocks of their own that go with the pool:
  // text room is never given back one by one. NULL for more than
  // MAX_TEXT bytes, which a string better keeps in a heap buffer of its
  // own. Throws as fnAlloc.
  char* fnRoomFor(size_t nBytes) override {
    if (nBytes > m_nTextFree) {
      if (nBytes > MAX_TEXT) return NULL;
      fnAddTextBlock();
    }
    char* p = m_pTextNext;
    m_pTextNext += nBytes;
    m_nTextFree -= nBytes;
    return p;
  }

  enum { MAX_SIZE = 256, MAX_CLASSES = 8, MAX_TEXT = 1024 };

 private:
  struct CBlock {
    char* m_pBegin;  // the block's bytes
    char* m_pEnd;
    int m_nClass;  // the size class it serves
  };
  struct CClass {
    size_t m_nSize;       // bytes of each object, 0 for a class not in use
    void* m_pFree;        // objects put back, linked through their first bytes
    char* m_pNext;        // the next fresh object of the newest block
    char* m_pEnd;         // the end of the newest block
    size_t m_nNextBlock;  // bytes of the class's next block
  };

  int fnClassOf(size_t nSize);
  // Index of the block holding p in m_pBlocks (sorted by address), or -1.
  int fnBlockOf(const void* p) const;
  void fnAddBlock(int nClass);
  void fnAddTextBlock();

  CClass m_arrClasses[MAX_CLASSES];
  CBlock* m_pBlocks;  // sorted by m_pBegin
  int m_nBlocks;
  int m_nBlockRoom;
  mutable int m_nLastBlock;  // the block fnBlockOf found last (an index into m_pBlocks; may be stale)
  void* m_pTextBlocks;       // the text blocks, newest first, each linked through its first bytes
  char* m_pTextNext;         // the unused rest of the newest text block
  size_t m_nTextFree;        // its length
  size_t m_nNextTextBlock;   // bytes of the next text block
};

// Makes an entry of type T in pPool (with new when pPool is NULL). Throws
// CMemoryException* when memory runs out, with nothing left allocated.
template <class T, class... TArgs>
T* gfnNewItem(CUndefPool* pPool, TArgs&&... args) {
  if (pPool == NULL) return new T(std::forward<TArgs>(args)...);
  void* p = pPool->fnAlloc(sizeof(T));
  try {
    return ::new (p) T(std::forward<TArgs>(args)...);
  } catch (...) {
    if (!pPool->fnFree(p)) zoFree(p);
    throw;
  }
}

// Destroys an entry and gives its room back to pPool, or deletes it when it
// was not made there. NULL is ignored.
inline void gfnDeleteItem(CUndefPool* pPool, CUndefItem* pItem) {
  if (pItem == NULL) return;
  if (pPool != NULL && pPool->fnOwns(pItem)) {
    pItem->~CUndefItem();
    pPool->fnFree(pItem);
    return;
  }
  delete pItem;
}

#endif  // ZOUNDATA_STORE_UNDEFPOOL_H_
