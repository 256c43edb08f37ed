// platform/ini/IniModel.cpp — parse, index, edit and write back an INI file.
#include "IniModel.h"

#include <string.h>

#include <algorithm>
#include <new>

#include "Compiler.h"

namespace {

// Size of an arena block; a longer text gets a block of its own.
const size_t kArenaBlock = 64 * 1024;

// The lengths of the line ends by code: none, LF, CRLF, CR.
const size_t g_arrEolLength[] = {0, 1, 2, 1};

// Room for one more element, growing the vector geometrically (reserve
// alone would grow it by one each time).
template <class T>
void sfnReserveOne(std::vector<T>& arr) {
  if (arr.size() == arr.capacity()) arr.reserve(arr.capacity() < 8 ? 8 : arr.capacity() * 2);
}

// Writes line end nEol (0 none, 1 LF, 2 CRLF, 3 CR) at p; gives the byte
// after it. The lines of a file are written one by one, each with its own.
inline char* sfnPutEol(char* p, unsigned nEol) {
  switch (nEol) {
    case 1:
      *p++ = '\n';
      break;
    case 2:
      p[0] = '\r';
      p[1] = '\n';
      p += 2;
      break;
    case 3:
      *p++ = '\r';
      break;
    default:
      break;
  }
  return p;
}

// Copies a line's n bytes; most lines are short, and are copied as two
// words that may overlap (or four), without a call.
inline void sfnCopyText(char* pDst, const char* pSrc, size_t n) {
  if (n < 8 || n > 32) {
    memcpy(pDst, pSrc, n);
    return;
  }
  uint64_t a, b;
  memcpy(&a, pSrc, 8);
  memcpy(&b, pSrc + n - 8, 8);
  if (n > 16) {
    uint64_t c, d;
    memcpy(&c, pSrc + 8, 8);
    memcpy(&d, pSrc + n - 16, 8);
    memcpy(pDst + 8, &c, 8);
    memcpy(pDst + n - 16, &d, 8);
  }
  memcpy(pDst, &a, 8);
  memcpy(pDst + n - 8, &b, 8);
}

// TRUE when the active code page has double-byte characters.
bool sfnHasLeadBytes() {
  for (unsigned c = 0x80; c <= 0xFF; ++c)
    if (_ismbblead(c)) return true;
  return false;
}

}  // namespace

using zoini::fnCount;
using zoini::fnCountTwo;
using zoini::fnFold8;
using zoini::fnLineEnd;
using zoini::fnLoad;

CIniModel::CIniModel()
    : m_pText(""),
      m_nCodePage(_getmbcp()),
      m_iLastSection(0),
      m_nParsedLines(0),
      m_nParsedSections(1),
      m_nEol(2),
      m_nBytes(0),
      m_bModified(false),
      m_bReshaped(false),
      m_nEditedBytes(0),
      m_bCutValue(false) {
  const bool bLeadBytes = sfnHasLeadBytes();
  m_hash.fnSetLeadBytes(bLeadBytes);
  m_eq.m_bLeadBytes = bLeadBytes;
  m_arrSections.push_back(CSection{kNoLine, 0});
}

void CIniModel::fnParse(const char* p, size_t n) {
  m_pText = p;
  m_arena = CArena();
  m_arrEdited.clear();
  m_arrLines.clear();
  m_arrSections.clear();
  m_arrStates.clear();
  m_sections.fnClear();
  m_iLastSection = 0;
  m_nParsedLines = 0;
  m_nParsedSections = 0;
  m_nEol = 0;
  m_nBytes = n;
  m_bModified = false;
  m_bReshaped = false;
  m_nEditedBytes = 0;
  m_bCutValue = false;
  m_nCodePage = _getmbcp();
  const bool bLeadBytes = sfnHasLeadBytes();
  m_hash.fnSetLeadBytes(bLeadBytes);
  m_eq.m_bLeadBytes = bLeadBytes;
  // Offsets are 32 bits: a larger file does not fit the line records.
  if (n >= kNoLine) throw std::bad_alloc();

  // One record per line: counted first (LF ends most lines), so that the
  // vector is sized once.
  // So are the sections: every header holds a '[' and is a line (a vector
  // grown by doubling would hold up to twice the records, and both arrays
  // while it moves them).
  size_t nLines = 0, nBrackets = 0;
  fnCountTwo(p, n, '\n', '[', &nLines, &nBrackets);
  ++nLines;
  if (nLines == 1) nLines += fnCount(p, n, '\r');  // a file of CR line ends, or of one line
  m_arrLines.reserve(nLines);
  m_arrSections.reserve(1 + (nBrackets < nLines ? nBrackets : nLines));

  // One pass splits the lines and finds the headers, each line's first
  // byte looked at while it is at hand.
  m_arrSections.push_back(CSection{kNoLine, 0});
  const char* pEnd = p + n;
  const char* q = p;
  while (q < pEnd) {
    const char* b = q;
    q = fnLineEnd(q, pEnd);
    if (static_cast<size_t>(q - b) > kMaxLength) throw std::bad_alloc();  // beyond the records' reach
    const size_t nLength = static_cast<size_t>(q - b);
    uint32_t nEol = 0;
    if (q < pEnd) {
      if (*q == '\n') {
        nEol = 1;
      } else if (q + 1 < pEnd && q[1] == '\n') {
        nEol = 2;
      } else {
        nEol = 3;
      }
      q += g_arrEolLength[nEol];
      if (m_nEol == 0) m_nEol = static_cast<uint8_t>(nEol);
    }
    // The record is written in place: one built aside would be read back
    // before its two stores were done (a stall per line in the profile of
    // a 100,000-value load, gone since).
    const size_t iLine = m_arrLines.size();
    CLine& line = m_arrLines.emplace_back();
    line.m_nOffset = static_cast<uint32_t>(b - p);
    line.m_nBits = static_cast<uint32_t>(nLength) | (nEol << kEolShift);
    // Most lines start with a byte that neither is blank nor opens a header.
    // A byte-order mark is text like any other: a header behind it on the
    // first line is none.
    unsigned char c = nLength > 0 ? static_cast<unsigned char>(b[0]) : ' ';
    if (c != '[' && !fnIsBlank(c)) continue;
    std::string_view svName;
    if (fnIsHeader(line, &svName)) m_arrSections.push_back(CSection{static_cast<uint32_t>(iLine), 0});
  }
  m_nParsedLines = m_arrLines.size();
  m_nParsedSections = m_arrSections.size();
  if (m_nEol == 0) m_nEol = 2;                               // a file without line ends gets CRLF, as a new one
  if (m_nParsedSections >= kNoLine) throw std::bad_alloc();  // beyond the table's item numbers
  fnIndexSections();
}

void CIniModel::fnIndexSections() {
  for (size_t i = 1; i < m_arrSections.size(); ++i) {
    if (fnSectionDeleted(i)) continue;
    const std::string_view svName = fnSectionName(i);
    m_sections.fnInsert(static_cast<uint32_t>(i), fnHash(svName),
                        [&](uint32_t iOther) { return m_eq(fnSectionName(iOther), svName); });
  }
}

std::string_view CIniModel::fnSectionName(size_t iSection) const {
  const CLine& header = m_arrLines[m_arrSections[iSection].m_iHeader];
  // A section added has the header "[name]" of the name given, which may
  // hold a ']'.
  if (iSection >= m_nParsedSections) return fnTrim(std::string_view(fnText(header) + 1, fnLength(header) - 2));
  std::string_view svName;
  fnIsHeader(header, &svName);
  return svName;
}

CIniModel::CSectionState& CIniModel::fnNewState(size_t iSection) {
  CSection& section = m_arrSections[iSection];
  const CBody body = fnBody(iSection);
  sfnReserveOne(m_arrStates);
  m_arrStates.emplace_back(new CSectionState());  // room reserved: only the state may fail
  CSectionState& state = *m_arrStates.back();
  state.m_iFirst = body.m_iFirst;
  state.m_iEnd = body.m_iEnd;
  section.m_iState = static_cast<uint32_t>(m_arrStates.size());
  return state;
}

void CIniModel::fnForgetKeys(CSectionState& state) {
  state.m_keys.fnClear();
  state.m_bIndexed = false;
  state.m_bDuplicates = false;
  state.m_bChecked = false;
  state.m_nRun = 0;
}

void CIniModel::fnReindex() {
  m_nCodePage = _getmbcp();
  const bool bLeadBytes = sfnHasLeadBytes();
  m_hash.fnSetLeadBytes(bLeadBytes);
  m_eq.m_bLeadBytes = bLeadBytes;
  m_iLastSection = 0;
  for (std::unique_ptr<CSectionState>& pState : m_arrStates) fnForgetKeys(*pState);
  m_sections.fnClear();
  fnIndexSections();
}

bool CIniModel::fnIsHeader(const CLine& line, std::string_view* psvName) const {
  const char* pText = fnText(line);
  size_t b = 0, n = fnLength(line);
  while (b < n && fnIsBlank(static_cast<unsigned char>(pText[b]))) ++b;
  if (b >= n || pText[b] != '[') return false;
  // The name ends at the first ']'; a header needs none.
  const char* pClose = static_cast<const char*>(memchr(pText + b + 1, ']', n - b - 1));
  const size_t e = pClose != NULL ? static_cast<size_t>(pClose - pText) : n;
  *psvName = fnTrim(std::string_view(pText + b + 1, e - (b + 1)));
  return true;
}

bool CIniModel::fnSplitKey(const CLine& line, std::string_view* psvName, std::string_view* psvRaw) const {
  if (fnDeleted(line)) return false;
  const char* pBegin = fnText(line);
  size_t n = fnLength(line);
  const char* pEq = static_cast<const char*>(memchr(pBegin, '=', n));
  if (pEq == NULL) return false;
  // A comment: its first non-blank byte is ';'.
  const char* pFirst = pBegin;
  while (pFirst < pEq && fnIsBlank(static_cast<unsigned char>(*pFirst))) ++pFirst;
  if (pFirst < pEq && *pFirst == ';') return false;
  *psvName = fnTrim(std::string_view(pBegin, static_cast<size_t>(pEq - pBegin)));
  *psvRaw = std::string_view(pEq + 1, static_cast<size_t>(pBegin + n - (pEq + 1)));
  return true;
}

size_t CIniModel::fnFindSection(std::string_view svSection) {
  if (!svSection.empty() && (svSection[0] == ' ' || svSection.back() == ' ')) svSection = fnTrimSpaces(svSection);
  // Calls come in runs on one section: the last one found is tried first
  // (it is the first of its name until a section is deleted).
  if (m_iLastSection != 0) {
    const std::string_view svLast = m_svLastSection;
    if (svLast.size() == svSection.size() && (svLast.data() == svSection.data() || m_eq(svLast, svSection)))
      return m_iLastSection;
  }
  const uint32_t iSection = fnFindSectionIndex(svSection, NULL);
  if (iSection == CNameIndex::kNone) return 0;
  m_iLastSection = iSection;
  m_svLastSection = fnSectionName(iSection);
  return iSection;
}

uint32_t CIniModel::fnFindSectionIndex(std::string_view svSection, size_t* piSlot) const {
  return m_sections.fnFind(
      fnHash(svSection), [&](uint32_t i) { return m_eq(fnSectionName(i), svSection); }, piSlot);
}

uint32_t CIniModel::fnFindKey(const CSectionState& state, std::string_view svKey, uint32_t nHash, size_t* piSlot,
                              std::string_view* psvRaw) const {
  std::string_view svName, svRaw;
  const uint32_t iLine = state.m_keys.fnFind(
      nHash,
      [&](uint32_t i) {
        const CLine& line = m_arrLines[i];
        // Most lines spell the key exactly, from their first byte to the '=';
        // svKey is trimmed, so then it is the line's name when it holds no '='.
        if (fnSpellsKey(line, svKey)) {
          svRaw = std::string_view(fnText(line) + svKey.size() + 1, fnLength(line) - svKey.size() - 1);
          return true;
        }
        return fnSplitKey(line, &svName, &svRaw) && m_eq(svName, svKey);
      },
      piSlot);
  if (iLine == CNameIndex::kNone) return kNoLine;
  if (psvRaw != NULL) *psvRaw = svRaw;
  return iLine;
}

bool CIniModel::fnSpellsKey(const CLine& line, std::string_view svKey) const {
  if (fnDeleted(line) || fnLength(line) <= svKey.size()) return false;
  // A name has no blank at either end and does not begin a comment.
  if (!svKey.empty() && (fnIsBlank(static_cast<unsigned char>(svKey[0])) || svKey[0] == ';' ||
                         fnIsBlank(static_cast<unsigned char>(svKey.back()))))
    return false;
  const char* pText = fnText(line);
  return pText[svKey.size()] == '=' && memcmp(pText, svKey.data(), svKey.size()) == 0 &&
         memchr(svKey.data(), '=', svKey.size()) == NULL;
}

size_t CIniModel::fnNameRoom(const CBody& body) const {
  // The parsed lines are one run of records, counted in a loop of their
  // own; then the lines added.
  size_t nShort = 0;
  const CLine* pLines = m_arrLines.data();
  for (uint32_t i = body.m_iFirst; i < body.m_iEnd; ++i) nShort += fnLength(pLines[i]) <= kShortLine ? 1 : 0;
  if (body.m_pState != NULL)
    for (const CAdded& added : body.m_pState->m_arrAdded)
      nShort += fnLength(pLines[added.m_iLine]) <= kShortLine ? 1 : 0;
  const size_t nLong = fnBodySize(body) - nShort;
  return nLong + (nShort < kShortNames ? nShort : kShortNames);
}

void CIniModel::fnCheckNames(CSectionState& state) {
  state.m_bChecked = true;
  state.m_nFirstRepeat = kNoLine;
  const size_t nParsed = state.m_iEnd - state.m_iFirst;
  // The folded name hash of each key line before the one at hand, by its
  // position, and a Bloom filter of the names seen (32 bits and 5 probes
  // per name the lines can hold, in blocks of one cache line). Only a name
  // whose bits are all set already may have been seen: then the hashes
  // before it are compared, and the names only where the hashes agree. The
  // hashes are kept for the key lines alone, as they come: a section of
  // lines that name nothing, or nothing new, costs them nothing (the walk
  // ends at the first repeat).
  struct CKeyHash {
    uint32_t m_nPos;
    uint32_t m_nHash;
  };
  const size_t nNames = fnNameRoom(CBody{state.m_iFirst, state.m_iEnd, NULL});
  // Room for one hash per name, written only as key lines come.
  std::unique_ptr<CKeyHash[]> arrHash(new CKeyHash[nNames]);
  size_t nHashes = 0;
  std::vector<uint64_t> arrSeen((nNames * 32 / 512 + 1) * kBloomWords, 0);
  const size_t nBlocks = arrSeen.size() / kBloomWords;
  std::string_view svName, svRaw, svOther;
  for (size_t i = 0; i < nParsed; ++i) {
    if (!fnSplitKey(m_arrLines[state.m_iFirst + i], &svName, &svRaw)) continue;
    const uint64_t h = m_hash(svName);
    const uint32_t nHash = static_cast<uint32_t>(h);
    uint64_t* pBlock = &arrSeen[static_cast<size_t>(zoMulHigh64(h, nBlocks)) * kBloomWords];
    // Five 9-bit places in the block, from bits the block's choice did not use.
    const uint64_t g = (h ^ (h >> 29)) * 0xBF58476D1CE4E5B9ULL;
    bool bAll = true;
    for (int k = 0; k < 5; ++k) {
      const unsigned nPos = static_cast<unsigned>(g >> (9 * k)) & 511u;
      const uint64_t nBit = 1ULL << (nPos & 63);
      uint64_t& nWord = pBlock[nPos >> 6];
      bAll &= (nWord & nBit) != 0;
      nWord |= nBit;
    }
    if (bAll) {
      for (size_t j = 0; j < nHashes; ++j) {
        const CKeyHash& other = arrHash[j];
        if (other.m_nHash == nHash && fnSplitKey(m_arrLines[state.m_iFirst + other.m_nPos], &svOther, &svRaw) &&
            m_eq(svOther, svName)) {
          state.m_nFirstRepeat = static_cast<uint32_t>(i);
          return;
        }
      }
    }
    // Each name is new here (its repeat ended the walk), and the lines hold
    // no more names than there is room for; were they to, the line would
    // count as a repeat, which only sends look-ups to the key table.
    if (nHashes == nNames) {
      state.m_nFirstRepeat = static_cast<uint32_t>(i);
      return;
    }
    arrHash[nHashes++] = CKeyHash{static_cast<uint32_t>(i), nHash};
  }
}

bool CIniModel::fnFirstInRun(CSectionState& state, std::string_view svKey) {
  const uint32_t nRun = state.m_nRun;
  if (nRun >= kScanRun) {
    // Long runs look the answer up: every name of the section is checked
    // once, so that a walk through a section costs one pass over it (a
    // filter probe per look-up cost about 5 ms of a 100,000-value load).
    if (!state.m_bChecked) fnCheckNames(state);
    return nRun < state.m_nFirstRepeat;
  }
  // A short run compares its lines. Each spells its name from its first
  // byte to its '=': the first eight bytes are compared folded, the rest
  // only on a match.
  size_t nKey = svKey.size();
  uint64_t nHead = fnFold8(fnLoad(svKey.data(), nKey));
  for (uint32_t i = 0; i < nRun; ++i) {
    const CLine& line = m_arrLines[state.m_iFirst + i];
    if (fnLength(line) <= nKey) continue;
    const char* pText = fnText(line);
    if (pText[nKey] == '=' && fnFold8(fnLoad(pText, nKey)) == nHead && m_eq(std::string_view(pText, nKey), svKey))
      return false;
  }
  return true;
}

uint32_t CIniModel::fnLookupFirst(size_t iSection, std::string_view svKey, std::string_view* psvRaw) {
  // A section without a state has its run at its first line, which needs
  // no check of the lines before it.
  const CBody body = fnBody(iSection);
  if (body.m_iFirst < body.m_iEnd && fnSpellsKey(m_arrLines[body.m_iFirst], svKey)) {
    CSectionState& state = fnMakeState(iSection);  // the first read of a section makes its state
    const CLine& line = m_arrLines[body.m_iFirst];
    *psvRaw = std::string_view(fnText(line) + svKey.size() + 1, fnLength(line) - svKey.size() - 1);
    state.m_nRun = 1;
    return body.m_iFirst;
  }
  return fnLookupIn(fnMakeState(iSection), svKey, psvRaw);
}

uint32_t CIniModel::fnLookupIn(CSectionState& state, std::string_view svKey, std::string_view* psvRaw, uint32_t* pnHash,
                               size_t* piSlot) {
  // Without duplicates any live line of the name is the first one; before
  // indexing, the run's filter tells.
  if (state.m_nRun < state.m_iEnd - state.m_iFirst && !state.m_bDuplicates) {
    const uint32_t iLine = state.m_iFirst + state.m_nRun;
    const CLine& line = m_arrLines[iLine];
    if (fnSpellsKey(line, svKey) && (state.m_bIndexed || fnFirstInRun(state, svKey))) {
      *psvRaw = std::string_view(fnText(line) + svKey.size() + 1, fnLength(line) - svKey.size() - 1);
      ++state.m_nRun;
      return iLine;
    }
  }
  if (!state.m_bIndexed) fnBuildIndex(state);
  const uint32_t nHash = fnHash(svKey);
  if (pnHash != NULL) *pnHash = nHash;
  const uint32_t iLine = fnFindKey(state, svKey, nHash, piSlot, psvRaw);
  state.m_nRun = kNoLine;
  // The run goes on after a parsed line.
  if (iLine != kNoLine && iLine >= state.m_iFirst && iLine < state.m_iEnd) state.m_nRun = iLine - state.m_iFirst + 1;
  return iLine;
}

void CIniModel::fnInsertKey(CSectionState& state, uint32_t iLine, std::string_view svName, uint32_t nHash) {
  // One probe finds the name (a later duplicate, never found) or the free slot.
  std::string_view svOther, svRaw;
  if (!state.m_keys.fnInsert(iLine, nHash, [&](uint32_t i) {
        return fnSplitKey(m_arrLines[i], &svOther, &svRaw) && m_eq(svOther, svName);
      }))
    state.m_bDuplicates = true;
}

void CIniModel::fnBuildIndex(CSectionState& state) {
  const CBody body{state.m_iFirst, state.m_iEnd, &state};
  // Room for every name the lines can hold, at once: a table sized by the
  // lines themselves would take several times the file for a section of
  // millions of empty lines or "=" lines (of one name).
  state.m_keys.fnReserve(fnNameRoom(body));
  std::string_view svName, svRaw;
  fnWalkBody(body, [&](uint32_t iLine) {
    if (fnSplitKey(m_arrLines[iLine], &svName, &svRaw)) fnInsertKey(state, iLine, svName, fnHash(svName));
    return true;
  });
  state.m_bIndexed = true;
}

char* CIniModel::fnArenaAlloc(size_t n) {
  if (n > m_arena.m_nRoom) {
    size_t nBlock = n > kArenaBlock ? n : kArenaBlock;
    sfnReserveOne(m_arena.m_arrBlocks);
    m_arena.m_arrBlocks.emplace_back(new char[nBlock]);
    m_arena.m_pNext = m_arena.m_arrBlocks.back().get();
    m_arena.m_nRoom = nBlock;
  }
  char* p = m_arena.m_pNext;
  m_arena.m_pNext += n;
  m_arena.m_nRoom -= n;
  m_nEditedBytes += n;
  return p;
}

void CIniModel::fnMarkSaved() {
  for (CLine& line : m_arrLines) line.m_nBits &= ~kWritten;
  m_bModified = false;
}

void CIniModel::fnSetText(CLine& line, const char* pText, size_t nLength) {
  m_arrEdited.push_back(pText);
  line.m_nOffset = static_cast<uint32_t>(m_arrEdited.size() - 1);
  line.m_nBits = (line.m_nBits & ~kMaxLength) | kEdited | static_cast<uint32_t>(nLength);
}

uint32_t CIniModel::fnAddLine(const char* pText, size_t nLength) {
  // The record is written in place, as the parse writes its records: one
  // built aside and copied in is read back before its stores are done.
  m_arrEdited.push_back(pText);
  CLine& line = m_arrLines.emplace_back();
  line.m_nOffset = static_cast<uint32_t>(m_arrEdited.size() - 1);
  line.m_nBits = static_cast<uint32_t>(m_nEol) << kEolShift | kEdited | static_cast<uint32_t>(nLength);
  m_nBytes += nLength + 2;
  m_bReshaped = true;
  return static_cast<uint32_t>(m_arrLines.size() - 1);
}

bool CIniModel::fnFindValue(std::string_view svSection, std::string_view svKey, std::string_view* psvValue) {
  fnSyncCodePage();
  const size_t iSection = fnFindSection(svSection);
  if (iSection == 0) return false;
  if (!svKey.empty() && (svKey[0] == ' ' || svKey.back() == ' ')) svKey = fnTrimSpaces(svKey);
  std::string_view svRaw;
  if (fnLookup(iSection, svKey, &svRaw) == kNoLine) return false;
  const void* pNul = memchr(svRaw.data(), '\0', svRaw.size());
  if (pNul != NULL) {
    svRaw = svRaw.substr(0, static_cast<const char*>(pNul) - svRaw.data());
    m_bCutValue = true;
  }
  svRaw = fnTrim(svRaw);
  if (svRaw.size() >= 2 && (svRaw[0] == '"' || svRaw[0] == '\'') && svRaw.back() == svRaw[0])
    svRaw = svRaw.substr(1, svRaw.size() - 2);
  *psvValue = svRaw;
  return true;
}

void CIniModel::fnListSections(std::string* pstrList) {
  for (size_t i = 1; i < m_arrSections.size(); ++i) {
    if (fnSectionDeleted(i)) continue;
    const std::string_view svName = fnSectionName(i);
    pstrList->append(svName.data(), svName.size());
    pstrList->push_back('\0');
  }
}

void CIniModel::fnListKeys(std::string_view svSection, std::string* pstrList) {
  fnSyncCodePage();
  const size_t iSection = fnFindSection(svSection);
  if (iSection == 0) return;
  std::string_view svName, svRaw;
  fnWalkBody(fnBody(iSection), [&](uint32_t iLine) {
    if (fnSplitKey(m_arrLines[iLine], &svName, &svRaw)) {
      pstrList->append(svName.data(), svName.size());
      pstrList->push_back('\0');
    }
    return true;
  });
}

uint32_t CIniModel::fnInsertAfter(const CBody& body, CSectionState& state) const {
  if (state.m_nInsertAfter != kNoLine) return state.m_nInsertAfter;
  // The body backwards, from its end to its last key line: the lines
  // added after parsed line p come after it.
  const std::vector<CAdded>& arrAdded = state.m_arrAdded;
  size_t iAdded = arrAdded.size();
  uint32_t p = body.m_iEnd - body.m_iFirst;
  for (;; --p) {
    bool bFound = false;
    for (; iAdded > 0 && arrAdded[iAdded - 1].m_nAfter == p; --iAdded)
      if (fnIsKey(m_arrLines[arrAdded[iAdded - 1].m_iLine])) {
        bFound = true;
        break;
      }
    if (bFound || p == 0 || fnIsKey(m_arrLines[body.m_iFirst + p - 1])) break;
  }
  state.m_nInsertAfter = p;
  return p;
}

bool CIniModel::fnSetValue(std::string_view svSection, std::string_view svKey, std::string_view svValue) {
  fnSyncCodePage();
  svSection = fnTrimSpaces(svSection);
  svKey = fnTrimSpaces(svKey);
  if (svKey.size() + svValue.size() + 1 > kMaxLength || svSection.size() + 2 > kMaxLength ||
      m_arrLines.size() + 2 >= kNoLine)
    throw std::bad_alloc();  // beyond the line records' reach

  size_t iSection = fnFindSection(svSection);
  bool bChanged = false;
  if (iSection == 0) {
    char* pHeader = fnArenaAlloc(svSection.size() + 2);
    pHeader[0] = '[';
    memcpy(pHeader + 1, svSection.data(), svSection.size());
    pHeader[svSection.size() + 1] = ']';
    sfnReserveOne(m_arrSections);
    sfnReserveOne(m_arrLines);
    sfnReserveOne(m_arrEdited);
    sfnReserveOne(m_arrStates);
    // An added section is edited at once: it comes with its state, indexed
    // (it has no lines yet), the next key going right after the header.
    std::unique_ptr<CSectionState> pState(new CSectionState());
    pState->m_bIndexed = true;
    pState->m_nInsertAfter = 0;
    // The name a read of the header gives: a tab at an end of the name
    // passed in is written, and trimmed by the read. Then it may name a
    // section there is already, of which this one is a later duplicate.
    const std::string_view svName = fnTrim(std::string_view(pHeader + 1, svSection.size()));
    m_sections.fnReserve(m_sections.fnGetCount() + 1);
    const uint32_t nHash = fnHash(svName);
    uint32_t iHeader = fnAddLine(pHeader, svSection.size() + 2);
    pState->m_iFirst = pState->m_iEnd = iHeader + 1;
    // Room reserved: nothing below allocates.
    m_arrStates.push_back(std::move(pState));
    m_arrSections.push_back(CSection{iHeader, static_cast<uint32_t>(m_arrStates.size())});
    m_sections.fnInsert(static_cast<uint32_t>(m_arrSections.size() - 1), nHash,
                        [&](uint32_t iOther) { return m_eq(fnSectionName(iOther), svName); });
    iSection = m_arrSections.size() - 1;
    m_bModified = true;
    bChanged = true;
  }
  // The key is looked up as a read looks it up: a save that rewrites the
  // keys of a file in their order finds each at the section's run, and
  // the section is indexed only once a key is not there (every new key).
  CSectionState& state = fnMakeState(iSection);
  std::string_view svRaw;
  uint32_t nKeyHash = 0;  // given by a look-up that misses, with the free slot of the key
  size_t iKeySlot = 0;
  uint32_t iFound = fnLookupIn(state, svKey, &svRaw, &nKeyHash, &iKeySlot);
  if (iFound != kNoLine) {
    CLine& line = m_arrLines[iFound];
    line.m_nBits |= kWritten;
    // Nothing to change when the line holds the value, or reads as it and
    // it has no blanks that the read would trim.
    if (svRaw == svValue || (fnTrim(svRaw) == svValue && fnTrim(svValue) == svValue)) return bChanged;
    // Everything up to the '=' stays as it was: indentation, spelling, case.
    const char* pOld = fnText(line);
    size_t nPrefix = static_cast<size_t>(svRaw.data() - pOld);
    if (nPrefix + svValue.size() > kMaxLength) throw std::bad_alloc();
    char* pText = fnArenaAlloc(nPrefix + svValue.size());
    sfnReserveOne(m_arrEdited);
    memcpy(pText, pOld, nPrefix);
    if (!svValue.empty()) memcpy(pText + nPrefix, svValue.data(), svValue.size());
    m_nBytes += nPrefix + svValue.size() + 2;
    fnSetText(line, pText, nPrefix + svValue.size());
    // The last line of a file without a final line end gets one.
    if (fnEol(line) == 0) line.m_nBits |= static_cast<uint32_t>(m_nEol) << kEolShift;
    m_bModified = true;
    return true;
  }
  // The line's name as a read gives it (a tab at an end is written, and
  // trimmed by the read).
  const std::string_view svName = fnTrim(svKey);
  const bool bLookedUp = svName.size() == svKey.size();  // the look-up's hash and slot are the name's
  const uint32_t nHash = bLookedUp ? nKeyHash : fnHash(svName);
  // Room for every record first, so that nothing fails once the line is in.
  size_t nText = svKey.size() + 1 + svValue.size();
  char* pText = fnArenaAlloc(nText);
  memcpy(pText, svKey.data(), svKey.size());
  pText[svKey.size()] = '=';
  if (!svValue.empty()) memcpy(pText + svKey.size() + 1, svValue.data(), svValue.size());
  const uint32_t nAfter = fnInsertAfter(fnBody(iSection), state);
  std::vector<CAdded>& arrAdded = state.m_arrAdded;
  sfnReserveOne(arrAdded);
  sfnReserveOne(m_arrLines);
  sfnReserveOne(m_arrEdited);
  const size_t nSlots = state.m_keys.fnGetSlots();
  // A table that grows by new keys grows with room for half as many again:
  // every new key's look-up misses, and a miss probes to the end of its
  // run, which a table filled to the brim makes long (a section of 50,000
  // new keys probed some twenty slots for each).
  const size_t nKeys = state.m_keys.fnGetCount() + 1;
  state.m_keys.fnReserve(nKeys + nKeys / 2);
  const bool bSlotKept = bLookedUp && state.m_keys.fnGetSlots() == nSlots;  // the table did not grow
  uint32_t iLine = fnAddLine(pText, nText);
  m_arrLines[iLine].m_nBits |= kWritten;
  // After the group of its place (the last one, but for a section whose
  // trailing lines are no keys).
  if (arrAdded.empty() || arrAdded.back().m_nAfter <= nAfter) {
    // Written in place (a record copied in from the stack stalls).
    CAdded& added = arrAdded.emplace_back();
    added.m_nAfter = nAfter;
    added.m_iLine = iLine;
  } else {
    std::vector<CAdded>::iterator it = std::upper_bound(
        arrAdded.begin(), arrAdded.end(), nAfter, [](uint32_t n, const CAdded& added) { return n < added.m_nAfter; });
    arrAdded.insert(it, CAdded{nAfter, iLine});  // room reserved: no allocation
  }
  // A name the look-up did not find goes into the free slot it ended at;
  // a table grown since, or a name trimmed further, is probed again.
  if (bSlotKept)
    state.m_keys.fnPlace(iKeySlot, iLine, nHash);
  else
    fnInsertKey(state, iLine, fnTrim(std::string_view(pText, svKey.size())), nHash);
  m_bModified = true;
  return true;
}

bool CIniModel::fnDeleteKey(std::string_view svSection, std::string_view svKey) {
  fnSyncCodePage();
  const size_t iSection = fnFindSection(svSection);
  if (iSection == 0) return false;
  CSectionState& state = fnIndex(iSection);
  svKey = fnTrimSpaces(svKey);
  uint32_t nHash = fnHash(svKey);
  size_t iSlot = 0;
  uint32_t iDeleted = fnFindKey(state, svKey, nHash, &iSlot);
  if (iDeleted == kNoLine) return false;
  state.m_keys.fnErase(iSlot);
  m_arrLines[iDeleted].m_nBits |= kDeleted;
  m_bReshaped = true;
  state.m_nInsertAfter = kNoLine;  // it may have been the last key
  // A later line of the same name now comes first.
  std::string_view svName, svRaw;
  bool bPassed = false;
  fnWalkBody(fnBody(iSection), [&](uint32_t iLine) {
    if (iLine == iDeleted) {
      bPassed = true;
    } else if (bPassed && fnSplitKey(m_arrLines[iLine], &svName, &svRaw) && m_eq(svName, svKey)) {
      fnInsertKey(state, iLine, svName, nHash);
      return false;
    }
    return true;
  });
  m_bModified = true;
  return true;
}

bool CIniModel::fnDeleteSection(std::string_view svSection) {
  fnSyncCodePage();
  svSection = fnTrimSpaces(svSection);
  size_t iSlot = 0;
  const uint32_t iDeleted = fnFindSectionIndex(svSection, &iSlot);
  if (iDeleted == CNameIndex::kNone) return false;
  // Its header goes as a deleted line; its body stays for the lines that
  // are no keys.
  m_arrLines[m_arrSections[iDeleted].m_iHeader].m_nBits |= kDeleted;
  m_bReshaped = true;
  m_sections.fnErase(iSlot);
  m_iLastSection = 0;
  // A later section of the name now comes first; its slot is the one just
  // freed or one the removal left free, so the insert cannot grow.
  const uint32_t nHash = fnHash(svSection);
  for (size_t i = iDeleted + 1; i < m_arrSections.size(); ++i)
    if (!fnSectionDeleted(i) && m_eq(fnSectionName(i), svSection)) {
      const size_t iFree = m_sections.fnProbe(nHash, [](uint32_t) { return false; });
      m_sections.fnPlace(iFree, static_cast<uint32_t>(i), nHash);
      break;
    }
  m_bModified = true;
  return true;
}

bool CIniModel::fnDropUnwritten(std::string_view svSection, bool (*fnOwn)(std::string_view svName, void* pContext),
                                void* pContext) {
  fnSyncCodePage();
  const size_t iSection = fnFindSection(svSection);
  if (iSection == 0) return false;
  bool bDropped = false;
  std::string_view svName, svRaw;
  fnWalkBody(fnBody(iSection), [&](uint32_t iLine) {
    CLine& line = m_arrLines[iLine];
    if ((line.m_nBits & kWritten) == 0 && fnSplitKey(line, &svName, &svRaw) && fnOwn(svName, pContext)) {
      line.m_nBits |= kDeleted;
      bDropped = true;
    }
    return true;
  });
  if (!bDropped) return false;
  m_bModified = true;
  m_bReshaped = true;
  // A section the drop leaves without keys goes, its other lines staying.
  bool bKeys = false;
  fnWalkBody(fnBody(iSection), [&](uint32_t iLine) {
    bKeys = fnIsKey(m_arrLines[iLine]);
    return !bKeys;
  });
  if (!bKeys && m_arrSections[iSection].m_iHeader != kNoLine) {
    fnDeleteSection(fnSectionName(iSection));
    return true;
  }
  // The key table and the checks of repeats are built anew when needed.
  CSectionState* pState = fnState(m_arrSections[iSection]);
  if (pState != NULL) {
    fnForgetKeys(*pState);
    pState->m_nInsertAfter = kNoLine;
  }
  return true;
}

void CIniModel::fnSerialize(std::string* pstrOut) const {
  pstrOut->clear();
  pstrOut->resize(fnSerializedBound());
  pstrOut->resize(fnSerializeInto(&(*pstrOut)[0]));
}

size_t CIniModel::fnSerializeInto(char* pOut) const {
  // m_nBytes bounds the text (every line the file or an edit ever held, each
  // added line with two bytes of line end) and the line end that the last
  // line of the file may lack: the text is copied into place line by line.
  char* p = pOut;
  bool bOpenLine = false;  // the last line written has no line end yet
  auto fnEmit = [&](const CLine& line) {
    if (fnDeleted(line)) return;
    if (bOpenLine) p = sfnPutEol(p, m_nEol);
    unsigned nEol = fnEol(line);
    sfnCopyText(p, fnText(line), fnLength(line));
    p += fnLength(line);
    p = sfnPutEol(p, nEol);
    bOpenLine = nEol == 0;
  };
  for (size_t i = 0; i < m_arrSections.size(); ++i) {
    const CBody body = fnBody(i);
    if (fnSectionDeleted(i)) {
      // A deleted section leaves its lines that are no keys.
      fnWalkBody(body, [&](uint32_t iLine) {
        if (!fnIsKey(m_arrLines[iLine])) fnEmit(m_arrLines[iLine]);
        return true;
      });
      continue;
    }
    const uint32_t iHeader = m_arrSections[i].m_iHeader;
    if (iHeader != kNoLine) fnEmit(m_arrLines[iHeader]);
    fnWalkBody(body, [&](uint32_t iLine) {
      fnEmit(m_arrLines[iLine]);
      return true;
    });
  }
  return static_cast<size_t>(p - pOut);
}
