// platform/ini/IniModel.cpp — parse, index, edit and write back an INI file.
#include "IniModel.h"

#include <string.h>

namespace {

const size_t npos = static_cast<size_t>(-1);

// The line ends by code, as bytes.
const char* const g_arrEol[] = {"", "\n", "\r\n", "\r"};
const size_t g_arrEolLength[] = {0, 1, 2, 1};

inline unsigned char fnFold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace

size_t CIniFoldHash::operator()(std::string_view sv) const {
  uint64_t h = 14695981039346656037ULL;  // FNV-1a
  for (unsigned char c : sv) {
    h ^= fnFold(c);
    h *= 1099511628211ULL;
  }
  return static_cast<size_t>(h);
}

bool CIniFoldEq::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fnFold(static_cast<unsigned char>(a[i])) != fnFold(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool CIniModel::IsBlank(unsigned char c) {
  return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D) || c == 0x1A;
}

std::string_view CIniModel::Trim(std::string_view sv) {
  size_t b = 0, e = sv.size();
  while (b < e && IsBlank(static_cast<unsigned char>(sv[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(sv[e - 1]))) --e;
  return sv.substr(b, e - b);
}

CIniModel::CIniModel() : m_nEol(2), m_nBytes(0), m_bModified(false) {}

void CIniModel::Parse(const char* p, size_t n) {
  m_strText.assign(p, n);
  m_dqAdded.clear();
  m_arrLines.clear();
  m_arrSections.clear();
  m_mapSections.clear();
  m_nEol = 0;
  m_nBytes = n;
  m_bModified = false;

  const char* pText = m_strText.data();
  size_t i = 0;
  while (i < n) {
    size_t b = i;
    while (i < n && pText[i] != '\n' && pText[i] != '\r') ++i;
    CLine line = {pText + b, i - b, 0, 0, false};
    if (i < n) {
      if (pText[i] == '\n') {
        line.m_nEol = 1;
      } else if (i + 1 < n && pText[i + 1] == '\n') {
        line.m_nEol = 2;
      } else {
        line.m_nEol = 3;
      }
      i += g_arrEolLength[line.m_nEol];
      if (m_nEol == 0) m_nEol = line.m_nEol;
    }
    m_arrLines.push_back(line);
  }
  if (m_nEol == 0) m_nEol = 2;  // a file without line ends gets CRLF, as a new one
  // A UTF-8 byte-order mark is kept but not taken for text.
  if (!m_arrLines.empty() && m_arrLines[0].m_nLength >= 3 && memcmp(pText, "\xEF\xBB\xBF", 3) == 0)
    m_arrLines[0].m_nSkip = 3;

  m_arrSections.push_back(CSection{npos, std::string_view(), {}, false, false, {}});
  for (size_t iLine = 0; iLine < m_arrLines.size(); ++iLine) {
    std::string_view svName;
    if (fnIsHeader(m_arrLines[iLine], &svName)) {
      m_arrSections.push_back(CSection{iLine, svName, {}, false, false, {}});
      m_mapSections.emplace(svName, m_arrSections.size() - 1);
    } else {
      m_arrSections.back().m_arrBody.push_back(iLine);
    }
  }
}

bool CIniModel::fnIsHeader(const CLine& line, std::string_view* psvName) const {
  size_t b = line.m_nSkip;
  while (b < line.m_nLength && IsBlank(static_cast<unsigned char>(line.m_pText[b]))) ++b;
  if (b >= line.m_nLength || line.m_pText[b] != '[') return false;
  size_t e = line.m_nLength;
  while (e > b + 1 && line.m_pText[e - 1] != ']') --e;
  if (e <= b + 1) return false;  // no ']' after the '['
  *psvName = Trim(std::string_view(line.m_pText + b + 1, e - 1 - (b + 1)));
  return true;
}

bool CIniModel::fnSplitKey(const CLine& line, std::string_view* psvName,
                           std::string_view* psvRaw) const {
  if (line.m_bDeleted) return false;
  const char* pBegin = line.m_pText + line.m_nSkip;
  size_t n = line.m_nLength - line.m_nSkip;
  const char* pEq = static_cast<const char*>(memchr(pBegin, '=', n));
  if (pEq == NULL) return false;
  *psvName = Trim(std::string_view(pBegin, static_cast<size_t>(pEq - pBegin)));
  *psvRaw = std::string_view(pEq + 1, static_cast<size_t>(pBegin + n - (pEq + 1)));
  return true;
}

CIniModel::CSection* CIniModel::fnFindSection(std::string_view svSection) {
  CNameMap::iterator it = m_mapSections.find(Trim(svSection));
  return it == m_mapSections.end() ? NULL : &m_arrSections[it->second];
}

void CIniModel::fnIndex(CSection& section) {
  if (section.m_bIndexed) return;
  section.m_mapKeys.reserve(section.m_arrBody.size());
  std::string_view svName, svRaw;
  for (size_t iLine : section.m_arrBody)
    if (fnSplitKey(m_arrLines[iLine], &svName, &svRaw)) section.m_mapKeys.emplace(svName, iLine);
  section.m_bIndexed = true;
}

size_t CIniModel::fnAddLine(std::string&& strText) {
  m_dqAdded.push_back(std::move(strText));
  const std::string& str = m_dqAdded.back();
  m_arrLines.push_back(CLine{str.data(), str.size(), m_nEol, 0, false});
  m_nBytes += str.size() + 2;
  return m_arrLines.size() - 1;
}

bool CIniModel::FindValue(std::string_view svSection, std::string_view svKey,
                          std::string* pstrValue) {
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return false;
  fnIndex(*pSection);
  CNameMap::iterator it = pSection->m_mapKeys.find(Trim(svKey));
  if (it == pSection->m_mapKeys.end()) return false;
  std::string_view svName, svRaw;
  fnSplitKey(m_arrLines[it->second], &svName, &svRaw);
  size_t nNul = svRaw.find('\0');
  if (nNul != std::string_view::npos) svRaw = svRaw.substr(0, nNul);
  svRaw = Trim(svRaw);
  if (svRaw.size() >= 2 && (svRaw[0] == '"' || svRaw[0] == '\'') && svRaw.back() == svRaw[0])
    svRaw = svRaw.substr(1, svRaw.size() - 2);
  pstrValue->assign(svRaw.data(), svRaw.size());
  return true;
}

void CIniModel::ListSections(std::string* pstrList) const {
  for (size_t i = 1; i < m_arrSections.size(); ++i) {
    const CSection& section = m_arrSections[i];
    if (section.m_bDeleted) continue;
    CNameMap::const_iterator it = m_mapSections.find(section.m_svName);
    if (it == m_mapSections.end() || it->second != i) continue;  // a later duplicate
    pstrList->append(section.m_svName.data(), section.m_svName.size());
    pstrList->push_back('\0');
  }
}

void CIniModel::ListKeys(std::string_view svSection, std::string* pstrList) {
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return;
  fnIndex(*pSection);
  std::string_view svName, svRaw;
  for (size_t iLine : pSection->m_arrBody) {
    if (!fnSplitKey(m_arrLines[iLine], &svName, &svRaw)) continue;
    const CLine& line = m_arrLines[iLine];
    std::string_view svLine = Trim(std::string_view(line.m_pText + line.m_nSkip,
                                                    line.m_nLength - line.m_nSkip));
    if (!svLine.empty() && svLine[0] == ';') continue;
    CNameMap::iterator it = pSection->m_mapKeys.find(svName);
    if (it == pSection->m_mapKeys.end() || it->second != iLine) continue;  // a later duplicate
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

  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) {
    std::string strHeader;
    strHeader.reserve(svSection.size() + 2);
    strHeader.append("[").append(svSection).append("]");
    size_t iHeader = fnAddLine(std::move(strHeader));
    std::string_view svName(m_arrLines[iHeader].m_pText + 1, svSection.size());
    m_arrSections.push_back(CSection{iHeader, svName, {}, false, true, {}});
    m_mapSections.emplace(svName, m_arrSections.size() - 1);
    pSection = &m_arrSections.back();
  }
  fnIndex(*pSection);
  CNameMap::iterator it = pSection->m_mapKeys.find(svKey);
  if (it != pSection->m_mapKeys.end()) {
    CLine& line = m_arrLines[it->second];
    std::string_view svName, svRaw;
    fnSplitKey(line, &svName, &svRaw);
    if (Trim(svRaw) == svValue) return false;  // nothing to change
    // Everything up to the '=' stays as it was: indentation, spelling, case.
    size_t nPrefix = static_cast<size_t>(svRaw.data() - line.m_pText);
    std::string strText;
    strText.reserve(nPrefix + svValue.size());
    strText.append(line.m_pText, nPrefix).append(svValue);
    m_dqAdded.push_back(std::move(strText));
    m_nBytes += m_dqAdded.back().size();
    line.m_pText = m_dqAdded.back().data();
    line.m_nLength = m_dqAdded.back().size();
    // The map's key views the old text, which stays alive; re-point it anyway.
    m_bModified = true;
    return true;
  }
  std::string strText;
  strText.reserve(svKey.size() + 1 + svValue.size());
  strText.append(svKey).append("=").append(svValue);
  size_t iLine = fnAddLine(std::move(strText));
  pSection->m_arrBody.push_back(iLine);
  pSection->m_mapKeys.emplace(std::string_view(m_arrLines[iLine].m_pText, svKey.size()), iLine);
  m_bModified = true;
  return true;
}

bool CIniModel::DeleteKey(std::string_view svSection, std::string_view svKey) {
  CSection* pSection = fnFindSection(svSection);
  if (pSection == NULL) return false;
  fnIndex(*pSection);
  CNameMap::iterator it = pSection->m_mapKeys.find(Trim(svKey));
  if (it == pSection->m_mapKeys.end()) return false;
  size_t iDeleted = it->second;
  m_arrLines[iDeleted].m_bDeleted = true;
  pSection->m_mapKeys.erase(it);
  // A later line of the same name now comes first.
  std::string_view svName, svRaw;
  CIniFoldEq eq;
  for (size_t iLine : pSection->m_arrBody)
    if (iLine > iDeleted && fnSplitKey(m_arrLines[iLine], &svName, &svRaw) &&
        eq(svName, Trim(svKey))) {
      pSection->m_mapKeys.emplace(svName, iLine);
      break;
    }
  m_bModified = true;
  return true;
}

bool CIniModel::DeleteSection(std::string_view svSection) {
  svSection = Trim(svSection);
  CNameMap::iterator it = m_mapSections.find(svSection);
  if (it == m_mapSections.end()) return false;
  size_t iDeleted = it->second;
  m_arrSections[iDeleted].m_bDeleted = true;
  m_mapSections.erase(it);
  CIniFoldEq eq;
  for (size_t i = iDeleted + 1; i < m_arrSections.size(); ++i)
    if (!m_arrSections[i].m_bDeleted && eq(m_arrSections[i].m_svName, svSection)) {
      m_mapSections.emplace(m_arrSections[i].m_svName, i);
      break;
    }
  m_bModified = true;
  return true;
}

void CIniModel::Serialize(std::string* pstrOut) const {
  pstrOut->clear();
  pstrOut->reserve(m_nBytes + 2);
  bool bOpenLine = false;  // the last line written has no line end yet
  auto fnEmit = [&](const CLine& line) {
    if (line.m_bDeleted) return;
    if (bOpenLine) pstrOut->append(g_arrEol[m_nEol], g_arrEolLength[m_nEol]);
    pstrOut->append(line.m_pText, line.m_nLength);
    pstrOut->append(g_arrEol[line.m_nEol], g_arrEolLength[line.m_nEol]);
    bOpenLine = line.m_nEol == 0;
  };
  for (const CSection& section : m_arrSections) {
    if (section.m_bDeleted) continue;
    if (section.m_iHeader != npos) fnEmit(m_arrLines[section.m_iHeader]);
    for (size_t iLine : section.m_arrBody) fnEmit(m_arrLines[iLine]);
  }
}
