// platform/ini/IniModel.h — an INI file held in memory, line for line.
//
// CIniModel parses a file's bytes once, in place, into lines (split at LF,
// CRLF or CR alone) grouped into sections: each line is a record of 8 bytes
// (an offset into the parsed bytes, its length and line end); the texts of
// lines added or edited live in an arena of large blocks. A section's parsed
// lines are contiguous, so only the lines added to it are listed. The first
// occurrence of each section is indexed by name; a look-up tries the line
// after the one found last first (reads mostly go through a file in order)
// and builds the section's key table (a CNameTable of line numbers under
// the keyed, ASCII-case-folded hash of IniScan.h) only when that guess
// fails, so a
// look-up costs a compare or a hash probe and no allocation (but for one
// check of a section's names for repeats, once a walk in order passes 32
// of its lines). Edits change the model in
// place (replace one line, add one at the end of a section, add a section at
// the end, drop lines) in O(1) amortised each; Serialize() writes the whole
// file back in one linear pass, every line not edited byte for byte. The
// bytes given to Parse() are not copied: they must stay unchanged while the
// model is used. Not thread-safe: one owner at a time.
#ifndef ZOUNDATA_PLATFORM_INI_INIMODEL_H_
#define ZOUNDATA_PLATFORM_INI_INIMODEL_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IniScan.h"
#include "NameTable.h"

class CIniModel {
 public:
  CIniModel();

  // Replaces the model with the parse of n bytes at p (any bytes at all),
  // which it keeps pointing into. Throws std::bad_alloc (also for a file of
  // 4 GiB or more, or a line of 128 MiB or more, beyond its line records)
  // or CMemoryException* (a name table); so may every call below but
  // IsModified.
  void Parse(const char* p, size_t n);

  // The readable value of key svKey in section svSection (names trimmed and
  // matched without regard to case): the text after the key's first '=',
  // cut at a NUL byte, trimmed, and without one pair of matching quotes that
  // wraps it, as a view into the model (valid until the next edit or
  // Parse). FALSE when the section or the key is missing.
  bool FindValue(std::string_view svSection, std::string_view svKey, std::string_view* psvValue);
  // Appends each section's name, zero-terminated, to *pstrList.
  void ListSections(std::string* pstrList) const;
  // Appends the names of section svSection's keys, each zero-terminated, to
  // *pstrList; lines starting with ';' are left out.
  void ListKeys(std::string_view svSection, std::string* pstrList);

  // Sets the key to svValue (its leading blanks dropped), adding the key at
  // the end of its section, or the section at the end of the file. Returns
  // whether the model changed.
  bool SetValue(std::string_view svSection, std::string_view svKey, std::string_view svValue);
  // Drops the key's line; returns whether there was one.
  bool DeleteKey(std::string_view svSection, std::string_view svKey);
  // Drops the section's header and all its lines; returns whether it existed.
  bool DeleteSection(std::string_view svSection);

  // TRUE once an edit changed the model since Parse().
  bool IsModified() const { return m_bModified; }
  // The file's bytes as the model now holds them. Throws std::bad_alloc.
  void Serialize(std::string* pstrOut) const;

  // The bytes trimmed around names and values: blank, tab, LF, VT, FF, CR
  // and 0x1A.
  static bool IsBlank(unsigned char c) {
    return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D) || c == 0x1A;
  }
  static std::string_view Trim(std::string_view sv) {
    size_t b = 0, e = sv.size();
    while (b < e && IsBlank(static_cast<unsigned char>(sv[b]))) ++b;
    while (e > b && IsBlank(static_cast<unsigned char>(sv[e - 1]))) --e;
    return sv.substr(b, e - b);
  }

 private:
  // Line numbers of a section's keys, and indexes of the sections, by name.
  typedef CNameTable<zoini::CIniFoldHash, 7> CNameIndex;

  // One line in 8 bytes: where its text is, its length and its flags.
  struct CLine {
    uint32_t m_nOffset;  // offset in the parsed bytes; for an edited line, index in m_arrEdited
    uint32_t m_nBits;    // length (low 27 bits), line end (2 bits), byte-order mark, deleted, edited
  };
  struct CSection {
    uint32_t m_iHeader;               // line number of the header; kNoLine for the lines before any
    uint32_t m_iFirst;                // first parsed line of the body
    uint32_t m_iEnd;                  // end of the parsed lines of the body (they are contiguous)
    uint32_t m_nRun;                  // body position of the line a look-up tries first; kNoLine for none
    std::string_view m_svName;        // the trimmed name
    std::vector<uint32_t> m_arrAdded; // line numbers of the lines added after the parsed ones
    bool m_bDeleted;                  // dropped with all its lines
    bool m_bIndexed;                  // m_keys has been built
    bool m_bDuplicates;               // a key name occurs on more than one line
    CNameIndex m_keys;                // first line of each key name, once indexed
    bool m_bChecked;                  // m_nFirstRepeat has been found
    uint32_t m_nFirstRepeat;          // position of the first parsed line named as a line before it; kNoLine for none
  };
  // Texts of lines added or edited, in blocks that never move.
  struct CArena {
    std::vector<std::unique_ptr<char[]>> m_arrBlocks;  // every block, the current one last
    char* m_pNext = NULL;                              // free room in the current block
    size_t m_nRoom = 0;                                // bytes free at m_pNext
  };

  static const uint32_t kNoLine = 0xFFFFFFFFu;
  // Words of one block of the names' Bloom filter: 512 bits, a cache line.
  static const size_t kBloomWords = 8;
  // Runs shorter than this compare their lines instead of checking the
  // section's names.
  static const uint32_t kScanRun = 32;
  // Longest line the records hold (27 bits of length).
  static const uint32_t kMaxLength = (1u << 27) - 1;
  static const uint32_t kEolShift = 27;
  static const uint32_t kBom = 1u << 29;
  static const uint32_t kDeleted = 1u << 30;
  static const uint32_t kEdited = 1u << 31;

  const char* fnText(const CLine& line) const {
    return (line.m_nBits & kEdited) ? m_arrEdited[line.m_nOffset] : m_pText + line.m_nOffset;
  }
  static size_t fnLength(const CLine& line) { return line.m_nBits & kMaxLength; }
  static unsigned fnEol(const CLine& line) { return (line.m_nBits >> kEolShift) & 3u; }
  static size_t fnSkip(const CLine& line) { return (line.m_nBits & kBom) ? 3 : 0; }
  static bool fnDeleted(const CLine& line) { return (line.m_nBits & kDeleted) != 0; }
  // Count of the body's lines, and the line number at position i of it.
  static size_t fnBodySize(const CSection& section) {
    return (section.m_iEnd - section.m_iFirst) + section.m_arrAdded.size();
  }
  static uint32_t fnBodyLine(const CSection& section, size_t i) {
    size_t nParsed = section.m_iEnd - section.m_iFirst;
    return i < nParsed ? static_cast<uint32_t>(section.m_iFirst + i) : section.m_arrAdded[i - nParsed];
  }

  bool fnIsHeader(const CLine& line, std::string_view* psvName) const;
  bool fnSplitKey(const CLine& line, std::string_view* psvName, std::string_view* psvRaw) const;
  CSection* fnFindSection(std::string_view svSection);
  // Index of the first live section named svSection (trimmed), or
  // CNameIndex::kNone; *piSlot gets its slot in m_sections.
  uint32_t fnFindSectionIndex(std::string_view svSection, size_t* piSlot) const;
  void fnIndex(CSection& section);
  // Line number of the first key svKey (trimmed, of hash nHash) of the
  // indexed section, or kNoLine; *piSlot gets its slot, *psvRaw the text
  // after its '='.
  uint32_t fnFindKey(const CSection& section, std::string_view svKey, uint32_t nHash,
                     size_t* piSlot, std::string_view* psvRaw = NULL) const;
  // Line number of the first key svKey (trimmed) of section
  // m_arrSections[iSection], or kNoLine; *psvRaw gets the text after its '='.
  // The line after the last one found is tried first, as callers mostly go
  // through a file in its order; the section is indexed only when that
  // guess fails.
  uint32_t fnLookup(size_t iSection, std::string_view svKey, std::string_view* psvRaw);
  // Before indexing: TRUE when no line before the section's run position
  // is named svKey (every one of them was found by its exact spelling), so
  // that the line at the run position, which spells it, is its first.
  bool fnFirstInRun(CSection& section, std::string_view svKey);
  // Finds the section's first parsed line that repeats the name of a line
  // before it, once: lines added later repeat no name, and a line deleted
  // or edited since cannot make a line before that one a repeat.
  void fnCheckNames(CSection& section);
  // TRUE when line spells svKey exactly from its first byte to its first '='.
  bool fnSpellsKey(const CLine& line, std::string_view svKey) const;
  // Adds the key of line iLine unless the table holds one of that name.
  void fnInsertKey(CSection& section, uint32_t iLine, std::string_view svName, uint32_t nHash);
  // The hash a table keeps of a name.
  uint32_t fnHash(std::string_view svName) const { return static_cast<uint32_t>(m_hash(svName)); }
  // Room for n bytes in the arena.
  char* fnArenaAlloc(size_t n);
  // Appends a line of the nLength bytes at pText (in the arena) to the file's lines.
  uint32_t fnAddLine(const char* pText, size_t nLength);
  // Points line at the nLength bytes at pText (in the arena); m_arrEdited has room.
  void fnSetText(CLine& line, const char* pText, size_t nLength);

  const char* m_pText;               // the bytes parsed (not owned), never changed
  CArena m_arena;                    // texts of lines added or edited
  std::vector<const char*> m_arrEdited;  // the texts of the edited and added lines, in the arena
  std::vector<CLine> m_arrLines;     // every line, in file order, then those added
  std::vector<CSection> m_arrSections;  // the lines before any header, then each section
  zoini::CIniFoldHash m_hash;        // the keyed hash of names
  CNameIndex m_sections;             // first section of each name
  size_t m_iLastSection;             // the section fnFindSection found last; 0 for none
  size_t m_nParsedLines;             // lines that came from the bytes parsed
  uint8_t m_nEol;                    // line end for the lines added
  size_t m_nBytes;                   // bound of the serialised size (less the 2 bytes of a missing last line end)
  bool m_bModified;                  // an edit changed the model
};

#endif  // ZOUNDATA_PLATFORM_INI_INIMODEL_H_
