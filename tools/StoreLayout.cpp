// tools/StoreLayout.cpp — reading a store file by its layout, and showing it.
#include "StoreLayout.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <memory>

#include <zoUnData/zoUnData.h>

#include "ToolStore.h"

namespace {

// The layout's fixed texts, by kind number.
const char* const s_apszSections[4] = {"i_v", "s_v", "ia_v", "sa_v"};
const char* const s_apszCountKeys[4] = {"i_c", "s_c", "ia_c", "sa_c"};
const char* const s_apszElementKeys[4] = {"", "", "iv_", "sv_"};
const char* const s_apszKindTitles[4] = {"int entries", "string entries", "int lists", "string lists"};
const char* const s_apszKindSingular[4] = {"int entry", "string entry", "int list", "string list"};

// The profile functions read at most this many bytes less one, as the store does.
const DWORD PROFILE_BUFFER = 1024;
// A default no stored value can equal, to tell a missing key from an empty one.
const char s_szAbsent[] = "\x01zoundata-absent\x01";

// One back end's reads, with the store's rules for defaults.
class CLayoutSource {
 public:
  virtual ~CLayoutSource() {}
  virtual bool fnHas(const std::string& strSection, const std::string& strKey) = 0;
  virtual int fnReadInt(const std::string& strSection, const std::string& strKey) = 0;
  virtual std::string fnReadString(const std::string& strSection, const std::string& strKey) = 0;
};

class CIniSource : public CLayoutSource {
 public:
  explicit CIniSource(const std::string& strPath) : m_strPath(strPath) {}

  bool fnHas(const std::string& strSection, const std::string& strKey) override {
    char szBuffer[PROFILE_BUFFER];
    GetPrivateProfileStringA(strSection.c_str(), strKey.c_str(), s_szAbsent, szBuffer, sizeof szBuffer,
                             m_strPath.c_str());
    return strcmp(szBuffer, s_szAbsent) != 0;
  }
  int fnReadInt(const std::string& strSection, const std::string& strKey) override {
    std::string strText = fnReadString(strSection, strKey);
    // The store converts with atoi, which is strtol narrowed to int.
    return strText.empty() ? 0 : static_cast<int>(strtol(strText.c_str(), NULL, 10));
  }
  std::string fnReadString(const std::string& strSection, const std::string& strKey) override {
    char szBuffer[PROFILE_BUFFER];
    szBuffer[0] = '\0';
    GetPrivateProfileStringA(strSection.c_str(), strKey.c_str(), "", szBuffer, sizeof szBuffer, m_strPath.c_str());
    return std::string(szBuffer);
  }

 private:
  std::string m_strPath;  // the INI file
};

class CContainerSource : public CLayoutSource {
 public:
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

std::string fnFormat(const char* pszFormat, long long n) {
  char szText[64];
  snprintf(szText, sizeof szText, pszFormat, n);
  return szText;
}

// Throws when a count read from the file cannot be true of a file this size.
void fnCheckBound(const std::string& strPath, const SLayout& layout, long long nCount, const std::string& strWhat) {
  if (nCount > layout.nFileSize)
    throw CToolError(ZO_EXIT_UNREADABLE, strPath,
                     "damaged: " + strWhat + " is " + std::to_string(nCount) + ", more than the file's " +
                         std::to_string(layout.nFileSize) + " bytes can hold");
}

void fnReadKinds(const std::string& strPath, CLayoutSource& source, SLayout& layout) {
  bool bAnyCount = false;
  for (int nKind = 0; nKind < 4; nKind++) bAnyCount = bAnyCount || source.fnHas("m", s_apszCountKeys[nKind]);
  layout.bNoCounts = !bAnyCount;
  for (int nKind = 0; nKind < 4; nKind++) {
    const std::string strSection = s_apszSections[nKind];
    if (bAnyCount && !source.fnHas("m", s_apszCountKeys[nKind]))
      layout.arrProblems.push_back(std::string("the count \"") + s_apszCountKeys[nKind] + "\" of section \"m\" is missing");
    const int nCount = source.fnReadInt("m", s_apszCountKeys[nKind]);
    fnCheckBound(strPath, layout, nCount, std::string("the count \"") + s_apszCountKeys[nKind] + "\"");
    for (int i = 0; i < nCount; i++) {
      SLayoutEntry entry;
      const std::string strNameKey = fnFormat("n%lld", i);
      const std::string strValueKey = fnFormat(nKind < 2 ? "v%lld" : "c%lld", i);
      const std::string strWhere = std::string(s_apszKindSingular[nKind]) + " at position " + std::to_string(i);
      for (const std::string& strKey : {strNameKey, strValueKey}) {
        if (!source.fnHas(strSection, strKey))
          layout.arrProblems.push_back(strWhere + ": the key \"" + strKey + "\" of section \"" + strSection +
                                       "\" is missing");
      }
      entry.strName = source.fnReadString(strSection, strNameKey);
      if (nKind == 0) {
        entry.nValue = source.fnReadInt(strSection, strValueKey);
      } else if (nKind == 1) {
        entry.strValue = source.fnReadString(strSection, strValueKey);
      } else {
        const int nElements = source.fnReadInt(strSection, strValueKey);
        fnCheckBound(strPath, layout, nElements, "the element count of the " + strWhere);
        int nPresent = 0;
        for (int j = 0; j < nElements; j++) {
          const std::string strKey = s_apszElementKeys[nKind] + entry.strName + "_" + std::to_string(j);
          if (source.fnHas(strSection, strKey)) nPresent++;
          if (nKind == 2)
            entry.arrInts.push_back(source.fnReadInt(strSection, strKey));
          else
            entry.arrStrings.push_back(source.fnReadString(strSection, strKey));
        }
        if (nPresent < nElements)
          layout.arrProblems.push_back(strWhere + " (" + gfnQuote(entry.strName) + "): " +
                                       std::to_string(nElements) + " elements counted, keys present for " +
                                       std::to_string(nPresent));
      }
      layout.arrKinds[nKind].push_back(entry);
    }
  }
}

}  // namespace

int gfnOpenErrorStatus(int nResult) {
  return nResult == SSFILE_E_NOTFOUND || nResult == SSFILE_E_FOREIGN || nResult == SSFILE_E_DAMAGED
             ? ZO_EXIT_UNREADABLE
             : ZO_EXIT_FAILED;
}

std::string gfnOpenErrorText(int nResult) {
  switch (nResult) {
    case SSFILE_E_NOTFOUND: return "no such file";
    case SSFILE_E_FOREIGN: return "not a container file of ours";
    case SSFILE_E_DAMAGED: return "a damaged container file (its lengths, version or checksum do not check out)";
    case SSFILE_E_BUSY: return "another program is writing it";
    case SSFILE_E_IO: return "cannot be read";
    case SSFILE_E_NOMEM: return "out of memory while reading it";
    default: return "the storage library cannot open it (error " + std::to_string(nResult) + ")";
  }
}

SLayout gfnReadLayout(const std::string& strPath, EBackEnd eBackEnd) {
  SLayout layout;
  layout.eBackEnd = eBackEnd;
  layout.nFileSize = gfnFileSize(strPath);
  if (layout.nFileSize < 0) throw CToolError(ZO_EXIT_UNREADABLE, strPath, "no such file");
  if (eBackEnd == BACKEND_INI) {
    // One batch: the file is locked and read once, and every key comes from
    // that one reading. It is destroyed without a commit, so nothing is written.
    CProfileBatch batch(strPath.c_str());
    if (!batch.IsOpen()) {
      const std::string strWhy = gfnLastFailureText();
      throw CToolError(ZO_EXIT_FAILED, strPath, "cannot be read" + (strWhy.empty() ? "" : ": " + strWhy));
    }
    layout.nFileSize = static_cast<long long>(batch.GetFileSize());
    CIniSource source(strPath);
    fnReadKinds(strPath, source, layout);
    // A read that ran out of memory gave a default, which is no fault of the file.
    if (batch.HasFailed()) throw CToolError(ZO_EXIT_FAILED, strPath, "could not be read whole: out of memory");
  } else {
    ISSFile* pFile = NULL;
    const int nResult = ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile);
    if (nResult < 0) throw CToolError(gfnOpenErrorStatus(nResult), strPath, gfnOpenErrorText(nResult));
    CContainerSource source(pFile);
    fnReadKinds(strPath, source, layout);
  }
  return layout;
}

std::string gfnLayoutTable(const std::string& strPath, const SLayout& layout) {
  std::string strOut = strPath + " (" + gfnBackEndName(layout.eBackEnd) + " file, " +
                       std::to_string(layout.nFileSize) + " bytes)\n";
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

nlohmann::ordered_json gfnLayoutJson(const SLayout& layout) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  for (int nKind = 0; nKind < 4; nKind++) {
    nlohmann::ordered_json arr = nlohmann::ordered_json::array();
    const std::vector<SLayoutEntry>& arrEntries = layout.arrKinds[nKind];
    for (size_t i = 0; i < arrEntries.size(); i++) {
      const SLayoutEntry& entry = arrEntries[i];
      nlohmann::ordered_json e = {{"position", i}, {"name", gfnJsonText(entry.strName)}};
      if (nKind == 0) {
        e["value"] = entry.nValue;
      } else if (nKind == 1) {
        e["value"] = gfnJsonText(entry.strValue);
      } else if (nKind == 2) {
        e["elements"] = entry.arrInts;
      } else {
        nlohmann::ordered_json arrElements = nlohmann::ordered_json::array();
        for (const std::string& str : entry.arrStrings) arrElements.push_back(gfnJsonText(str));
        e["elements"] = arrElements;
      }
      arr.push_back(e);
    }
    j[g_apszKindNames[nKind]] = arr;
  }
  return j;
}
