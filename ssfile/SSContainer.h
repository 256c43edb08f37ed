// ssfile/SSContainer.h — the in-memory image of one container: its entries
// in creation order, a hash index over their names, and the file format.
//
// CSSContainer reads a container image with fnLoad (every length bounded by
// what remains, magic, version, checksum, no duplicate names, nothing left
// over) and writes one with fnSerialise, in one buffer. Loaded entries point
// into the caller's image, which must outlive the container; entries that
// are created or written hold their own bytes until fnAdopt points them all
// into a new image. Look-ups by name are hash
// look-ups. Allocation failures surface as std::bad_alloc; the caller turns
// them into a result. Not thread-safe: one user at a time.
//
// Format (little-endian, fixed-width; see docs/container-format.md):
//   magic "ZOSSFILE" (8 bytes), version (u32), entry count (u32),
//   count x { name length (u32), name bytes, data length (u32), data bytes },
//   XXH3-64 of every byte before it (u64).
#ifndef ZOUNDATA_SSFILE_SSCONTAINER_H_
#define ZOUNDATA_SSFILE_SSCONTAINER_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

namespace zossfile {

// The format's fixed values.
extern const char g_szMagic[9];   // the 8 bytes every container opens with
const uint32_t SS_FORMAT_VERSION = 1;
const size_t SS_HEADER_SIZE = 16;   // magic, version, count
const size_t SS_CHECKSUM_SIZE = 8;  // the trailing XXH3-64
const size_t SS_ENTRY_OVERHEAD = 8; // the two lengths of one entry
const uint32_t SS_MAX_LENGTH = 0xFFFFFFFFu;  // a name, a datum, the count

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

  // The index of the entry of that name, or -1.
  long fnFind(const char* pName, size_t nName) const;
  // Appends an empty entry; the name must not exist yet. FALSE when the
  // name or the entry count would exceed the format's limits.
  bool fnCreate(const char* pName, size_t nName);
  // Sets entry nIndex's bytes to exactly these.
  void fnSetData(long nIndex, const void* pData, uint32_t nSize);
  size_t fnGetCount() const { return m_arrEntries.size(); }
  uint32_t fnGetDataSize(long nIndex) const { return m_arrEntries[nIndex].m_nData; }
  const char* fnGetData(long nIndex) const;

  // The size of the serialised image, or 0 when it would not fit in memory.
  size_t fnImageSize() const;
  // Writes the image into pOut, which holds fnImageSize() bytes.
  void fnSerialise(char* pOut, size_t nSize) const;
  // Points every entry into pImage, an image of this container that
  // fnSerialise has just written, and frees the entries' own copies. The
  // image must outlive the container or the next fnAdopt/fnLoad.
  void fnAdopt(const char* pImage);

 private:
  struct CEntry {
    const char* m_pName;   // the name's bytes in the image, or NULL: m_strName
    const char* m_pData;   // the data's bytes in the image, or NULL: m_strData
    uint32_t m_nName;      // length of the name
    uint32_t m_nData;      // length of the data
    uint64_t m_nHash;      // XXH3-64 of the name
    std::string m_strName; // the name of an entry made by fnCreate
    std::string m_strData; // the data of an entry written since the load
  };

  const char* fnName(const CEntry& entry) const;
  void fnClear();
  // Reads nCount entries from pData[SS_HEADER_SIZE..nBody); FALSE on damage.
  bool fnParse(const char* pData, size_t nBody, uint32_t nCount);
  // Sizes the slot table for nCount entries (load at most one half).
  void fnReserve(size_t nCount);
  // Puts entry nIndex into the slot table; -1 when its name was there.
  long fnInsert(uint32_t nIndex);

  std::vector<CEntry> m_arrEntries;  // the entries in creation order
  std::vector<uint32_t> m_arrSlots;  // open-addressing table: entry index + 1, 0 empty
  size_t m_nMask;                    // m_arrSlots.size() - 1 (a power of two minus one)
};

}  // namespace zossfile

#endif  // ZOUNDATA_SSFILE_SSCONTAINER_H_
