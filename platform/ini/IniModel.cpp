// platform/ini/IniModel.cpp — parse, index, edit and write back an INI file.
#include "IniModel.h"

#include <string.h>

#include <algorithm>
#include <new>

namespace {

// Size of an arena block; a longer text gets a block of its own.
const size_t kArenaBlock = 64 * 1024;

// The line ends by code, as bytes.
const char* const g_arrEol[] = {"", "\n", "\r\n", "\r"};
const size_t g_arrEolLength[] = {0, 1, 2, 1};

// Room for one more element, growing the vector geometrically (reserve
// alone would grow it by one each time).
template <class T>
void sfnReserveOne(std::vector<T>& arr) {
  if (arr.size() == arr.capacity()) arr.reserve(arr.capacity() < 8 ? 8 : arr.capacity() * 2);
}

// TRUE when the active code page has double-byte characters.
bool sfnHasLeadBytes() {
  for (unsigned c = 0x80; c <= 0xFF; ++c)
    if (_ismbblead(c)) return true;
  return false;
}

}  // namespace

using zoini::fnCount;
using zoini::fnFold8;
using zoini::fnLineEnd;
using zoini::fnLoad;

CIniModel::CIniModel()
    : m_pText(""),
      m_nCodePage(_getmbcp()),
      m_iLastSection(0),
      m_nParsedLines(0),
      m_nEol(2),
      m_nBytes(0),
      m_bModified(false) {
  const bool bLeadBytes = sfnHasLeadBytes();
  m_hash.fnSetLeadBytes(bLeadBytes);
  m_eq.m_bLeadBytes = bLeadBytes;
}

void CIniModel::fnParse(const char* p, size_t n) {
  m_pText = p;
  m_arena = CArena();
  m_arrEdited.clear();
  m_arrLines.clear();
  m_arrSections.clear();
  m_sections.fnClear();
  m_iLastSection = 0;
  m_nEol = 0;
  m_nBytes = n;
  m_bModified = false;
  m_nCodePage = _getmbcp();
  const bool bLeadBytes = sfnHasLeadBytes();
  m_hash.fnSetLeadBytes(bLeadBytes);
  m_eq.m_bLeadBytes = bLeadBytes;
  // Offsets are 32 bits: a larger file does not fit the line records.
  if (n >= kNoLine) throw std::bad_alloc();

  // One record per line: counted first (LF ends most lines), so that the
  // vector is sized once.
  size_t nLines = 1 + fnCount(p, n, '\n');
  if (nLines == 1) nLines += fnCount(p, n, '\r');  // a file of CR line ends, or of one line
  m_arrLines.reserve(nLines);

  // One pass splits the lines and finds the headers, each line's first
  // byte looked at while it is at hand.
  m_arrSections.push_back(
      CSection{kNoLine, 0, 0, 0, std::string_view(), {}, kNoLine, false, false, false, {}, false, kNoLine});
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
    if (fnIsHeader(line, &svName)) {
      m_arrSections.back().m_iEnd = static_cast<uint32_t>(iLine);
      uint32_t iNext = static_cast<uint32_t>(iLine + 1);
      m_arrSections.push_back(CSection{
          static_cast<uint32_t>(iLine), iNext, iNext, 0, svName, {}, kNoLine, false, false, false, {}, false, kNoLine});
    }
  }
  m_nParsedLines = m_arrLines.size();
  if (m_nEol == 0) m_nEol = 2;  // a file without line ends gets CRLF, as a new one
  m_arrSections.back().m_iEnd = static_cast<uint32_t>(m_arrLines.size());
  // The first section of each name, indexed once the count is known.
  const size_t nSections = m_arrSections.size();
  if (nSections >= kNoLine) throw std::bad_alloc();  // beyond the table's item numbers
  m_sections.fnReserve(nSections - 1);
  for (size_t i = 1; i < nSections; ++i) {
    const std::string_view svName = m_arrSections[i].m_svName;
    m_sections.fnInsert(static_cast<uint32_t>(i), fnHash(svName),
                        [&](uint32_t iOther) { return m_eq(m_arrSections[iOther].m_svName, svName); });
  }
}

void CIniModel::fnForgetKeys(CSection& section) {
  section.m_keys.fnClear();
  section.m_bIndexed = false;
  section.m_bDuplicates = false;
  section.m_bChecked = false;
  section.m_nRun = 0;
}

void CIniModel::fnReindex() {
  m_nCodePage = _getmbcp();
  const bool bLeadBytes = sfnHasLeadBytes();
  m_hash.fnSetLeadBytes(bLeadBytes);
  m_eq.m_bLeadBytes = bLeadBytes;
  m_iLastSection = 0;
  for (CSection& section : m_arrSections) fnForgetKeys(section);
  m_sections.fnClear();
  m_sections.fnReserve(m_arrSections.size());
  for (size_t i = 1; i < m_arrSections.size(); ++i) {
    if (m_arrSections[i].m_bDeleted) continue;
    const std::string_view svName = m_arrSections[i].m_svName;
    m_sections.fnInsert(static_cast<uint32_t>(i), fnHash(svName),
                        [&](uint32_t iOther) { return m_eq(m_arrSections[iOther].m_svName, svName); });
  }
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

CIniModel::CSection* CIniModel::fnFindSection(std::string_view svSection) {
  if (!svSection.empty() && (svSection[0] == ' ' || svSection.back() == ' ')) svSection = fnTrimSpaces(svSection);
  // Calls come in runs on one section: the last one found is tried first
  // (it is the first of its name until a section is deleted).
  if (m_iLastSection != 0) {
    std::string_view svLast = m_arrSections[m_iLastSection].m_svName;
    if (svLast.size() == svSection.size() && (svLast.data() == svSection.data() || m_eq(svLast, svSection)))
      return &m_arrSections[m_iLastSection];
  }
  const uint32_t iSection = fnFindSectionIndex(svSection, NULL);
  if (iSection == CNameIndex::kNone) return NULL;
  m_iLastSection = iSection;
  return &m_arrSections[iSection];
}

uint32_t CIniModel::fnFindSectionIndex(std::string_view svSection, size_t* piSlot) const {
  return m_sections.fnFind(
      fnHash(svSection), [&](uint32_t i) { return m_eq(m_arrSections[i].m_svName, svSection); }, piSlot);
}

uint32_t CIniModel::fnFindKey(const CSection& section, std::string_view svKey, uint32_t nHash, size_t* piSlot,
                              std::string_view* psvRaw) const {
  std::string_view svName, svRaw;
  const uint32_t iLine = section.m_keys.fnFind(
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

void CIniModel::fnCheckNames(CSection& section) {
  section.m_bChecked = true;
  section.m_nFirstRepeat = kNoLine;
  const size_t nParsed = section.m_iEnd - section.m_iFirst;
  // Each line's folded name hash (odd; 0 for a line without a key), and a
  // Bloom filter of the names seen (32 bits and 5 probes per line, in
  // blocks of one cache line). Only a name whose bits are all set already
  // may have been seen: then the hashes before it are compared, and the
  // names only where the hashes agree.
  std::vector<uint32_t> arrHash(nParsed, 0);
  std::vector<uint64_t> arrSeen((nParsed * 32 / 512 + 1) * kBloomWords, 0);
  const size_t nBlocks = arrSeen.size() / kBloomWords;
  std::string_view svName, svRaw, svOther;
  for (size_t i = 0; i < nParsed; ++i) {
    if (!fnSplitKey(m_arrLines[section.m_iFirst + i], &svName, &svRaw)) continue;
    const uint64_t h = m_hash(svName);
    const uint32_t nHash = static_cast<uint32_t>(h) | 1u;
    arrHash[i] = nHash;
    uint64_t* pBlock = &arrSeen[static_cast<size_t>((static_cast<unsigned __int128>(h) * nBlocks) >> 64) * kBloomWords];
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
    if (!bAll) continue;
    for (size_t j = 0; j < i; ++j) {
      if (arrHash[j] == nHash && fnSplitKey(m_arrLines[section.m_iFirst + j], &svOther, &svRaw) &&
          m_eq(svOther, svName)) {
        section.m_nFirstRepeat = static_cast<uint32_t>(i);
        return;
      }
    }
  }
}

bool CIniModel::fnFirstInRun(CSection& section, std::string_view svKey) {
  if (section.m_nRun >= kScanRun) {
    // Long runs look the answer up: every name of the section is checked
    // once, so that a walk through a section costs one pass over it (a
    // filter probe per look-up cost about 5 ms of a 100,000-value load).
    if (!section.m_bChecked) fnCheckNames(section);
    return section.m_nRun < section.m_nFirstRepeat;
  }
  // A short run compares its lines. Each spells its name from its first
  // byte to its '=': the first eight bytes are compared folded, the rest
  // only on a match.
  size_t nKey = svKey.size();
  uint64_t nHead = fnFold8(fnLoad(svKey.data(), nKey));
  for (uint32_t i = 0; i < section.m_nRun; ++i) {
    const CLine& line = m_arrLines[section.m_iFirst + i];
    if (fnLength(line) <= nKey) continue;
    const char* pText = fnText(line);
    if (pText[nKey] == '=' && fnFold8(fnLoad(pText, nKey)) == nHead && m_eq(std::string_view(pText, nKey), svKey))
      return false;
  }
  return true;
}

uint32_t CIniModel::fnLookup(size_t iSection, std::string_view svKey, std::string_view* psvRaw) {
  CSection& section = m_arrSections[iSection];
  // Without duplicates any live line of the name is the first one; before
  // indexing, the run's filter tells.
  if (section.m_nRun < fnParsedCount(section) && !section.m_bDuplicates) {
    uint32_t iLine = section.m_iFirst + section.m_nRun;
    const CLine& line = m_arrLines[iLine];
    if (fnSpellsKey(line, svKey) && (section.m_bIndexed || fnFirstInRun(section, svKey))) {
      *psvRaw = std::string_view(fnText(line) + svKey.size() + 1, fnLength(line) - svKey.size() - 1);
      ++section.m_nRun;
      return iLine;
    }
  }
  fnIndex(section);
  uint32_t iLine = fnFindKey(section, svKey, fnHash(svKey), NULL, psvRaw);
  section.m_nRun = kNoLine;
  // The run goes on after a parsed line.
  if (iLine != kNoLine && iLine >= section.m_iFirst && iLine < section.m_iEnd)
    section.m_nRun = iLine - section.m_iFirst + 1;
  return iLine;
}

void CIniModel::fnInsertKey(CSection& section, uint32_t iLine, std::string_view svName, uint32_t nHash) {
  // One probe finds the name (a later duplicate, never found) or the free slot.
  std::string_view svOther, svRaw;
  if (!section.m_keys.fnInsert(iLine, nHash, [&](uint32_t i) {
        return fnSplitKey(m_arrLines[i], &svOther, &svRaw) && m_eq(svOther, svName);
      }))
    section.m_bDuplicates = true;
}

void CIniModel::fnIndex(CSection& section) {
  if (section.m_bIndexed) return;
  section.m_keys.fnReserve(fnBodySize(section));
  std::string_view svName, svRaw;
  fnWalkBody(section, [&](uint32_t iLine) {
    if (fnSplitKey(m_arrLines[iLine], &svName, &svRaw)) fnInsertKey(section, iLine, svName, fnHash(svName));
    return true;
  });
  section.m_bIndexed = true;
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
  return p;
}

void CIniModel::fnSetText(CLine& line, const char* pText, size_t nLength) {
  m_arrEdited.push_back(pText);
  line.m_nOffset = static_cast<uint32_t>(m_arrEdited.size() - 1);
  line.m_nBits = (line.m_nBits & ~kMaxLength) | kEdited | static_cast<uint32_t>(nLength);
}

uint32_t CIniModel::fnAddLine(const char* pText, size_t nLength) {
  CLine line = {0, static_cast<uint32_t>(m_nEol) << kEolShift};
  fnSetText(line, pText, nLength);
  m_arrLines.push_back(line);
  m_nBytes += nLength + 2;
  return static_cast<uint32_t>(m_arrLines.size() - 1);
}

bool CIniModel::fnFindValue(std::string_view svSection, std::string_view svKey, std::string_view* psvValue) {
  fnSyncCodePage();
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return false;
  if (!svKey.empty() && (svKey[0] == ' ' || svKey.back() == ' ')) svKey = fnTrimSpaces(svKey);
  std::string_view svRaw;
  if (fnLookup(static_cast<size_t>(pSection - m_arrSections.data()), svKey, &svRaw) == kNoLine) return false;
  const void* pNul = memchr(svRaw.data(), '\0', svRaw.size());
  if (pNul != NULL) svRaw = svRaw.substr(0, static_cast<const char*>(pNul) - svRaw.data());
  svRaw = fnTrim(svRaw);
  if (svRaw.size() >= 2 && (svRaw[0] == '"' || svRaw[0] == '\'') && svRaw.back() == svRaw[0])
    svRaw = svRaw.substr(1, svRaw.size() - 2);
  *psvValue = svRaw;
  return true;
}

void CIniModel::fnListSections(std::string* pstrList) {
  for (size_t i = 1; i < m_arrSections.size(); ++i) {
    const CSection& section = m_arrSections[i];
    if (section.m_bDeleted) continue;
    pstrList->append(section.m_svName.data(), section.m_svName.size());
    pstrList->push_back('\0');
  }
}

void CIniModel::fnListKeys(std::string_view svSection, std::string* pstrList) {
  fnSyncCodePage();
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return;
  std::string_view svName, svRaw;
  fnWalkBody(*pSection, [&](uint32_t iLine) {
    if (fnSplitKey(m_arrLines[iLine], &svName, &svRaw)) {
      pstrList->append(svName.data(), svName.size());
      pstrList->push_back('\0');
    }
    return true;
  });
}

uint32_t CIniModel::fnInsertAfter(CSection& section) const {
  if (section.m_nInsertAfter != kNoLine) return section.m_nInsertAfter;
  // The body backwards, from its end to its last key line: the lines
  // added after parsed line p come after it.
  size_t iAdded = section.m_arrAdded.size();
  uint32_t p = static_cast<uint32_t>(fnParsedCount(section));
  for (;; --p) {
    bool bFound = false;
    for (; iAdded > 0 && section.m_arrAdded[iAdded - 1].m_nAfter == p; --iAdded)
      if (fnIsKey(m_arrLines[section.m_arrAdded[iAdded - 1].m_iLine])) {
        bFound = true;
        break;
      }
    if (bFound || p == 0 || fnIsKey(m_arrLines[section.m_iFirst + p - 1])) break;
  }
  section.m_nInsertAfter = p;
  return p;
}

bool CIniModel::fnSetValue(std::string_view svSection, std::string_view svKey, std::string_view svValue) {
  fnSyncCodePage();
  svSection = fnTrimSpaces(svSection);
  svKey = fnTrimSpaces(svKey);
  if (svKey.size() + svValue.size() + 1 > kMaxLength || svSection.size() + 2 > kMaxLength ||
      m_arrLines.size() + 2 >= kNoLine)
    throw std::bad_alloc();  // beyond the line records' reach

  CSection* pSection = fnFindSection(svSection);
  bool bChanged = false;
  if (pSection == NULL) {
    char* pHeader = fnArenaAlloc(svSection.size() + 2);
    pHeader[0] = '[';
    memcpy(pHeader + 1, svSection.data(), svSection.size());
    pHeader[svSection.size() + 1] = ']';
    sfnReserveOne(m_arrSections);
    sfnReserveOne(m_arrLines);
    sfnReserveOne(m_arrEdited);
    // The name a read of the header gives: a tab at an end of the name
    // passed in is written, and trimmed by the read. Then it may name a
    // section there is already, of which this one is a later duplicate.
    const std::string_view svName = fnTrim(std::string_view(pHeader + 1, svSection.size()));
    m_sections.fnReserve(m_sections.fnGetCount() + 1);
    const uint32_t nHash = fnHash(svName);
    uint32_t iHeader = fnAddLine(pHeader, svSection.size() + 2);
    // No parsed lines: the body is the lines added.
    m_arrSections.push_back(CSection{iHeader, 0, 0, 0, svName, {}, 0, false, true, false, {}, false, kNoLine});
    m_sections.fnInsert(static_cast<uint32_t>(m_arrSections.size() - 1), nHash,  // room reserved: no allocation
                        [&](uint32_t iOther) { return m_eq(m_arrSections[iOther].m_svName, svName); });
    pSection = &m_arrSections.back();
    m_bModified = true;
    bChanged = true;
  }
  fnIndex(*pSection);
  std::string_view svRaw;
  uint32_t iFound = fnLookup(static_cast<size_t>(pSection - m_arrSections.data()), svKey, &svRaw);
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
  uint32_t nHash = fnHash(svName);
  // Room for every record first, so that nothing fails once the line is in.
  size_t nText = svKey.size() + 1 + svValue.size();
  char* pText = fnArenaAlloc(nText);
  memcpy(pText, svKey.data(), svKey.size());
  pText[svKey.size()] = '=';
  if (!svValue.empty()) memcpy(pText + svKey.size() + 1, svValue.data(), svValue.size());
  const uint32_t nAfter = fnInsertAfter(*pSection);
  sfnReserveOne(pSection->m_arrAdded);
  sfnReserveOne(m_arrLines);
  sfnReserveOne(m_arrEdited);
  pSection->m_keys.fnReserve(pSection->m_keys.fnGetCount() + 1);
  uint32_t iLine = fnAddLine(pText, nText);
  m_arrLines[iLine].m_nBits |= kWritten;
  // After the group of its place (the last one, but for a section whose
  // trailing lines are no keys).
  std::vector<CAdded>& arrAdded = pSection->m_arrAdded;
  if (arrAdded.empty() || arrAdded.back().m_nAfter <= nAfter) {
    arrAdded.push_back(CAdded{nAfter, iLine});
  } else {
    std::vector<CAdded>::iterator it = std::upper_bound(
        arrAdded.begin(), arrAdded.end(), nAfter, [](uint32_t n, const CAdded& added) { return n < added.m_nAfter; });
    arrAdded.insert(it, CAdded{nAfter, iLine});  // room reserved: no allocation
  }
  fnInsertKey(*pSection, iLine, fnTrim(std::string_view(pText, svKey.size())), nHash);
  m_bModified = true;
  return true;
}

bool CIniModel::fnDeleteKey(std::string_view svSection, std::string_view svKey) {
  fnSyncCodePage();
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return false;
  fnIndex(*pSection);
  svKey = fnTrimSpaces(svKey);
  uint32_t nHash = fnHash(svKey);
  size_t iSlot = 0;
  uint32_t iDeleted = fnFindKey(*pSection, svKey, nHash, &iSlot);
  if (iDeleted == kNoLine) return false;
  pSection->m_keys.fnErase(iSlot);
  m_arrLines[iDeleted].m_nBits |= kDeleted;
  pSection->m_nInsertAfter = kNoLine;  // it may have been the last key
  // A later line of the same name now comes first.
  std::string_view svName, svRaw;
  bool bPassed = false;
  fnWalkBody(*pSection, [&](uint32_t iLine) {
    if (iLine == iDeleted) {
      bPassed = true;
    } else if (bPassed && fnSplitKey(m_arrLines[iLine], &svName, &svRaw) && m_eq(svName, svKey)) {
      fnInsertKey(*pSection, iLine, svName, nHash);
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
  m_arrSections[iDeleted].m_bDeleted = true;
  m_sections.fnErase(iSlot);
  m_iLastSection = 0;
  // A later section of the name now comes first; its slot is the one just
  // freed or one the removal left free, so the insert cannot grow.
  const uint32_t nHash = fnHash(svSection);
  for (size_t i = iDeleted + 1; i < m_arrSections.size(); ++i)
    if (!m_arrSections[i].m_bDeleted && m_eq(m_arrSections[i].m_svName, svSection)) {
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
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return false;
  bool bDropped = false;
  std::string_view svName, svRaw;
  fnWalkBody(*pSection, [&](uint32_t iLine) {
    CLine& line = m_arrLines[iLine];
    if ((line.m_nBits & kWritten) == 0 && fnSplitKey(line, &svName, &svRaw) && fnOwn(svName, pContext)) {
      line.m_nBits |= kDeleted;
      bDropped = true;
    }
    return true;
  });
  if (!bDropped) return false;
  m_bModified = true;
  // A section the drop leaves without keys goes, its other lines staying.
  bool bKeys = false;
  fnWalkBody(*pSection, [&](uint32_t iLine) {
    bKeys = fnIsKey(m_arrLines[iLine]);
    return !bKeys;
  });
  if (!bKeys && pSection->m_iHeader != kNoLine) {
    fnDeleteSection(pSection->m_svName);
    return true;
  }
  // The key table and the checks of repeats are built anew when needed.
  fnForgetKeys(*pSection);
  pSection->m_nInsertAfter = kNoLine;
  return true;
}

void CIniModel::fnSerialize(std::string* pstrOut) const {
  // m_nBytes bounds the text (every line the file or an edit ever held, each
  // added line with two bytes of line end) and the line end that the last
  // line of the file may lack: the text is copied into place line by line.
  pstrOut->clear();
  pstrOut->resize(m_nBytes + 2);
  char* pOut = &(*pstrOut)[0];
  char* p = pOut;
  bool bOpenLine = false;  // the last line written has no line end yet
  auto fnEmit = [&](const CLine& line) {
    if (fnDeleted(line)) return;
    if (bOpenLine) {
      memcpy(p, g_arrEol[m_nEol], g_arrEolLength[m_nEol]);
      p += g_arrEolLength[m_nEol];
    }
    unsigned nEol = fnEol(line);
    memcpy(p, fnText(line), fnLength(line));
    p += fnLength(line);
    memcpy(p, g_arrEol[nEol], g_arrEolLength[nEol]);
    p += g_arrEolLength[nEol];
    bOpenLine = nEol == 0;
  };
  for (const CSection& section : m_arrSections) {
    if (section.m_bDeleted) {
      // A deleted section leaves its lines that are no keys.
      fnWalkBody(section, [&](uint32_t iLine) {
        if (!fnIsKey(m_arrLines[iLine])) fnEmit(m_arrLines[iLine]);
        return true;
      });
      continue;
    }
    if (section.m_iHeader != kNoLine) fnEmit(m_arrLines[section.m_iHeader]);
    fnWalkBody(section, [&](uint32_t iLine) {
      fnEmit(m_arrLines[iLine]);
      return true;
    });
  }
  pstrOut->resize(static_cast<size_t>(p - pOut));
}
