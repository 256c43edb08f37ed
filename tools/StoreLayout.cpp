// tools/StoreLayout.cpp — reading a store file by its layout, and showing it.
#include "StoreLayout.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>
#include <unordered_map>

#include <zoUnData/zoUnData.h>

#include "IniCarry.h"
#include "ToolStore.h"
#include "UndefLayout.h"

namespace {

// How the kinds are shown, by kind number.
const char* const s_apszKindTitles[4] = {"int entries", "string entries", "int lists", "string lists"};
// Used to say where a fault lies, as in "int list at position 3".
const char* const s_apszKindSingular[4] = {"int entry", "string entry", "int list", "string list"};

// A default no stored value can equal, to tell a missing key from an empty one.
const char s_szAbsent[] = "\x01zoundata-absent\x01";

// One back end's reads, with the store's rules for defaults.
class CLayoutSource {
 public:
  virtual ~CLayoutSource() {}
  // Tells whether the key is there at all, even with an empty value. The two reads below return 0
  // or an empty string for a missing key, so only this method can show the difference.
  virtual bool fnHas(const std::string& strSection, const std::string& strKey) = 0;
  virtual int fnReadInt(const std::string& strSection, const std::string& strKey) = 0;
  virtual std::string fnReadString(const std::string& strSection, const std::string& strKey) = 0;
  // What is wrong with a present int as stored (the store then reads 0 or
  // what atoi makes of it, or refuses the file when it is a count), or empty.
  virtual std::string fnIntFault(const std::string& strSection, const std::string& strKey) = 0;
};

class CIniSource : public CLayoutSource {
 public:
  CIniSource(const std::string& strPath, const CProfileBatch& batch) : m_strPath(strPath), m_batch(batch) {}

  bool fnHas(const std::string& strSection, const std::string& strKey) override {
    char szBuffer[INI_READ_BUFFER];
    GetPrivateProfileStringA(strSection.c_str(), strKey.c_str(), s_szAbsent, szBuffer, sizeof szBuffer,
                             m_strPath.c_str());
    fnNoteCut(strSection, strKey);
    return strcmp(szBuffer, s_szAbsent) != 0;
  }
  int fnReadInt(const std::string& strSection, const std::string& strKey) override {
    std::string strText = fnReadString(strSection, strKey);
    // The store converts with atoi, which is strtol narrowed to int.
    return strText.empty() ? 0 : static_cast<int>(strtol(strText.c_str(), NULL, 10));
  }
  std::string fnIntFault(const std::string& strSection, const std::string& strKey) override {
    if (!fnHas(strSection, strKey)) return std::string();
    const std::string strText = fnReadString(strSection, strKey);
    int n = 0;
    if (strText.empty() || gfnParseInt(strText, n)) return std::string();
    return "its text " + gfnQuote(strText) + " is not a 32-bit int";
  }
  std::string fnReadString(const std::string& strSection, const std::string& strKey) override {
    // As the store reads: whole, the buffer growing while a read fills it.
    std::string strBuffer(INI_READ_BUFFER, '\0');
    for (;;) {
      const DWORD dwCopied = GetPrivateProfileStringA(strSection.c_str(), strKey.c_str(), "", &strBuffer[0],
                                                      static_cast<DWORD>(strBuffer.size()), m_strPath.c_str());
      fnNoteCut(strSection, strKey);
      if (dwCopied + 1 < strBuffer.size()) return std::string(strBuffer.c_str());
      strBuffer.assign(strBuffer.size() * 2, '\0');
    }
  }
  // The first key read whose value holds a NUL byte, or empty.
  const std::string& fnCutAt() const { return m_strCutAt; }

 private:
  // After a read: the key it read, when it is the first whose value the
  // batch saw cut at a NUL byte.
  void fnNoteCut(const std::string& strSection, const std::string& strKey) {
    if (m_strCutAt.empty() && m_batch.HasCutValue())
      m_strCutAt = "the key \"" + strKey + "\" of section \"" + strSection + "\"";
  }

  std::string m_strPath;         // the INI file
  const CProfileBatch& m_batch;  // the batch the reads are made in
  std::string m_strCutAt;        // see fnCutAt
};

class CContainerSource : public CLayoutSource {
 public:
  // Takes over the caller's reference: the destructor releases it, so the caller must not.
  explicit CContainerSource(ISSFile* pFile) : m_pFile(pFile) {}
  ~CContainerSource() override { m_pFile->Release(); }

  bool fnHas(const std::string& strSection, const std::string& strKey) override {
    return m_pFile->Exists((strSection + strKey).c_str()) != 0;
  }
  int fnReadInt(const std::string& strSection, const std::string& strKey) override {
    std::string strName = strSection + strKey;
    DWORD dwSize = 0;
    unsigned char abValue[4];
    if (!m_pFile->Exists(strName.c_str()) || !m_pFile->GetSize(strName.c_str(), &dwSize) || dwSize != 4 ||
        !m_pFile->Read(strName.c_str(), abValue, 4, 0))
      return 0;
    return static_cast<int>(static_cast<unsigned int>(abValue[0]) | static_cast<unsigned int>(abValue[1]) << 8 |
                            static_cast<unsigned int>(abValue[2]) << 16 | static_cast<unsigned int>(abValue[3]) << 24);
  }
  std::string fnIntFault(const std::string& strSection, const std::string& strKey) override {
    const std::string strName = strSection + strKey;
    DWORD dwSize = 0;
    if (!m_pFile->Exists(strName.c_str()) || !m_pFile->GetSize(strName.c_str(), &dwSize) || dwSize == 4)
      return std::string();
    return "it is " + std::to_string(dwSize) + " bytes, not 4";
  }
  std::string fnReadString(const std::string& strSection, const std::string& strKey) override {
    std::string strName = strSection + strKey;
    DWORD dwSize = 0;
    if (!m_pFile->Exists(strName.c_str()) || !m_pFile->GetSize(strName.c_str(), &dwSize) || dwSize == 0)
      return std::string();
    std::string strValue(dwSize, '\0');
    if (!m_pFile->Read(strName.c_str(), &strValue[0], dwSize, 0)) return std::string();
    // The store keeps the bytes up to the first zero byte.
    return std::string(strValue.c_str());
  }

 private:
  ISSFile* m_pFile;  // the open container, released with this object
};

// The store's bound on a load's work: the keys it looks up and the texts it
// reads may take, together, at most the file's size in bytes.
class CLoadBudget {
 public:
  // m_nLeft starts at the file's size and only goes down, so one budget covers all four kinds
  // together.
  CLoadBudget(const std::string& strPath, long long nFileSize)
      : m_strPath(strPath), m_nFileSize(nFileSize), m_nLeft(nFileSize) {}

  // Throws when nCount items of at least nEach bytes each cannot be paid for.
  void fnCount(long long nCount, long long nEach, const std::string& strWhat) const {
    // Divides rather than multiplies, so a huge count cannot overflow. With 100 bytes left and 4
    // per item, 25 passes and 26 throws. nEach must not be zero. Nothing is deducted here;
    // fnCharge does that as the keys are used. Zero and negative counts pass, and the caller
    // handles them.
    if (nCount > 0 && nCount > m_nLeft / nEach)
      throw CToolError(ZO_EXIT_UNREADABLE, m_strPath,
                       "damaged: " + strWhat + " is " + std::to_string(nCount) + ", more than a file of " +
                           std::to_string(m_nFileSize) + " bytes can hold");
  }
  // Charges a key looked up or a text read; throws when the budget is spent.
  void fnCharge(size_t nBytes) {
    // Tested before the subtraction, so m_nLeft does not fall below zero. A charge equal to what
    // is left is allowed and leaves 0.
    if (static_cast<long long>(nBytes) > m_nLeft)
      throw CToolError(ZO_EXIT_UNREADABLE, m_strPath,
                       "damaged: its counts call for more keys and texts than a file of " +
                           std::to_string(m_nFileSize) + " bytes can hold");
    m_nLeft -= static_cast<long long>(nBytes);
  }

 private:
  std::string m_strPath;  // the file, for the message
  // Kept apart from m_nLeft because the messages give the full size, not the remainder.
  long long m_nFileSize;  // its size
  long long m_nLeft;      // bytes still allowed
};

// The fewest bytes an entry's two keys ("n0" and "v0" or "c0") take.
const long long ENTRY_KEYS_MIN = 4;

void fnReadKinds(const std::string& strPath, CLayoutSource& source, SLayout& layout) {
  CLoadBudget budget(strPath, layout.nFileSize);
  bool bAnyCount = false;
  const std::string strCounts = UNDEF_COUNT_SECTION;
  for (int nKind = 0; nKind < KIND_COUNT; nKind++)
    bAnyCount = bAnyCount || source.fnHas(strCounts, UNDEF_COUNT_KEYS[nKind]);
  layout.bNoCounts = !bAnyCount;
  // Notes one fault of an int as stored, naming where it is.
  auto fnCheckInt = [&](const std::string& strSection, const std::string& strKey, const std::string& strWhere) {
    const std::string strFault = source.fnIntFault(strSection, strKey);
    if (!strFault.empty())
      layout.arrProblems.push_back(strWhere + ": the key \"" + strKey + "\" of section \"" + strSection +
                                   "\": " + strFault + " (the store reads " +
                                   std::to_string(source.fnReadInt(strSection, strKey)) + ")");
  };
  // A count that is there but is no count (strWhat names it): the store does
  // not load the file (read as 0, it would hide what it counts from the
  // next save).
  auto fnCheckCount = [&](const std::string& strSection, const std::string& strKey, const std::string& strWhat) {
    const std::string strFault = source.fnIntFault(strSection, strKey);
    if (!strFault.empty())
      throw CToolError(
          ZO_EXIT_UNREADABLE, strPath,
          "damaged: " + strWhat + ": " + strFault + ", which is no count (the store does not load the file)");
  };
  for (int nKind = 0; nKind < 4; nKind++) {
    const std::string strSection = UNDEF_SECTIONS[nKind];
    if (bAnyCount && !source.fnHas(strCounts, UNDEF_COUNT_KEYS[nKind]))
      layout.arrProblems.push_back(std::string("the count \"") + UNDEF_COUNT_KEYS[nKind] + "\" of section \"" +
                                   strCounts + "\" is missing");
    const std::string strCountName =
        std::string("the count \"") + UNDEF_COUNT_KEYS[nKind] + "\" of section \"" + strCounts + "\"";
    fnCheckCount(strCounts, UNDEF_COUNT_KEYS[nKind], strCountName);
    const int nCount = source.fnReadInt(strCounts, UNDEF_COUNT_KEYS[nKind]);
    budget.fnCount(nCount, ENTRY_KEYS_MIN, std::string("the count \"") + UNDEF_COUNT_KEYS[nKind] + "\"");
    if (nCount < 0)
      layout.arrProblems.push_back(strCountName + " is " + std::to_string(nCount) + " (the store reads no entries)");
    std::unordered_map<std::string, int> mapFirst;  // each name's first position
    for (int i = 0; i < nCount; i++) {
      SLayoutEntry entry;
      const std::string strNameKey = gfnUndefKeyText(UNDEF_NAME_KEY, NULL, 0, i);
      const std::string strValueKey =
          gfnUndefKeyText(nKind < KIND_INTARRAY ? UNDEF_VALUE_KEY : UNDEF_SIZE_KEY, NULL, 0, i);
      const std::string strWhere = std::string(s_apszKindSingular[nKind]) + " at position " + std::to_string(i);
      for (const std::string& strKey : {strNameKey, strValueKey}) {
        if (!source.fnHas(strSection, strKey))
          layout.arrProblems.push_back(strWhere + ": the key \"" + strKey + "\" of section \"" + strSection +
                                       "\" is missing");
      }
      budget.fnCharge(strNameKey.size());
      entry.strName = source.fnReadString(strSection, strNameKey);
      budget.fnCharge(entry.strName.size() + strValueKey.size());
      // The store finds the first entry of a name; a later one is out of reach.
      const auto itFirst = mapFirst.emplace(entry.strName, i).first;
      if (itFirst->second != i)
        layout.arrProblems.push_back(strWhere + " (" + gfnQuote(entry.strName) +
                                     ") has the name of the one at position " + std::to_string(itFirst->second) +
                                     ", which is all the store finds");
      if (nKind == 0) fnCheckInt(strSection, strValueKey, strWhere);
      if (nKind >= 2)
        fnCheckCount(
            strSection, strValueKey,
            strWhere + ": its element count, the key \"" + strValueKey + "\" of section \"" + strSection + "\"");
      if (nKind == 0) {
        entry.nValue = source.fnReadInt(strSection, strValueKey);
      } else if (nKind == 1) {
        entry.strValue = source.fnReadString(strSection, strValueKey);
        budget.fnCharge(entry.strValue.size());
      } else {
        const int nElements = source.fnReadInt(strSection, strValueKey);
        const char* const pszElement = UNDEF_ELEMENT_KEYS[nKind];
        const std::string& strList = entry.strName;
        // The shortest element key of the list is its first.
        budget.fnCount(nElements,
                       static_cast<long long>(gfnUndefKeyText(pszElement, strList.data(), strList.size(), 0).size()),
                       "the element count of the " + strWhere);
        if (nElements < 0)
          layout.arrProblems.push_back(strWhere + " (" + gfnQuote(entry.strName) + "): its element count is " +
                                       std::to_string(nElements) + " (the store reads no elements)");
        int nPresent = 0;
        for (int j = 0; j < nElements; j++) {
          const std::string strKey = gfnUndefKeyText(pszElement, strList.data(), strList.size(), j);
          budget.fnCharge(strKey.size());
          if (source.fnHas(strSection, strKey)) nPresent++;
          if (nKind == 2) {
            fnCheckInt(strSection, strKey,
                       strWhere + " (" + gfnQuote(entry.strName) + "), element " + std::to_string(j));
            entry.arrInts.push_back(source.fnReadInt(strSection, strKey));
          } else {
            entry.arrStrings.push_back(source.fnReadString(strSection, strKey));
            budget.fnCharge(entry.arrStrings.back().size());
          }
        }
        if (nPresent < nElements)
          layout.arrProblems.push_back(strWhere + " (" + gfnQuote(entry.strName) + "): " + std::to_string(nElements) +
                                       " elements counted, keys present for " + std::to_string(nPresent));
      }
      layout.arrKinds[nKind].push_back(entry);
    }
  }
}

}  // namespace

int gfnOpenErrorStatus(int nResult) {
  switch (nResult) {
    case SSFILE_E_NOTFOUND:
      return ZO_EXIT_ABSENT;
    case SSFILE_E_BUSY:
      return ZO_EXIT_BUSY;
    case SSFILE_E_NOMEM:
      return ZO_EXIT_REFUSED;
    default:
      return ZO_EXIT_UNREADABLE;
  }
}

// The texts are written to follow the path in a CToolError. A code without its own case keeps its
// number in the message.
std::string gfnOpenErrorText(int nResult) {
  switch (nResult) {
    case SSFILE_E_NOTFOUND:
      return "no such file";
    case SSFILE_E_FOREIGN:
      return "not a container file of ours";
    case SSFILE_E_DAMAGED:
      return "a damaged container file (its lengths, version or checksum do not check out)";
    case SSFILE_E_BUSY:
      return "another program is writing it";
    case SSFILE_E_IO:
      return "cannot be read";
    case SSFILE_E_NOMEM:
      return "out of memory while reading it";
    default:
      return "the storage library cannot open it (error " + std::to_string(nResult) + ")";
  }
}

SLayout gfnReadLayout(const std::string& strPath, EBackEnd eBackEnd) {
  SLayout layout;
  layout.eBackEnd = eBackEnd;
  layout.nFileSize = gfnFileSize(strPath);
  if (layout.nFileSize < 0) throw CToolError(ZO_EXIT_ABSENT, strPath, "no such file");
  if (eBackEnd == BACKEND_INI) {
    // One batch: the file is locked and read once, and every key comes from
    // that one reading. It is destroyed without a commit, so nothing is written.
    CProfileBatch batch(strPath.c_str());
    if (!batch.IsOpen()) gfnThrowCannotRead(strPath);
    layout.nFileSize = static_cast<long long>(batch.GetFileSize());
    CIniSource source(strPath, batch);
    fnReadKinds(strPath, source, layout);
    // Every INI read ends a text at a NUL byte: the store would write the
    // shortened text back, and does not load the file.
    if (!source.fnCutAt().empty())
      throw CToolError(ZO_EXIT_UNREADABLE, strPath,
                       "damaged: the value of " + source.fnCutAt() +
                           " holds a NUL byte, which every INI read ends it at (the store does not load the file)");
    // A read that ran out of memory gave a default, which is no fault of the file.
    if (batch.HasFailed()) throw CToolError(ZO_EXIT_REFUSED, strPath, "could not be read whole: out of memory");
  } else {
    ISSFile* pFile = NULL;
    const int nResult = ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile);
    if (nResult < 0) throw CToolError(gfnOpenErrorStatus(nResult), strPath, gfnOpenErrorText(nResult));
    CContainerSource source(pFile);
    fnReadKinds(strPath, source, layout);
  }
  return layout;
}

// The positions in brackets are the same ones the fault messages use, so a fault can be looked up
// in this table.
std::string gfnLayoutTable(const std::string& strPath, const SLayout& layout) {
  std::string strOut =
      strPath + " (" + gfnBackEndName(layout.eBackEnd) + " file, " + std::to_string(layout.nFileSize) + " bytes)\n";
  for (int nKind = 0; nKind < 4; nKind++) {
    const std::vector<SLayoutEntry>& arrEntries = layout.arrKinds[nKind];
    strOut += std::string(s_apszKindTitles[nKind]) + ": " + std::to_string(arrEntries.size()) + "\n";
    for (size_t i = 0; i < arrEntries.size(); i++) {
      const SLayoutEntry& entry = arrEntries[i];
      strOut += "  [" + std::to_string(i) + "] " + gfnQuote(entry.strName);
      if (nKind == 0) {
        strOut += " = " + std::to_string(entry.nValue) + "\n";
      } else if (nKind == 1) {
        strOut += " = " + gfnQuote(entry.strValue) + "\n";
      } else {
        // Only the vector that belongs to the kind is filled, so the count must come from that
        // one. An empty list ends in "0 elements" with no lines under it.
        const size_t nElements = nKind == 2 ? entry.arrInts.size() : entry.arrStrings.size();
        strOut += ", " + std::to_string(nElements) + (nElements == 1 ? " element\n" : " elements\n");
        for (size_t j = 0; j < nElements; j++) {
          strOut += "      [" + std::to_string(j) + "] " +
                    (nKind == 2 ? std::to_string(entry.arrInts[j]) : gfnQuote(entry.arrStrings[j])) + "\n";
        }
      }
    }
  }
  return strOut;
}

// Serves both the dump and the comparison in gfnCmdConvert. Anything added here that depends on
// the file or the back end, such as a size, would make each conversion between back ends look like
// a failed copy.
nlohmann::ordered_json gfnLayoutJson(const SLayout& layout) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (int nKind = 0; nKind < 4; nKind++) {
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    const std::vector<SLayoutEntry>& arrEntries = layout.arrKinds[nKind];
    for (size_t i = 0; i < arrEntries.size(); i++) {
      const SLayoutEntry& entry = arrEntries[i];
      // Entries are array items with a "name" field rather than object keys, so two of the same
      // name both survive and the order is kept.
      nlohmann::ordered_json e = {{"position", i}, {"name", gfnJsonText(entry.strName)}};
      if (nKind == 0) {
        e["value"] = entry.nValue;
      } else if (nKind == 1) {
        e["value"] = gfnJsonText(entry.strValue);
      } else if (nKind == 2) {
        e["elements"] = entry.arrInts;
      } else {
        // Built one by one, unlike the ints, because each text has to pass through gfnJsonText.
        nlohmann::ordered_json arrElements = nlohmann::ordered_json::array();
        for (const std::string& str : entry.arrStrings) arrElements.push_back(gfnJsonText(str));
        e["elements"] = arrElements;
      }
      arr.push_back(e);
    }
    // Set for each kind even when it has no entries, so a reader finds all four keys, with [] for
    // an empty kind.
    j[g_apszKindNames[nKind]] = arr;
  }
  return j;
}
