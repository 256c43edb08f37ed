// tools/StaleKeys.cpp — finding and dropping the store's stale keys.
#include "StaleKeys.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <unordered_set>

#include "ToolPlatform.h"
#include "ToolStore.h"
#include "UndefLayout.h"
#include <zoUnData/zoUnData.h>

namespace {

const char s_szMagic[] = "ZOSSFILE";  // the 8 bytes a container begins with
const size_t CONTAINER_HEADER = 16;   // magic, version, entry count
const size_t CONTAINER_CHECKSUM = 8;  // the checksum that ends it

// One entry of a container image.
struct SContainerEntry {
  std::string strName;  // its name
  std::string strData;  // its bytes
};

uint32_t fnLength(const std::string& str, size_t n) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(str.data() + n);
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The entries of a container image, in file order (the image has been
// checked by the storage library: the bounds here only keep a file that
// changed since from being read past its end).
std::vector<SContainerEntry> fnContainerEntries(const std::string& strPath, const std::string& strImage) {
  std::vector<SContainerEntry> arrEntries;
  if (strImage.size() < CONTAINER_HEADER + CONTAINER_CHECKSUM || memcmp(strImage.data(), s_szMagic, 8) != 0)
    throw CToolError(ZO_EXIT_UNREADABLE, strPath, "not a container file of ours");
  const size_t nEnd = strImage.size() - CONTAINER_CHECKSUM;
  size_t n = CONTAINER_HEADER;
  const uint32_t nCount = fnLength(strImage, 12);
  for (uint32_t i = 0; i < nCount; i++) {
    SContainerEntry entry;
    for (std::string* pstr : {&entry.strName, &entry.strData}) {
      if (nEnd - n < 4) throw CToolError(ZO_EXIT_UNREADABLE, strPath, "a damaged container file");
      const size_t nLength = fnLength(strImage, n);
      n += 4;
      if (nEnd - n < nLength) throw CToolError(ZO_EXIT_UNREADABLE, strPath, "a damaged container file");
      pstr->assign(strImage, n, nLength);
      n += nLength;
    }
    arrEntries.push_back(entry);
  }
  return arrEntries;
}

// The keys the layout's entries use, by kind (lower case for an INI file,
// whose names match without regard to case).
std::vector<std::unordered_set<std::string>> fnLiveKeys(const SLayout& layout, bool bIni) {
  std::vector<std::unordered_set<std::string>> arrLive(4);
  for (int nKind = 0; nKind < 4; nKind++) {
    const std::vector<SLayoutEntry>& arrEntries = layout.arrKinds[nKind];
    for (size_t i = 0; i < arrEntries.size(); i++) {
      const int nIndex = static_cast<int>(i);
      arrLive[nKind].insert(gfnUndefKeyText(UNDEF_NAME_KEY, NULL, 0, nIndex));
      arrLive[nKind].insert(gfnUndefKeyText(nKind < KIND_INTARRAY ? UNDEF_VALUE_KEY : UNDEF_SIZE_KEY, NULL, 0, nIndex));
      const size_t nElements = nKind == 2   ? arrEntries[i].arrInts.size()
                               : nKind == 3 ? arrEntries[i].arrStrings.size()
                                            : 0;
      for (size_t j = 0; j < nElements; j++) {
        const std::string& strList = arrEntries[i].strName;
        const std::string strKey =
            gfnUndefKeyText(UNDEF_ELEMENT_KEYS[nKind], strList.data(), strList.size(), static_cast<int>(j));
        arrLive[nKind].insert(bIni ? gfnLowerAscii(strKey) : strKey);
      }
    }
  }
  return arrLive;
}

// True when strKey is one the store makes in the section of nKind (the
// store's own test: what its save drops when it did not write it).
bool fnStorePattern(int nKind, const std::string& strKey, bool bIni) {
  return gfnIsUndefKey(nKind, strKey.data(), strKey.size(), bIni);
}

// The key names of one INI section, as the file spells them, from within
// the caller's batch.
std::vector<std::string> fnIniKeys(const std::string& strPath, const std::string& strSection, size_t nRoom) {
  std::vector<char> buffer(nRoom);
  GetPrivateProfileStringA(strSection.c_str(), NULL, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                           strPath.c_str());
  std::vector<std::string> arrKeys;
  for (const char* psz = buffer.data(); *psz; psz += strlen(psz) + 1) arrKeys.push_back(psz);
  return arrKeys;
}

std::vector<SStaleKey> fnFindIni(const std::string& strPath, const SLayout& layout) {
  const std::vector<std::unordered_set<std::string>> arrLive = fnLiveKeys(layout, true);
  std::vector<SStaleKey> arrStale;
  const size_t nRoom = static_cast<size_t>(layout.nFileSize) + 64;
  std::vector<char> value(nRoom);
  for (int nKind = 0; nKind < 4; nKind++) {
    for (const std::string& strKey : fnIniKeys(strPath, UNDEF_SECTIONS[nKind], nRoom)) {
      if (!fnStorePattern(nKind, strKey, true) || arrLive[nKind].count(gfnLowerAscii(strKey)) > 0) continue;
      SStaleKey stale;
      stale.strSection = UNDEF_SECTIONS[nKind];
      stale.strKey = strKey;
      const DWORD nValue = GetPrivateProfileStringA(stale.strSection.c_str(), strKey.c_str(), "", value.data(),
                                                    static_cast<DWORD>(value.size()), strPath.c_str());
      stale.nBytes = strKey.size() + 1 + nValue + 2;  // key=value and a line end
      arrStale.push_back(stale);
    }
  }
  return arrStale;
}

// The kind whose section begins the container entry's name, or -1.
int fnContainerKind(const std::string& strName, std::string& strKey) {
  for (int nKind = 0; nKind < 4; nKind++) {
    const std::string strSection = UNDEF_SECTIONS[nKind];
    if (strName.compare(0, strSection.size(), strSection) != 0) continue;
    strKey = strName.substr(strSection.size());
    return nKind;
  }
  return -1;
}

std::string fnReadWhole(const std::string& strPath) {
  CFileTransaction file;
  if (file.ReadOnly(strPath.c_str()) != ZO_FILE_OK) gfnThrowCannotRead(strPath);
  return std::string(file.GetData(), file.GetSize());
}

}  // namespace

std::vector<SStaleKey> gfnFindStale(const std::string& strPath, const SLayout& layout) {
  if (layout.eBackEnd == BACKEND_INI) {
    CProfileBatch batch(strPath.c_str());
    if (!batch.IsOpen()) gfnThrowCannotRead(strPath);
    std::vector<SStaleKey> arrStale = fnFindIni(strPath, layout);
    if (batch.HasFailed()) throw CToolError(ZO_EXIT_REFUSED, strPath, "could not be read whole: out of memory");
    return arrStale;
  }
  const std::vector<std::unordered_set<std::string>> arrLive = fnLiveKeys(layout, false);
  std::vector<SStaleKey> arrStale;
  for (const SContainerEntry& entry : fnContainerEntries(strPath, fnReadWhole(strPath))) {
    std::string strKey;
    const int nKind = fnContainerKind(entry.strName, strKey);
    if (nKind < 0 || !fnStorePattern(nKind, strKey, false) || arrLive[nKind].count(strKey) > 0) continue;
    SStaleKey stale;
    stale.strSection = UNDEF_SECTIONS[nKind];
    stale.strKey = strKey;
    stale.nBytes = 8 + entry.strName.size() + entry.strData.size();
    arrStale.push_back(stale);
  }
  return arrStale;
}

void gfnDropStale(const std::string& strPath, const SLayout& layout, const std::vector<SStaleKey>& arrStale,
                  CzoToolFileLock& lock) {
  if (layout.eBackEnd == BACKEND_INI) {
    // One batch, inside the command's lock: every key goes, or none.
    CProfileBatch batch(strPath.c_str());
    if (!batch.IsOpen()) gfnThrowCannotRead(strPath);
    for (const SStaleKey& stale : arrStale)
      WritePrivateProfileStringA(stale.strSection.c_str(), stale.strKey.c_str(), NULL, strPath.c_str());
    if (!batch.Commit()) {
      const std::string strWhy = gfnLastFailureText();
      throw CToolError(ZO_EXIT_REFUSED, strPath,
                       "could not be written" + (strWhy.empty() ? "" : ": " + strWhy) + "; the file is unchanged");
    }
    return;
  }
  // The container's entries but the stale ones, in their order, made into a
  // new image by the storage library in a scratch file, which then replaces
  // the file under the command's lock.
  std::unordered_set<std::string> setStale;
  for (const SStaleKey& stale : arrStale) setStale.insert(stale.strSection + stale.strKey);
  const std::vector<SContainerEntry> arrEntries =
      fnContainerEntries(strPath, std::string(lock.fnData(), lock.fnSize()));
  // The storage library takes names as zero-terminated texts.
  for (const SContainerEntry& entry : arrEntries) {
    if (entry.strName.find('\0') != std::string::npos)
      throw CToolError(ZO_EXIT_REFUSED, strPath,
                       "an entry's name holds a NUL byte, so it cannot be copied; the file is unchanged");
  }
  const std::string strPrefix = gfnTempFolder() + "/zoundata-compact-";
  const std::string strFolder = gfnMakeTempFolder(strPrefix);
  if (strFolder.empty()) throw CToolError(ZO_EXIT_REFUSED, strPrefix + "XXXXXX", "no scratch folder could be made");
  const std::string strScratch = strFolder + "/image";
  std::string strWhy;
  ISSFile* pFile = NULL;
  const int nOpen = ssFileOpen(strScratch.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile);
  if (nOpen < 0) {
    strWhy = gfnOpenErrorText(nOpen);
  } else {
    bool bOk = true;
    for (const SContainerEntry& entry : arrEntries) {
      if (setStale.count(entry.strName) > 0) continue;
      bOk = bOk && pFile->Create(entry.strName.c_str()) &&
            pFile->Write(entry.strName.c_str(), entry.strData.data(), static_cast<DWORD>(entry.strData.size()));
    }
    if (!bOk || !pFile->Commit()) strWhy = "the new image could not be made: " + gfnLastFailureText();
    pFile->Release();
  }
  std::string strImage;
  if (strWhy.empty()) strImage = fnReadWhole(strScratch);
  unlink(strScratch.c_str());
  rmdir(strFolder.c_str());
  if (strWhy.empty() && lock.fnCommit(strImage) != ZO_FILE_OK) strWhy = gfnLastFailureText();
  if (!strWhy.empty())
    throw CToolError(ZO_EXIT_REFUSED, strPath, "could not be written: " + strWhy + "; the file is unchanged");
}
