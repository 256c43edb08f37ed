// platform/ini/IniModel.h — an INI file held in memory, line for line.
//
// CIniModel parses a file's bytes once, in place, into lines (split at LF,
// CRLF or CR alone) grouped into sections: each line is a record of 8 bytes
// (an offset into the parsed bytes, its length and line end); the texts of
// lines added or edited live in an arena of large blocks. A section's parsed
// lines are contiguous, from its header to the next; a section is a record
// of 8 bytes, and what reads and edits keep of it (where a walk stands, its
// key table, the lines added to it with the place among its parsed lines
// where each goes) is made at its first read or edit, so that a file of
// nothing but headers costs little more than its lines. The first
// occurrence of each section is indexed by name; a look-up tries the line
// after the one found last first (reads mostly go through a file in order)
// and builds the section's key table (a CNameTable of line numbers under the
// keyed, case-folded hash of IniScan.h) only when that guess fails, so a
// look-up costs a compare or a hash probe and no allocation (but for the
// state of a section at its first read, and one check of a section's names
// for repeats, once a walk in order passes 32 of its lines). Edits change the
// model in place (replace one line, add one after the last key of a
// section, add a section at the end, drop lines) in O(1) amortised each;
// fnSerialize() writes the whole file back in one linear pass, every line not
// edited byte for byte. The bytes given to fnParse() are not copied: they must
// stay unchanged while the model is used. Not thread-safe: one owner at a
// time.
//
// The lines: a header's first non-blank byte is '[', its name the text up
// to the first ']' after it (or to the line's end), trimmed; a comment's
// first non-blank byte is ';'; any other line holding '=' is a key, its
// name the text before the first '=', trimmed, its value the rest. Names
// match without regard to letter case (IniScan.h, under the code page
// active at each call). Names passed in lose spaces at both ends only.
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
  void fnParse(const char* p, size_t n);

  // The readable value of key svKey in section svSection (the first section
  // and the first key of the name): the text after the key's first '=', cut
  // at a NUL byte, trimmed, and without one pair of matching quotes that
  // wraps it, as a view into the model (valid until the next edit or
  // Parse). FALSE when the section or the key is missing.
  bool fnFindValue(std::string_view svSection, std::string_view svKey, std::string_view* psvValue);
  // TRUE once fnFindValue gave a value cut at a NUL byte since fnParse() (or
  // fnForgetCutValue()).
  bool fnHasCutValue() const { return m_bCutValue; }
  // Forgets that a value was cut: a model kept from one batch for the next
  // starts that one unmarked.
  void fnForgetCutValue() { m_bCutValue = false; }
  // Appends the name of each section, zero-terminated, to *pstrList, as
  // often as the section stands in the file.
  void fnListSections(std::string* pstrList);
  // Appends the name of each key line of section svSection, zero-
  // terminated, to *pstrList, repeats included.
  void fnListKeys(std::string_view svSection, std::string* pstrList);

  // Sets the key to svValue, as given, in the line of the key (everything up
  // to its '=' kept; a last line without a line end gets one) or in a new
  // line directly after the last key of the section (keys written in a row
  // keep their order), adding the section at the end of the file when it is
  // missing. The key's line counts as written, changed or not (see
  // DropUnwritten). Returns whether the model changed.
  bool fnSetValue(std::string_view svSection, std::string_view svKey, std::string_view svValue);
  // Drops the key's line; returns whether there was one.
  bool fnDeleteKey(std::string_view svSection, std::string_view svKey);
  // Drops the section's header and its key lines; its comments, blank lines
  // and other lines stay where they are. Returns whether it existed.
  bool fnDeleteSection(std::string_view svSection);
  // Drops each key line of section svSection that no SetValue since Parse
  // wrote and whose name fnOwn(svName, pContext) claims; a section that
  // this leaves without keys goes as DeleteSection drops it. Returns
  // whether the model changed.
  bool fnDropUnwritten(std::string_view svSection, bool (*fnOwn)(std::string_view svName, void* pContext),
                       void* pContext);

  // TRUE once an edit changed the model since fnParse() (or fnMarkSaved()).
  bool fnIsModified() const { return m_bModified; }
  // TRUE once a line was added or dropped since fnParse(): only then may the
  // model's lines differ from what a parse of its serialised bytes would
  // find (which section a line that is no key belongs to, where the next
  // key of a section goes). Edits of values in place leave them alike.
  bool fnIsReshaped() const { return m_bReshaped; }
  // Bytes the texts of edited and added lines take.
  size_t fnEditedBytes() const { return m_nEditedBytes; }
  // After the model's bytes were written to its file: no line counts as
  // written any more and the model as not modified, as if it had just
  // parsed them. REQUIRES: !fnIsReshaped() (a reshaped model is parsed
  // again from its bytes instead). Never throws.
  void fnMarkSaved();
  // The file's bytes as the model now holds them. Throws std::bad_alloc.
  void fnSerialize(std::string* pstrOut) const;
  // The same bytes written into pOut, which holds fnSerializedBound()
  // bytes; gives their count. Never allocates.
  size_t fnSerializedBound() const { return m_nBytes + 2; }
  size_t fnSerializeInto(char* pOut) const;

  // The bytes trimmed around names and values in the file: blank, tab, VT,
  // FF and 0x1A (LF and CR end lines, so no line holds them).
  static bool fnIsBlank(unsigned char c) { return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D) || c == 0x1A; }
  static std::string_view fnTrim(std::string_view sv) {
    size_t b = 0, e = sv.size();
    while (b < e && fnIsBlank(static_cast<unsigned char>(sv[b]))) ++b;
    while (e > b && fnIsBlank(static_cast<unsigned char>(sv[e - 1]))) --e;
    return sv.substr(b, e - b);
  }
  // A name passed in without the spaces (0x20 only) at either end.
  static std::string_view fnTrimSpaces(std::string_view sv) {
    size_t b = 0, e = sv.size();
    while (b < e && sv[b] == ' ') ++b;
    while (e > b && sv[e - 1] == ' ') --e;
    return sv.substr(b, e - b);
  }

 private:
  // Line numbers of a section's keys, and indexes of the sections, by name.
  typedef CNameTable<zoini::CIniFoldHash, 7> CNameIndex;

  static const uint32_t kNoLine = 0xFFFFFFFFu;

  // One line in 8 bytes: where its text is, its length and its flags.
  struct CLine {
    uint32_t m_nOffset;  // offset in the parsed bytes; for an edited line, index in m_arrEdited
    uint32_t m_nBits;    // length (low 27 bits), line end (2 bits), written, deleted, edited
  };
  // A line added to a section, and where it goes: after m_nAfter of the
  // section's parsed lines (0: right after the header).
  struct CAdded {
    uint32_t m_nAfter;
    uint32_t m_iLine;
  };
  // One section in 8 bytes, as many as a file has headers: its header's
  // line number, and its state once it has one. The rest follows from the
  // lines: its name is its header's, its parsed lines run from the line
  // after the header to the next section's header (a section added has
  // none), and a deleted section's header is a deleted line.
  struct CSection {
    uint32_t m_iHeader;  // line number of the header; kNoLine for the lines before any
    uint32_t m_iState;   // 1 + index of its state in m_arrStates; 0 for none yet
  };
  // What reads and edits of a section keep, made when one first needs it
  // (a look-up that moves the run on, an index, an edit): a section that is
  // never read costs its 8 bytes only. No state reads as a run at 0, no
  // key table, no lines added, the place of the next key added not known.
  struct CSectionState {
    uint32_t m_iFirst = 0;  // the parsed lines of the body, as fnBody finds them
    uint32_t m_iEnd = 0;
    uint32_t m_nRun = 0;                // position among the parsed lines of the line a look-up tries first
    uint32_t m_nInsertAfter = kNoLine;  // m_nAfter of the next key added (after the last key); kNoLine: not known
    uint32_t m_nFirstRepeat = kNoLine;  // position of the first parsed line named as a line before it; kNoLine for none
    bool m_bIndexed = false;            // m_keys has been built
    bool m_bDuplicates = false;         // a key name occurs on more than one line
    bool m_bChecked = false;            // m_nFirstRepeat has been found
    std::vector<CAdded> m_arrAdded;     // the lines added, by m_nAfter, each group in the order added
    CNameIndex m_keys;                  // first line of each key name, once indexed
  };
  // A section's parsed lines, [m_iFirst, m_iEnd), and its state or NULL.
  struct CBody {
    uint32_t m_iFirst;
    uint32_t m_iEnd;
    CSectionState* m_pState;
  };
  // Texts of lines added or edited, in blocks that never move.
  struct CArena {
    std::vector<std::unique_ptr<char[]>> m_arrBlocks;  // every block, the current one last
    char* m_pNext = NULL;                              // free room in the current block
    size_t m_nRoom = 0;                                // bytes free at m_pNext
  };

  // Words of one block of the names' Bloom filter: 512 bits, a cache line.
  static const size_t kBloomWords = 8;
  // A line of at most this many bytes holds a name of one byte or none
  // (a key's name stands before its '='): 257 names at most, however many
  // such lines a section holds.
  static const uint32_t kShortLine = 2;
  static const size_t kShortNames = 257;
  // Runs shorter than this compare their lines instead of checking the
  // section's names.
  static const uint32_t kScanRun = 32;
  // Longest line the records hold (27 bits of length).
  static const uint32_t kMaxLength = (1u << 27) - 1;
  static const uint32_t kEolShift = 27;
  static const uint32_t kWritten = 1u << 29;
  static const uint32_t kDeleted = 1u << 30;
  static const uint32_t kEdited = 1u << 31;

  const char* fnText(const CLine& line) const {
    return (line.m_nBits & kEdited) ? m_arrEdited[line.m_nOffset] : m_pText + line.m_nOffset;
  }
  static size_t fnLength(const CLine& line) { return line.m_nBits & kMaxLength; }
  static unsigned fnEol(const CLine& line) { return (line.m_nBits >> kEolShift) & 3u; }
  static bool fnDeleted(const CLine& line) { return (line.m_nBits & kDeleted) != 0; }

  CSectionState* fnState(const CSection& section) const {
    return section.m_iState == 0 ? NULL : m_arrStates[section.m_iState - 1].get();
  }
  // The section's state, made if it has none. Throws std::bad_alloc, the
  // model as it was.
  CSectionState& fnMakeState(size_t iSection) {
    const CSection& section = m_arrSections[iSection];
    return section.m_iState != 0 ? *m_arrStates[section.m_iState - 1] : fnNewState(iSection);
  }
  CSectionState& fnNewState(size_t iSection);
  CBody fnBody(size_t iSection) const {
    const CSection& section = m_arrSections[iSection];
    if (section.m_iState != 0) {
      CSectionState* pState = m_arrStates[section.m_iState - 1].get();
      return CBody{pState->m_iFirst, pState->m_iEnd, pState};
    }
    // The lines before any header start the file; a section added has no
    // parsed lines.
    const uint32_t iFirst = section.m_iHeader == kNoLine ? 0 : section.m_iHeader + 1;
    uint32_t iEnd = iFirst;
    if (iSection + 1 < m_nParsedSections) {
      iEnd = m_arrSections[iSection + 1].m_iHeader;
    } else if (iSection < m_nParsedSections) {
      iEnd = static_cast<uint32_t>(m_nParsedLines);
    }
    return CBody{iFirst, iEnd, fnState(section)};
  }
  bool fnSectionDeleted(size_t iSection) const {
    const uint32_t iHeader = m_arrSections[iSection].m_iHeader;
    return iHeader != kNoLine && fnDeleted(m_arrLines[iHeader]);
  }
  // The trimmed name of a section with a header, a view into its header's text.
  std::string_view fnSectionName(size_t iSection) const;
  static size_t fnBodySize(const CBody& body) {
    return (body.m_iEnd - body.m_iFirst) + (body.m_pState == NULL ? 0 : body.m_pState->m_arrAdded.size());
  }
  // Calls fn(iLine) for each line of the body in file order, until it
  // returns false.
  template <class Fn>
  static void fnWalkBody(const CBody& body, Fn fn) {
    const size_t nParsed = body.m_iEnd - body.m_iFirst;
    const CAdded* pAdded = body.m_pState == NULL ? NULL : body.m_pState->m_arrAdded.data();
    const size_t nAdded = body.m_pState == NULL ? 0 : body.m_pState->m_arrAdded.size();
    size_t iAdded = 0;
    for (size_t p = 0;; ++p) {
      for (; iAdded < nAdded && pAdded[iAdded].m_nAfter == p; ++iAdded)
        if (!fn(pAdded[iAdded].m_iLine)) return;
      if (p == nParsed || !fn(static_cast<uint32_t>(body.m_iFirst + p))) return;
    }
  }

  bool fnIsHeader(const CLine& line, std::string_view* psvName) const;
  // TRUE for a live key line, with its trimmed name and the text after its '='.
  bool fnSplitKey(const CLine& line, std::string_view* psvName, std::string_view* psvRaw) const;
  bool fnIsKey(const CLine& line) const {
    std::string_view svName, svRaw;
    return fnSplitKey(line, &svName, &svRaw);
  }
  // Where the next key added to the section goes: m_nAfter of the group
  // that ends after its last key line.
  uint32_t fnInsertAfter(const CBody& body, CSectionState& state) const;
  // Brings the hash and the equality of names to the active code page,
  // indexing anew what was indexed under another.
  void fnSyncCodePage() {
    if (_getmbcp() != m_nCodePage) fnReindex();
  }
  void fnReindex();
  // Indexes the first live section of each name; the table grows with the
  // names it holds (a file of one name repeated gets a small one).
  void fnIndexSections();
  // A section's key table and the checks built on it are gone.
  static void fnForgetKeys(CSectionState& state);
  // Index of the first live section named svSection, or 0 (the lines
  // before any header have no name).
  size_t fnFindSection(std::string_view svSection);
  // Index of the first live section named svSection (trimmed), or
  // CNameIndex::kNone; *piSlot gets its slot in m_sections.
  uint32_t fnFindSectionIndex(std::string_view svSection, size_t* piSlot) const;
  // The section's state with its key table built.
  CSectionState& fnIndex(size_t iSection) {
    CSectionState& state = fnMakeState(iSection);
    if (!state.m_bIndexed) fnBuildIndex(state);
    return state;
  }
  void fnBuildIndex(CSectionState& state);
  // The most different names the body's lines can hold: one per line
  // longer than kShortLine, and at most kShortNames among the others. What
  // the key table and the check for repeats are sized by, so that lines
  // too short to name anything new (millions of empty lines, or of "=")
  // cost them nothing.
  size_t fnNameRoom(const CBody& body) const;
  // Line number of the first key svKey (trimmed, of hash nHash) of the
  // indexed section, or kNoLine; *piSlot gets its slot, *psvRaw the text
  // after its '='.
  uint32_t fnFindKey(const CSectionState& state, std::string_view svKey, uint32_t nHash, size_t* piSlot,
                     std::string_view* psvRaw = NULL) const;
  // Line number of the first key svKey (trimmed) of section
  // m_arrSections[iSection], or kNoLine; *psvRaw gets the text after its '='.
  // The line after the last one found is tried first, as callers mostly go
  // through a file in its order; the section is indexed only when that
  // guess fails.
  uint32_t fnLookup(size_t iSection, std::string_view svKey, std::string_view* psvRaw) {
    const CSection& section = m_arrSections[iSection];
    return section.m_iState != 0 ? fnLookupIn(*m_arrStates[section.m_iState - 1], svKey, psvRaw)
                                 : fnLookupFirst(iSection, svKey, psvRaw);
  }
  // fnLookup in a section that has a state, and in one that has none yet.
  // A look-up that finds nothing has asked the key table: it gives the
  // key's hash in *pnHash and the free slot where the key would go in
  // *piSlot, if asked (a write that misses adds the key there).
  uint32_t fnLookupIn(CSectionState& state, std::string_view svKey, std::string_view* psvRaw, uint32_t* pnHash = NULL,
                      size_t* piSlot = NULL);
  uint32_t fnLookupFirst(size_t iSection, std::string_view svKey, std::string_view* psvRaw);
  // Before indexing: TRUE when no line before the section's run position
  // is named svKey (every one of them was found by its exact spelling), so
  // that the line at the run position, which spells it, is its first.
  bool fnFirstInRun(CSectionState& state, std::string_view svKey);
  // Finds the section's first parsed line that repeats the name of a line
  // before it, once: lines added later repeat no name, and a line deleted
  // or edited since cannot make a line before that one a repeat.
  void fnCheckNames(CSectionState& state);
  // TRUE when line spells svKey exactly from its first byte to its first
  // '=' (then svKey is its name, unless svKey could not be a name at all).
  bool fnSpellsKey(const CLine& line, std::string_view svKey) const;
  // Adds the key of line iLine unless the table holds one of that name.
  void fnInsertKey(CSectionState& state, uint32_t iLine, std::string_view svName, uint32_t nHash);
  // The hash a table keeps of a name.
  uint32_t fnHash(std::string_view svName) const { return static_cast<uint32_t>(m_hash(svName)); }
  // Room for n bytes in the arena.
  char* fnArenaAlloc(size_t n);
  // Appends a line of the nLength bytes at pText (in the arena) to the file's lines.
  uint32_t fnAddLine(const char* pText, size_t nLength);
  // Points line at the nLength bytes at pText (in the arena); m_arrEdited has room.
  void fnSetText(CLine& line, const char* pText, size_t nLength);

  const char* m_pText;                                      // the bytes parsed (not owned), never changed
  CArena m_arena;                                           // texts of lines added or edited
  std::vector<const char*> m_arrEdited;                     // the texts of the edited and added lines, in the arena
  std::vector<CLine> m_arrLines;                            // every line, in file order, then those added
  std::vector<CSection> m_arrSections;                      // the lines before any header, then each section
  std::vector<std::unique_ptr<CSectionState>> m_arrStates;  // the states of the sections that have one
  zoini::CIniFoldHash m_hash;                               // the keyed hash of names
  zoini::CIniFoldEq m_eq;                                   // the equality of names, under the same code page
  int m_nCodePage;                                          // the code page m_hash, m_eq and the tables follow
  CNameIndex m_sections;                                    // first section of each name
  size_t m_iLastSection;                                    // the section fnFindSection found last; 0 for none
  std::string_view m_svLastSection;                         // its name
  size_t m_nParsedLines;                                    // lines that came from the bytes parsed
  size_t m_nParsedSections;                                 // sections that came from them (the first ones)
  uint8_t m_nEol;                                           // line end for the lines added
  size_t m_nBytes;        // bound of the serialised size (less the 2 bytes of a missing last line end)
  bool m_bModified;       // an edit changed the model
  bool m_bReshaped;       // a line was added or dropped since fnParse
  size_t m_nEditedBytes;  // bytes taken from m_arena
  bool m_bCutValue;       // fnFindValue cut a value at a NUL byte since fnParse or fnForgetCutValue
};

#endif  // ZOUNDATA_PLATFORM_INI_INIMODEL_H_
