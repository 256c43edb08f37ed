// bench/StoreFiles.h — the store's data files in the container back end,
// the store as a bench uses it, and the checks of what a load or save gave.
//
// FnMakeContainer writes the layout into a container file of the storage
// library, entry by entry in the order of the store's save, so the file is
// byte for byte what a save into a new file writes. CBenchStore is the
// store with its back end chosen (the INI back end is the protected switch
// m_bUseProfile) and without the destructor's flush. The checks read files
// back through other readers than the one measured (HostWork.h checks a
// loaded store through its getters).
#ifndef ZOUNDATA_BENCH_STOREFILES_H_
#define ZOUNDATA_BENCH_STOREFILES_H_

#include <string.h>

#include <string>
#include <vector>

#include "BenchData.h"
#include "peers/Durable.h"
#include "zoUnData.h"

namespace zobench {

// The store on a chosen back end. The destructor does not flush: the
// workloads save explicitly, and a load leaves nothing to flush.
class CBenchStore : public CzoUndefData {
 public:
  explicit CBenchStore(bool bIni) {
    m_bUseProfile = bIni ? TRUE : FALSE;
    m_bAutoSave = FALSE;
  }
};

// The two texts fnLoad takes for the data file strFolder/strStem + "N" +
// strExt: its path is the first text, the literal N, then the second.
struct CStorePath {
  CString m_strFirst;     // folder and stem
  CString m_strSecond;    // extension
  std::string m_strPath;  // the file the store reads and writes
};

inline CStorePath FnStorePath(const std::string& strFolder, const char* pszStem, const char* pszExt) {
  CStorePath path;
  std::string strFirst = strFolder + "/" + pszStem;
  path.m_strFirst = strFirst.c_str();
  path.m_strSecond = pszExt;
  path.m_strPath = strFirst + "N" + pszExt;
  return path;
}

// Writes the layout into a new container file at strPath.
inline bool FnMakeContainer(const std::vector<CKeyValue>& arrLayout, const std::string& strPath) {
  unlink(strPath.c_str());
  ISSFile* pFile = NULL;
  if (ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_WRITE, &pFile) < 0) return false;
  bool bOk = true;
  for (const CKeyValue& kv : arrLayout) {
    std::string strName = FnEntryName(kv), strData = FnEntryData(kv);
    bOk = bOk && pFile->Create(strName.c_str()) != 0 &&
          pFile->Write(strName.c_str(), strData.data(), static_cast<DWORD>(strData.size())) != 0;
  }
  bOk = bOk && pFile->Commit() != 0;
  pFile->Release();
  return bOk;
}

// Every value of the layout is in the container at strPath, exactly.
inline bool FnContainerHoldsLayout(const std::string& strPath, const std::vector<CKeyValue>& arrLayout) {
  ISSFile* pFile = NULL;
  if (ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile) < 0) return false;
  bool bOk = true;
  std::vector<char> arrBuffer;
  for (size_t i = 0; bOk && i < arrLayout.size(); ++i) {
    std::string strName = FnEntryName(arrLayout[i]), strData = FnEntryData(arrLayout[i]);
    DWORD dwSize = 0;
    bOk = pFile->GetSize(strName.c_str(), &dwSize) != 0 && dwSize == strData.size();
    arrBuffer.resize(dwSize + 1);
    bOk = bOk && (dwSize == 0 || pFile->Read(strName.c_str(), arrBuffer.data(), dwSize, 0) != 0) &&
          memcmp(arrBuffer.data(), strData.data(), dwSize) == 0;
  }
  pFile->Release();
  return bOk;
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_STOREFILES_H_
