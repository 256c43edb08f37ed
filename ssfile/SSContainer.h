// ssfile/SSContainer.h — the in-memory image of one container: its entries
// in creation order, a hash index over their names, and the file format.
//
// CSSContainer reads a container image with fnLoad (every length bounded by
// what remains, magic, version, checksum, no duplicate names, nothing left
// over) and writes one with fnSerialise, in one buffer. An entry is the
// address of its record, 8 bytes: a record is the entry exactly as the
// format lays it out (name length, name, data length, data). Loaded entries
// point into the caller's image, which must outlive the container; a
// created or written entry gets a record of its own in an arena of the
// container until fnAdopt points them all into a new image. Records that
// follow each other in memory are written out with one copy.
// Look-ups by name try the entry last found and the one after it, then a
// hash index (a CNameTable under the process's keyed hash, so a file cannot
// choose names that collide). fnLoad builds the index, which is what finds
// a duplicate name, and it lives as long as the entries: a look-up never
// allocates. Allocation failures surface as std::bad_alloc (entries, arena)
// or CMemoryException* (the index); the caller turns them into a result.
// Not thread-safe: one user at a time.
//
// Format (little-endian, fixed-width; see docs/container-format.md):
//   magic "ZOSSFILE" (8 bytes), version (u32), entry count (u32),
//   count x { name length (u32), name bytes, data length (u32), data bytes },
//   XXH3-64 of every byte before it (u64).
#ifndef ZOUNDATA_SSFILE_SSCONTAINER_H_
#define ZOUNDATA_SSFILE_SSCONTAINER_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "Bytes.h"
#include "Compiler.h"
#include "NameHash.h"
#include "NameTable.h"

namespace zossfile {

// The format's fixed values.
extern const char g_szMagic[9];  // the 8 bytes every container opens with
const uint32_t SS_FORMAT_VERSION = 1;
const size_t SS_HEADER_SIZE = 16;            // magic, version, count
const size_t SS_CHECKSUM_SIZE = 8;           // the trailing XXH3-64
const size_t SS_ENTRY_OVERHEAD = 8;          // the two lengths of one entry
const uint32_t SS_MAX_LENGTH = 0xFFFFFFFFu;  // a name, a datum, the count

// A length field of the format (u32, least significant byte first).
inline uint32_t gfnReadLength(const char* p) {
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint32_t>(pb[0]) | static_cast<uint32_t>(pb[1]) << 8 | static_cast<uint32_t>(pb[2]) << 16 |
         static_cast<uint32_t>(pb[3]) << 24;
}

// The format's checksum of the n bytes at p (XXH3-64).
uint64_t gfnChecksum(const char* p, size_t n);

// Results of fnLoad.
enum {
  SS_LOAD_OK = 0,
  SS_LOAD_FOREIGN,  // does not start with the magic
  SS_LOAD_DAMAGED,  // starts with the magic but fails a check
};

class CSSContainer {
 public:
  CSSContainer();
  CSSContainer(const CSSContainer&) = delete;
  CSSContainer& operator=(const CSSContainer&) = delete;

  // Replaces the contents with the entries of the image pData[0..nSize).
  // On a result other than SS_LOAD_OK the container is left empty.
  int fnLoad(const char* pData, size_t nSize);

  // The index of the entry of that name, or -1. The last entry found is
  // remembered, so that the calls a caller makes in a row for one name
  // (exists, size, read; exists, write) cost one look-up, and the entry
  // after it is tried before the index, so that a walk in file order costs
  // no hash look-up at all. Never allocates, never throws.
  long fnFind(const char* pName, size_t nName) {
    // A store reads (and rewrites) its entries in the order of the file,
    // so most look-ups end here, inline and without a hash. Names are
    // unique, so a match is the entry.
    const size_t nNext = static_cast<size_t>(m_nLast + 1);  // 0 when nothing was found yet
    if (m_nLast >= 0 && fnNameIs(m_arrEntries[nNext - 1].m_pRecord, pName, nName)) return m_nLast;
    if (nNext < m_arrEntries.size() && fnNameIs(m_arrEntries[nNext].m_pRecord, pName, nName)) {
      m_nLast = static_cast<long>(nNext);
      return m_nLast;
    }
    return fnFindIndexed(pName, nName);
  }
  // Appends an empty entry of that name and gives its index; -1 when the
  // name exists or the name or the entry count would exceed the format's
  // limits.
  long fnCreate(const char* pName, size_t nName);
  // Sets entry nIndex's bytes to exactly these.
  void fnSetData(long nIndex, const void* pData, uint32_t nSize);
  // Removes each entry i for which arrDrop[i] holds (arrDrop has one flag
  // per entry); the others keep their order and the index is built anew.
  // Throws as fnLoad, the container then as it was.
  void fnRemove(const std::vector<bool>& arrDrop);
  // The name of entry nIndex and its length.
  const char* fnGetName(long nIndex) const { return fnName(m_arrEntries[nIndex].m_pRecord); }
  uint32_t fnGetNameLength(long nIndex) const { return fnNameLength(m_arrEntries[nIndex].m_pRecord); }
  size_t fnGetCount() const { return m_arrEntries.size(); }
  uint32_t fnGetDataSize(long nIndex) const {
    const char* pRecord = m_arrEntries[nIndex].m_pRecord;
    return gfnReadLength(pRecord + 4 + gfnReadLength(pRecord));
  }
  const char* fnGetData(long nIndex) const {
    const char* pRecord = m_arrEntries[nIndex].m_pRecord;
    return pRecord + 8 + gfnReadLength(pRecord);
  }

  // The size of the serialised image, or 0 when it would not fit in memory.
  size_t fnImageSize() const;
  // Writes the image into pOut, which holds fnImageSize() bytes, and
  // points every entry at its record there. Until fnAdopt, the image and
  // the arena must both stay as they are.
  void fnSerialise(char* pOut, size_t nSize);
  // Takes pImage for the image fnSerialise has just written (the same
  // buffer, or a copy of its bytes), points every entry into it and frees
  // the bytes of created and written entries. The image must outlive the
  // container or the next fnAdopt/fnLoad.
  void fnAdopt(const char* pImage);

 private:
  // One entry: the address of its record, in an image or in m_arena.
  struct CEntry {
    const char* m_pRecord;  // name length (u32), name, data length (u32), data
  };
  // The index: entry numbers by name, at most three quarters full (the
  // container's tables are large, and a lower load keeps probes short).
  typedef CNameTable<CNameBytesHash, 6> CIndex;
  // The records of created and written entries, in blocks that never move.
  class CArena {
   public:
    CArena() : m_pFree(NULL), m_nFree(0), m_pLast(NULL) {}
    // Room for nSize bytes; std::bad_alloc when memory is exhausted.
    char* fnAlloc(size_t nSize);
    // The room at p, of nOld bytes, made nNew bytes long where it is, or
    // NULL: only the last room taken from a shared block can change, and
    // only within what the block has left. Never allocates.
    char* fnResizeLast(const char* p, size_t nOld, size_t nNew);
    void fnClear();

   private:
    std::vector<std::unique_ptr<char[]>> m_arrBlocks;  // every block, freed together
    char* m_pFree;                                     // the unused rest of the last small block
    size_t m_nFree;                                    // its length
    char* m_pLast;                                     // the last room taken from that block, or NULL
  };

  void fnClear();
  // Parts of a record.
  static uint32_t fnNameLength(const char* pRecord) { return gfnReadLength(pRecord); }
  static const char* fnName(const char* pRecord) { return pRecord + 4; }
  static size_t fnRecordSize(const char* pRecord) {
    const uint32_t nName = gfnReadLength(pRecord);
    return 8 + static_cast<size_t>(nName) + gfnReadLength(pRecord + 4 + nName);
  }
  // TRUE when the record's name is the nName bytes at pName.
  static bool fnNameIs(const char* pRecord, const char* pName, size_t nName) {
    return fnNameLength(pRecord) == nName && zoSameBytes(fnName(pRecord), pName, nName);
  }
  // fnFind once the entry last found and the one after it missed: the
  // index.
  long fnFindIndexed(const char* pName, size_t nName);
  // A record of that name and data in the arena; std::bad_alloc when
  // memory is exhausted.
  const char* fnNewRecord(const char* pName, uint32_t nName, const void* pData, uint32_t nData);
  // TRUE when entries iA and iB have the same name. Out of line: the
  // open's index meets it only where two hashes agree, and its compare
  // inlined would crowd the registers of every insertion.
  ZO_NOINLINE bool fnSameNames(uint32_t iA, uint32_t iB) const;
  // Reads nCount entries from pData[SS_HEADER_SIZE..nBody); FALSE on damage.
  bool fnParse(const char* pData, size_t nBody, uint32_t nCount);
  // The hash the index keeps of a name.
  uint32_t fnHash(const char* pName, size_t nName) const {
    return static_cast<uint32_t>(m_index.fnHasher()(pName, nName));
  }

  std::vector<CEntry> m_arrEntries;  // the entries in creation order
  CIndex m_index;                    // entry numbers by name
  CArena m_arena;                    // bytes of created and written entries
  long m_nLast;                      // the entry last found or created, or -1
  const char* m_pSerialised;         // the image fnSerialise wrote last, until fnAdopt
};

}  // namespace zossfile

#endif  // ZOUNDATA_SSFILE_SSCONTAINER_H_
