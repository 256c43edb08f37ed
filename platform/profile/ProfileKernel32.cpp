// platform/profile/ProfileKernel32.cpp — GetPrivateProfileStringA,
// WritePrivateProfileStringA and CProfileBatch over kernel32's own profile
// functions: the build with ZO_KERNEL32_PROFILE (Windows only), in place of
// Profile.cpp and the INI engine.
//
// kernel32 reads and writes the file itself, one key per call, so a batch
// cannot hold the file in memory nor replace it once: each write reaches the
// file when it is made. A write outside a batch takes the file's lock for
// itself. What a batch still does: it takes the file's lock
// (which this library's other writers wait for; kernel32's callers do not),
// it tells what the file was when it began, it remembers the keys written,
// so that DropUnwritten deletes only the others, and it fails, for good,
// at the first write refused or failed, so that Commit() never reports a
// failed write as success. A batch that made a write before (kernel32 said
// it wrote) reports after a failed Commit() that the file may have changed
// (MayHaveWritten); a write kernel32 says failed is taken as not made.
#include "Profile.h"

#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "AfxException.h"
#include "FileService.h"
#include "Kernel32Profile.h"
#include "PathInternal.h"
#include "ProfileInternal.h"

// The state of one batch, as the registry sees it.
struct CKernel32Batch {
  std::string m_strPath;                      // the path as the batches know it: the key in the registry
  CFileTransaction m_file;                    // the lock, and the file as the batch began
  std::unordered_set<std::string> m_setKeys;  // the keys written, by sfnKeyName
  bool m_bOpen = false;                       // the lock was taken and the file read
  bool m_bFailed = false;                     // a write was refused or failed: Commit() fails
  bool m_bWritten = false;                    // a write was made (kernel32 said it wrote)
  bool m_bUnsure = false;                     // Commit() failed after a write went to kernel32
  bool m_bRegistered = false;                 // this batch is the one the registry names
};

struct CProfileBatch::Impl : public CKernel32Batch {};

namespace {

// The calling thread's open batches, by path. A trivially destructible
// thread-local pointer: the map lives while the thread has a batch open.
typedef std::unordered_map<std::string, CKernel32Batch*> CBatchMap;
thread_local CBatchMap* t_pBatches = NULL;

CKernel32Batch* sfnFindBatch(const std::string& strPath) {
  if (t_pBatches == NULL) return NULL;
  CBatchMap::iterator it = t_pBatches->find(strPath);
  return it == t_pBatches->end() ? NULL : it->second;
}

void sfnUnregister(CKernel32Batch* pBatch) {
  t_pBatches->erase(pBatch->m_strPath);
  pBatch->m_bRegistered = false;
  if (t_pBatches->empty()) {
    delete t_pBatches;
    t_pBatches = NULL;
  }
}

// A key as the batch remembers it: its section's name and its own, without
// the spaces at their ends and with ASCII letters folded, as kernel32
// matches them.
std::string sfnKeyName(std::string_view svSection, std::string_view svKey) {
  std::string str(CIniModel::fnTrimSpaces(svSection));
  str += '\0';
  str += CIniModel::fnTrimSpaces(svKey);
  for (char& ch : str)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return str;
}

// One write to kernel32 inside the batch (pBatch NULL: outside any batch,
// where the write takes the file's lock for itself, as a batch does, so
// that it waits for this library's other writers and they for it).
BOOL sfnWrite(CKernel32Batch* pBatch, LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue, LPCSTR pszFile) {
  if (pBatch == NULL) {
    CFileTransaction lock;
    if (lock.Open(zoPathKey(pszFile).c_str(), zoFileLockWait()) != ZO_FILE_OK) return FALSE;
    return zoKernel32WriteProfileString(pszSection, pszKey, pszValue, pszFile);
  }
  if (!pBatch->m_bOpen || pBatch->m_bFailed) {
    pBatch->m_bFailed = true;
    return FALSE;
  }
  if (pszKey != NULL) pBatch->m_setKeys.insert(sfnKeyName(pszSection, pszKey));
  if (!zoKernel32WriteProfileString(pszSection, pszKey, pszValue, pszFile)) {
    pBatch->m_bFailed = true;
    return FALSE;
  }
  pBatch->m_bWritten = true;
  return TRUE;
}

}  // namespace

extern "C" DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                          DWORD nSize, LPCSTR lpFileName) {
  return zoKernel32GetProfileString(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
}

extern "C" BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  CKernel32Batch* pBatch = NULL;
  try {
    pBatch = t_pBatches != NULL ? sfnFindBatch(zoPathKey(lpFileName)) : NULL;
    // Text that would change the file's structure never reaches kernel32,
    // which would write it as it is.
    if (!zoProfileWritable(lpAppName, lpKeyName, lpString)) {
      if (pBatch != NULL) pBatch->m_bFailed = true;
      return FALSE;
    }
    return sfnWrite(pBatch, lpAppName, lpKeyName, lpString, lpFileName);
  } catch (std::bad_alloc&) {
  } catch (CException* e) {
    e->Delete();
  }
  if (pBatch != NULL) pBatch->m_bFailed = true;
  return FALSE;
}

CProfileBatch::CProfileBatch(LPCSTR pszFile) : m_pImpl(NULL) {
  try {
    m_pImpl = new Impl;
    m_pImpl->m_strPath = zoPathKey(pszFile);
    // A second batch of this thread on the same path would wait for itself.
    if (m_pImpl->m_strPath.empty() || sfnFindBatch(m_pImpl->m_strPath) != NULL) return;
    if (t_pBatches == NULL) t_pBatches = new CBatchMap;
    t_pBatches->emplace(m_pImpl->m_strPath, m_pImpl);
    m_pImpl->m_bRegistered = true;
    // Registered even when the open fails, so that every write of this
    // thread to the file fails with it.
    m_pImpl->m_bOpen = m_pImpl->m_file.Open(m_pImpl->m_strPath.c_str(), zoFileLockWait()) == ZO_FILE_OK;
  } catch (std::bad_alloc&) {
    if (m_pImpl != NULL) m_pImpl->m_bOpen = false;
  } catch (CException* e) {
    e->Delete();
    if (m_pImpl != NULL) m_pImpl->m_bOpen = false;
  }
}

CProfileBatch::~CProfileBatch() {
  if (m_pImpl == NULL) return;
  if (m_pImpl->m_bRegistered) sfnUnregister(m_pImpl);
  delete m_pImpl;
}

BOOL CProfileBatch::IsOpen() const { return m_pImpl != NULL && m_pImpl->m_bOpen; }

BOOL CProfileBatch::HasFailed() const { return m_pImpl == NULL || m_pImpl->m_bFailed; }

// kernel32's reads end a value at a NUL byte without telling.
BOOL CProfileBatch::HasCutValue() const { return FALSE; }

BOOL CProfileBatch::MayHaveWritten() const { return m_pImpl != NULL && m_pImpl->m_bUnsure; }

BOOL CProfileBatch::Existed() const { return IsOpen() && m_pImpl->m_file.Existed(); }

size_t CProfileBatch::GetFileSize() const { return IsOpen() ? m_pImpl->m_file.GetSize() : 0; }

BOOL CProfileBatch::DropUnwritten(LPCSTR pszSection, BOOL (*pfnOwn)(const char* pchKey, size_t nKey, void* pContext),
                                  void* pContext) {
  if (!IsOpen() || m_pImpl->m_bFailed) return FALSE;
  if (pszSection == NULL || pfnOwn == NULL) {
    m_pImpl->m_bFailed = true;
    return FALSE;
  }
  const char* pszFile = m_pImpl->m_strPath.c_str();
  try {
    // The section's keys, in a buffer doubled until the list fits (kernel32
    // gives nSize-2 for a list it had to cut).
    std::string strList(64 * 1024, '\0');
    for (;;) {
      const DWORD nSize = static_cast<DWORD>(strList.size());
      const DWORD n = zoKernel32GetProfileString(pszSection, NULL, "", &strList[0], nSize, pszFile);
      if (n + 2 < nSize) {
        strList.resize(n);
        break;
      }
      if (strList.size() >= (static_cast<size_t>(1) << 30)) throw std::bad_alloc();
      strList.assign(2 * strList.size(), '\0');
    }
    for (size_t i = 0; i < strList.size();) {
      const std::string strKey(strList.c_str() + i);
      i += strKey.size() + 1;
      if (strKey.empty() || !pfnOwn(strKey.data(), strKey.size(), pContext)) continue;
      if (m_pImpl->m_setKeys.count(sfnKeyName(pszSection, strKey)) != 0) continue;
      if (!zoKernel32WriteProfileString(pszSection, strKey.c_str(), NULL, pszFile)) {
        m_pImpl->m_bFailed = true;
        return FALSE;
      }
      m_pImpl->m_bWritten = true;
    }
    return TRUE;
  } catch (std::bad_alloc&) {
  } catch (CException* e) {
    e->Delete();
  }
  m_pImpl->m_bFailed = true;
  return FALSE;
}

BOOL CProfileBatch::Commit() {
  if (!IsOpen()) return FALSE;
  // Every write is in the file already; there is nothing to replace.
  const BOOL bResult = m_pImpl->m_bFailed ? FALSE : TRUE;
  m_pImpl->m_bUnsure = !bResult && m_pImpl->m_bWritten;
  if (m_pImpl->m_bRegistered) sfnUnregister(m_pImpl);
  m_pImpl->m_bOpen = false;
  m_pImpl->m_file.Close();
  return bResult;
}
