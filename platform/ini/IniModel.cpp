// platform/ini/IniModel.cpp — parse, index, edit and write back an INI file.
#include "IniModel.h"

#include <string.h>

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
void fnReserveOne(std::vector<T>& arr) {
  if (arr.size() == arr.capacity()) arr.reserve(arr.capacity() < 8 ? 8 : arr.capacity() * 2);
}

}  // namespace

using zoini::CIniFoldEq;
using zoini::fnCount;
using zoini::fnFold8;
using zoini::fnLineEnd;
using zoini::fnLoad;

CIniModel::CIniModel()
    : m_pText(""), m_iLastSection(0), m_nParsedLines(0), m_nEol(2), m_nBytes(0), m_bModified(false) {}

void CIniModel::Parse(const char* p, size_t n) {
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
  // Offsets are 32 bits: a larger file does not fit the line records.
  if (n >= kNoLine) throw std::bad_alloc();

  // One record per line: counted first (LF ends most lines), so that the
  // vector is sized once.
  size_t nLines = 1 + fnCount(p, n, '\n');
  if (nLines == 1) nLines += fnCount(p, n, '\r');  // a file of CR line ends, or of one line
  m_arrLines.reserve(nLines);

  // One pass splits the lines and finds the headers, each line's first
  // byte looked at while it is at hand.
  m_arrSections.push_back(CSection{kNoLine, 0, 0, 0, std::string_view(), {}, false, false, false, {}, false, kNoLine});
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
    // A UTF-8 byte-order mark is kept but not taken for text.
    size_t nSkip = 0;
    if (iLine == 0 && nLength >= 3 && memcmp(b, "\xEF\xBB\xBF", 3) == 0) {
      line.m_nBits |= kBom;
      nSkip = 3;
    }
    // Most lines start with a byte that neither is blank nor opens a header.
    unsigned char c = nLength > nSkip ? static_cast<unsigned char>(b[nSkip]) : ' ';
    if (c != '[' && !IsBlank(c)) continue;
    std::string_view svName;
    if (fnIsHeader(line, &svName)) {
      m_arrSections.back().m_iEnd = static_cast<uint32_t>(iLine);
      uint32_t iNext = static_cast<uint32_t>(iLine + 1);
      m_arrSections.push_back(CSection{static_cast<uint32_t>(iLine), iNext, iNext, 0, svName, {}, false, false, false, {}, false, kNoLine});
    }
  }
  m_nParsedLines = m_arrLines.size();
  if (m_nEol == 0) m_nEol = 2;  // a file without line ends gets CRLF, as a new one
  m_arrSections.back().m_iEnd = static_cast<uint32_t>(m_arrLines.size());
  // The first section of each name, indexed once the count is known.
  const size_t nSections = m_arrSections.size();
  if (nSections >= kNoLine) throw std::bad_alloc();  // beyond the table's item numbers
  m_sections.fnReserve(nSections - 1);
  CIniFoldEq eq;
  for (size_t i = 1; i < nSections; ++i) {
    const std::string_view svName = m_arrSections[i].m_svName;
    m_sections.fnInsert(static_cast<uint32_t>(i), fnHash(svName),
                        [&](uint32_t iOther) { return eq(m_arrSections[iOther].m_svName, svName); });
  }
}

bool CIniModel::fnIsHeader(const CLine& line, std::string_view* psvName) const {
  const char* pText = fnText(line);
  size_t b = fnSkip(line), n = fnLength(line);
  while (b < n && IsBlank(static_cast<unsigned char>(pText[b]))) ++b;
  if (b >= n || pText[b] != '[') return false;
  size_t e = n;
  while (e > b + 1 && pText[e - 1] != ']') --e;
  if (e <= b + 1) return false;  // no ']' after the '['
  *psvName = Trim(std::string_view(pText + b + 1, e - 1 - (b + 1)));
  return true;
}

bool CIniModel::fnSplitKey(const CLine& line, std::string_view* psvName,
                           std::string_view* psvRaw) const {
  if (fnDeleted(line)) return false;
  const char* pBegin = fnText(line) + fnSkip(line);
  size_t n = fnLength(line) - fnSkip(line);
  const char* pEq = static_cast<const char*>(memchr(pBegin, '=', n));
  if (pEq == NULL) return false;
  *psvName = Trim(std::string_view(pBegin, static_cast<size_t>(pEq - pBegin)));
  *psvRaw = std::string_view(pEq + 1, static_cast<size_t>(pBegin + n - (pEq + 1)));
  return true;
}

CIniModel::CSection* CIniModel::fnFindSection(std::string_view svSection) {
  if (!svSection.empty() && (IsBlank(static_cast<unsigned char>(svSection[0])) ||
                             IsBlank(static_cast<unsigned char>(svSection.back()))))
    svSection = Trim(svSection);
  // Calls come in runs on one section: the last one found is tried first
  // (it is the first of its name until a section is deleted).
  if (m_iLastSection != 0) {
    std::string_view svLast = m_arrSections[m_iLastSection].m_svName;
    if (svLast.size() == svSection.size() &&
        (svLast.data() == svSection.data() || CIniFoldEq()(svLast, svSection)))
      return &m_arrSections[m_iLastSection];
  }
  const uint32_t iSection = fnFindSectionIndex(svSection, NULL);
  if (iSection == CNameIndex::kNone) return NULL;
  m_iLastSection = iSection;
  return &m_arrSections[iSection];
}

uint32_t CIniModel::fnFindSectionIndex(std::string_view svSection, size_t* piSlot) const {
  CIniFoldEq eq;
  return m_sections.fnFind(fnHash(svSection),
                           [&](uint32_t i) { return eq(m_arrSections[i].m_svName, svSection); }, piSlot);
}

uint32_t CIniModel::fnFindKey(const CSection& section, std::string_view svKey, uint32_t nHash,
                              size_t* piSlot, std::string_view* psvRaw) const {
  CIniFoldEq eq;
  std::string_view svName, svRaw;
  const uint32_t iLine = section.m_keys.fnFind(nHash, [&](uint32_t i) {
    const CLine& line = m_arrLines[i];
    // Most lines spell the key exactly, from their first byte to the '=';
    // svKey is trimmed, so then it is the line's name when it holds no '='.
    if (fnSpellsKey(line, svKey)) {
      svRaw = std::string_view(fnText(line) + svKey.size() + 1, fnLength(line) - svKey.size() - 1);
      return true;
    }
    return fnSplitKey(line, &svName, &svRaw) && eq(svName, svKey);
  }, piSlot);
  if (iLine == CNameIndex::kNone) return kNoLine;
  if (psvRaw != NULL) *psvRaw = svRaw;
  return iLine;
}

bool CIniModel::fnSpellsKey(const CLine& line, std::string_view svKey) const {
  if ((line.m_nBits & (kDeleted | kBom)) != 0 || fnLength(line) <= svKey.size()) return false;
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
  CIniFoldEq eq;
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
          eq(svOther, svName)) {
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
  CIniFoldEq eq;
  for (uint32_t i = 0; i < section.m_nRun; ++i) {
    const CLine& line = m_arrLines[section.m_iFirst + i];
    if (fnLength(line) <= nKey) continue;
    const char* pText = fnText(line);
    if (pText[nKey] == '=' && fnFold8(fnLoad(pText, nKey)) == nHead && eq(std::string_view(pText, nKey), svKey))
      return false;
  }
  return true;
}

uint32_t CIniModel::fnLookup(size_t iSection, std::string_view svKey, std::string_view* psvRaw) {
  CSection& section = m_arrSections[iSection];
  // Without duplicates any live line of the name is the first one; before
  // indexing, the run's filter tells.
  if (section.m_nRun < fnBodySize(section) && !section.m_bDuplicates) {
    uint32_t iLine = fnBodyLine(section, section.m_nRun);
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
  // The parsed lines of a section come first in its body, in order.
  if (iLine != kNoLine && iLine >= section.m_iFirst && iLine < section.m_iEnd)
    section.m_nRun = iLine - section.m_iFirst + 1;
  return iLine;
}

void CIniModel::fnInsertKey(CSection& section, uint32_t iLine, std::string_view svName,
                            uint32_t nHash) {
  // One probe finds the name (a later duplicate, never found) or the free slot.
  CIniFoldEq eq;
  std::string_view svOther, svRaw;
  if (!section.m_keys.fnInsert(iLine, nHash, [&](uint32_t i) {
        return fnSplitKey(m_arrLines[i], &svOther, &svRaw) && eq(svOther, svName);
      }))
    section.m_bDuplicates = true;
}

void CIniModel::fnIndex(CSection& section) {
  if (section.m_bIndexed) return;
  size_t nBody = fnBodySize(section);
  section.m_keys.fnReserve(nBody);
  std::string_view svName, svRaw;
  for (size_t i = 0; i < nBody; ++i) {
    uint32_t iLine = fnBodyLine(section, i);
    if (fnSplitKey(m_arrLines[iLine], &svName, &svRaw)) fnInsertKey(section, iLine, svName, fnHash(svName));
  }
  section.m_bIndexed = true;
}

char* CIniModel::fnArenaAlloc(size_t n) {
  if (n > m_arena.m_nRoom) {
    size_t nBlock = n > kArenaBlock ? n : kArenaBlock;
    fnReserveOne(m_arena.m_arrBlocks);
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

bool CIniModel::FindValue(std::string_view svSection, std::string_view svKey,
                          std::string_view* psvValue) {
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return false;
  if (!svKey.empty() && (IsBlank(static_cast<unsigned char>(svKey[0])) ||
                         IsBlank(static_cast<unsigned char>(svKey.back()))))
    svKey = Trim(svKey);
  std::string_view svRaw;
  if (fnLookup(static_cast<size_t>(pSection - m_arrSections.data()), svKey, &svRaw) == kNoLine)
    return false;
  const void* pNul = memchr(svRaw.data(), '\0', svRaw.size());
  if (pNul != NULL) svRaw = svRaw.substr(0, static_cast<const char*>(pNul) - svRaw.data());
  svRaw = Trim(svRaw);
  if (svRaw.size() >= 2 && (svRaw[0] == '"' || svRaw[0] == '\'') && svRaw.back() == svRaw[0])
    svRaw = svRaw.substr(1, svRaw.size() - 2);
  *psvValue = svRaw;
  return true;
}

void CIniModel::ListSections(std::string* pstrList) const {
  for (size_t i = 1; i < m_arrSections.size(); ++i) {
    const CSection& section = m_arrSections[i];
    if (section.m_bDeleted) continue;
    if (fnFindSectionIndex(section.m_svName, NULL) != i) continue;  // a later duplicate
    pstrList->append(section.m_svName.data(), section.m_svName.size());
    pstrList->push_back('\0');
  }
}

void CIniModel::ListKeys(std::string_view svSection, std::string* pstrList) {
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return;
  fnIndex(*pSection);
  std::string_view svName, svRaw;
  for (size_t i = 0, nBody = fnBodySize(*pSection); i < nBody; ++i) {
    uint32_t iLine = fnBodyLine(*pSection, i);
    if (!fnSplitKey(m_arrLines[iLine], &svName, &svRaw)) continue;
    const CLine& line = m_arrLines[iLine];
    std::string_view svLine = Trim(std::string_view(fnText(line) + fnSkip(line),
                                                    fnLength(line) - fnSkip(line)));
    if (!svLine.empty() && svLine[0] == ';') continue;
    if (fnFindKey(*pSection, svName, fnHash(svName), NULL) != iLine)
      continue;  // a later duplicate
    pstrList->append(svName.data(), svName.size());
    pstrList->push_back('\0');
  }
}

bool CIniModel::SetValue(std::string_view svSection, std::string_view svKey,
                         std::string_view svValue) {
  svSection = Trim(svSection);
  svKey = Trim(svKey);
  size_t b = 0;
  while (b < svValue.size() && IsBlank(static_cast<unsigned char>(svValue[b]))) ++b;
  svValue = svValue.substr(b);
  if (svKey.size() + svValue.size() + 1 > kMaxLength || svSection.size() + 2 > kMaxLength ||
      m_arrLines.size() + 2 >= kNoLine)
    throw std::bad_alloc();  // beyond the line records' reach

  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) {
    char* pHeader = fnArenaAlloc(svSection.size() + 2);
    pHeader[0] = '[';
    memcpy(pHeader + 1, svSection.data(), svSection.size());
    pHeader[svSection.size() + 1] = ']';
    fnReserveOne(m_arrSections);
    fnReserveOne(m_arrLines);
    fnReserveOne(m_arrEdited);
    std::string_view svName(pHeader + 1, svSection.size());
    m_sections.fnReserve(m_sections.fnGetCount() + 1);
    const uint32_t nHash = fnHash(svName);
    const size_t iSlot = m_sections.fnProbe(nHash, [](uint32_t) { return false; });  // the name is new
    uint32_t iHeader = fnAddLine(pHeader, svSection.size() + 2);
    // No parsed lines: the body is the lines added.
    m_arrSections.push_back(CSection{iHeader, 0, 0, 0, svName, {}, false, true, false, {}, false, kNoLine});
    m_sections.fnPlace(iSlot, static_cast<uint32_t>(m_arrSections.size() - 1), nHash);
    pSection = &m_arrSections.back();
    m_bModified = true;
  }
  fnIndex(*pSection);
  std::string_view svRaw;
  uint32_t iFound = fnLookup(static_cast<size_t>(pSection - m_arrSections.data()), svKey, &svRaw);
  if (iFound != kNoLine) {
    CLine& line = m_arrLines[iFound];
    if (Trim(svRaw) == svValue) return false;  // nothing to change
    // Everything up to the '=' stays as it was: indentation, spelling, case.
    const char* pOld = fnText(line);
    size_t nPrefix = static_cast<size_t>(svRaw.data() - pOld);
    if (nPrefix + svValue.size() > kMaxLength) throw std::bad_alloc();
    char* pText = fnArenaAlloc(nPrefix + svValue.size());
    fnReserveOne(m_arrEdited);
    memcpy(pText, pOld, nPrefix);
    if (!svValue.empty()) memcpy(pText + nPrefix, svValue.data(), svValue.size());
    m_nBytes += nPrefix + svValue.size();
    fnSetText(line, pText, nPrefix + svValue.size());
    m_bModified = true;
    return true;
  }
  uint32_t nHash = fnHash(svKey);
  // Room for every record first, so that nothing fails once the line is in.
  size_t nText = svKey.size() + 1 + svValue.size();
  char* pText = fnArenaAlloc(nText);
  memcpy(pText, svKey.data(), svKey.size());
  pText[svKey.size()] = '=';
  if (!svValue.empty()) memcpy(pText + svKey.size() + 1, svValue.data(), svValue.size());
  fnReserveOne(pSection->m_arrAdded);
  fnReserveOne(m_arrLines);
  fnReserveOne(m_arrEdited);
  pSection->m_keys.fnReserve(pSection->m_keys.fnGetCount() + 1);
  uint32_t iLine = fnAddLine(pText, nText);
  pSection->m_arrAdded.push_back(iLine);
  fnInsertKey(*pSection, iLine, std::string_view(pText, svKey.size()), nHash);
  m_bModified = true;
  return true;
}

bool CIniModel::DeleteKey(std::string_view svSection, std::string_view svKey) {
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return false;
  fnIndex(*pSection);
  svKey = Trim(svKey);
  uint32_t nHash = fnHash(svKey);
  size_t iSlot = 0;
  uint32_t iDeleted = fnFindKey(*pSection, svKey, nHash, &iSlot);
  if (iDeleted == kNoLine) return false;
  pSection->m_keys.fnErase(iSlot);
  m_arrLines[iDeleted].m_nBits |= kDeleted;
  // A later line of the same name now comes first.
  std::string_view svName, svRaw;
  CIniFoldEq eq;
  for (size_t i = 0, nBody = fnBodySize(*pSection); i < nBody; ++i) {
    uint32_t iLine = fnBodyLine(*pSection, i);
    if (iLine > iDeleted && fnSplitKey(m_arrLines[iLine], &svName, &svRaw) && eq(svName, svKey)) {
      fnInsertKey(*pSection, iLine, svName, nHash);
      break;
    }
  }
  m_bModified = true;
  return true;
}

bool CIniModel::DeleteSection(std::string_view svSection) {
  svSection = Trim(svSection);
  size_t iSlot = 0;
  const uint32_t iDeleted = fnFindSectionIndex(svSection, &iSlot);
  if (iDeleted == CNameIndex::kNone) return false;
  m_arrSections[iDeleted].m_bDeleted = true;
  m_sections.fnErase(iSlot);
  m_iLastSection = 0;
  // A later section of the name now comes first; its slot is the one just
  // freed or one the removal left free, so the insert cannot grow.
  CIniFoldEq eq;
  const uint32_t nHash = fnHash(svSection);
  for (size_t i = iDeleted + 1; i < m_arrSections.size(); ++i)
    if (!m_arrSections[i].m_bDeleted && eq(m_arrSections[i].m_svName, svSection)) {
      const size_t iFree = m_sections.fnProbe(nHash, [](uint32_t) { return false; });
      m_sections.fnPlace(iFree, static_cast<uint32_t>(i), nHash);
      break;
    }
  m_bModified = true;
  return true;
}

void CIniModel::Serialize(std::string* pstrOut) const {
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
    if (section.m_bDeleted) continue;
    if (section.m_iHeader != kNoLine) fnEmit(m_arrLines[section.m_iHeader]);
    for (uint32_t iLine = section.m_iFirst; iLine < section.m_iEnd; ++iLine) fnEmit(m_arrLines[iLine]);
    for (uint32_t iLine : section.m_arrAdded) fnEmit(m_arrLines[iLine]);
  }
  pstrOut->resize(static_cast<size_t>(p - pOut));
}
