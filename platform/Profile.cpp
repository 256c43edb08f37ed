// platform/Profile.cpp — GetPrivateProfileStringA, WritePrivateProfileStringA
// and CProfileBatch over the INI model and the file service.
//
// Each thread keeps a registry of its open batches, keyed by the POSIX form
// of the path; the profile functions look there first, comparing the path
// as given with the last batch's before translating it. Outside a batch a
// read parses the file as it is on disk now, and a write locks the file,
// parses it, edits it and replaces it (only when the edit changed a byte).
// Between the file's bytes and the model stands the file's text (IniText.h):
// the bytes themselves, or a UTF-16 file's text in the active code page.
#include "Profile.h"

#include <string.h>

#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>

#include "AfxException.h"
#include "FileService.h"
#include "IniModel.h"
#include "IniText.h"
#include "Mbcs.h"
#include "PathInternal.h"
#include "ProfileInternal.h"

// The state of one batch, as the registry sees it.
struct CProfileBatchState {
  std::string m_strPath;       // POSIX path: the key in the thread's registry
  std::string m_strRawPath;    // the path as the caller gave it, in Windows form
  int m_nCodePage = 0;         // the code page m_strRawPath was translated under
  CFileTransaction m_file;     // the lock and the bytes read
  CIniText m_text;             // the text of those bytes
  CIniModel m_model;           // the parsed text with the batch's edits
  bool m_bOpen = false;        // the lock was taken and the file read
  bool m_bFailed = false;      // a write was refused or failed, or a read failed: Commit() fails
  bool m_bUnsure = false;      // Commit() failed, but its new file may be in place
  bool m_bRegistered = false;  // this batch is the one the registry names
};

struct CProfileBatch::Impl : public CProfileBatchState {};

namespace {

// The calling thread's open batches: one object, so that a call reaches
// both members through one look-up of the thread's storage. It lives while
// the thread has a batch open. The thread-local pointer has no destructor:
// a thread-local object with one would have the C library allocate when it
// is first used, and abort the process when that allocation fails.
struct CThreadBatches {
  std::unordered_map<std::string, CProfileBatchState*> m_map;  // open batches by POSIX path
  CProfileBatchState* m_pLast = NULL;                          // the batch found last: most calls name its path again
};
thread_local CThreadBatches* t_pBatches = NULL;

CProfileBatchState* sfnFindBatch(const std::string& strPath) {
  if (t_pBatches == NULL) return NULL;
  std::unordered_map<std::string, CProfileBatchState*>& map = t_pBatches->m_map;
  if (map.empty()) return NULL;
  std::unordered_map<std::string, CProfileBatchState*>::iterator it = map.find(strPath);
  return it == map.end() ? NULL : it->second;
}

// The thread's open batch for the Windows-form path pszFile, or NULL. The
// path as given is compared first with the last batch's, so that a call
// inside a batch translates nothing; another spelling of the same file is
// translated and looked up.
CProfileBatchState* sfnFindBatchOf(LPCSTR pszFile) {
  if (t_pBatches == NULL) return NULL;
  CThreadBatches& batches = *t_pBatches;
  if (batches.m_map.empty()) return NULL;
  CProfileBatchState* pLast = batches.m_pLast;
  if (pLast != NULL && pszFile != NULL && strcmp(pLast->m_strRawPath.c_str(), pszFile) == 0 &&
      pLast->m_nCodePage == _getmbcp())
    return pLast;
  CProfileBatchState* pBatch = sfnFindBatch(zoPathKey(pszFile));
  if (pBatch != NULL) batches.m_pLast = pBatch;
  return pBatch;
}

// Takes the batch out of the thread's registry.
void sfnUnregister(CProfileBatchState* pBatch) {
  CThreadBatches& batches = *t_pBatches;
  batches.m_map.erase(pBatch->m_strPath);
  if (batches.m_pLast == pBatch) batches.m_pLast = NULL;
  pBatch->m_bRegistered = false;
  if (batches.m_map.empty()) {
    delete t_pBatches;
    t_pBatches = NULL;
  }
}

// Copies n bytes of p into the buffer as a zero-terminated text, cut to
// nSize-1 bytes; returns the count copied.
DWORD sfnCopyText(LPSTR pszOut, DWORD nSize, const char* p, size_t n) {
  if (pszOut == NULL || nSize == 0) return 0;
  if (n > nSize - 1) n = nSize - 1;
  if (n > 0) memcpy(pszOut, p, n);
  pszOut[n] = '\0';
  return static_cast<DWORD>(n);
}

// Copies a list of zero-terminated names and the zero that ends the list. A
// list that does not fit is cut, its last name ended by two zeros; the
// result is then nSize-2.
DWORD sfnCopyList(LPSTR pszOut, DWORD nSize, const std::string& strList) {
  if (pszOut == NULL || nSize == 0) return 0;
  if (strList.size() + 1 <= nSize) {
    memcpy(pszOut, strList.data(), strList.size());
    pszOut[strList.size()] = '\0';
    if (strList.empty() && nSize >= 2) pszOut[1] = '\0';
    return static_cast<DWORD>(strList.size());
  }
  if (nSize == 1) {
    pszOut[0] = '\0';
    return 0;
  }
  memcpy(pszOut, strList.data(), nSize - 2);
  pszOut[nSize - 2] = '\0';
  pszOut[nSize - 1] = '\0';
  return nSize - 2;
}

// Writes the model's text through the transaction, *pnCommit getting the
// commit's result; FALSE (nothing written) when the text cannot go into
// this file. 8-bit text is serialised straight into a buffer that the file
// service takes over without a copy. Throws std::bad_alloc.
bool sfnCommitModel(CFileTransaction& file, const CIniText& text, const CIniModel& model, int* pnCommit) {
  if (text.fnIsPlain()) {
    std::unique_ptr<char[]> pOut(new char[model.fnSerializedBound()]);
    const size_t nSize = model.fnSerializeInto(pOut.get());
    char* pBytes = pOut.release();
    *pnCommit = file.CommitOwned(pBytes, nSize);
    pOut.reset(pBytes);  // the bytes the service did not keep
    return true;
  }
  std::string strOut;
  model.fnSerialize(&strOut);
  if (!text.fnEncode(&strOut)) return false;
  *pnCommit = file.Commit(strOut.data(), strOut.size());
  return true;
}

// Applies one write, its texts of the lengths measured, to the model
// (fnIsModified() tells whether it changed).
void sfnApply(CIniModel& model, LPCSTR pszSection, size_t nSection, LPCSTR pszKey, size_t nKey, LPCSTR pszValue,
              size_t nValue) {
  const std::string_view svSection(pszSection, nSection);
  if (pszKey == NULL)
    model.fnDeleteSection(svSection);
  else if (pszValue == NULL)
    model.fnDeleteKey(svSection, std::string_view(pszKey, nKey));
  else
    model.fnSetValue(svSection, std::string_view(pszKey, nKey), std::string_view(pszValue, nValue));
}

// A read served by one model.
DWORD sfnGetFrom(CIniModel& model, LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault, LPSTR pszOut, DWORD nSize) {
  if (pszKey != NULL && pszSection != NULL) {
    std::string_view svValue;
    if (model.fnFindValue(pszSection, pszKey, &svValue))
      return sfnCopyText(pszOut, nSize, svValue.data(), svValue.size());
    // The default, with its trailing spaces cut (only spaces: tabs and
    // line breaks stay, and so do quotes).
    size_t n = pszDefault != NULL ? strlen(pszDefault) : 0;
    while (n > 0 && pszDefault[n - 1] == ' ') --n;
    return sfnCopyText(pszOut, nSize, pszDefault, n);
  }
  std::string strText;
  if (pszSection == NULL) {
    model.fnListSections(&strText);
    return sfnCopyList(pszOut, nSize, strText);
  }
  model.fnListKeys(pszSection, &strText);
  return sfnCopyList(pszOut, nSize, strText);
}

DWORD sfnGet(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault, LPSTR pszOut, DWORD nSize, LPCSTR pszFile) {
  CProfileBatchState* pBatch = sfnFindBatchOf(pszFile);
  if (pBatch != NULL) return sfnGetFrom(pBatch->m_model, pszSection, pszKey, pszDefault, pszOut, nSize);
  // Outside a batch the file is read now (the file service translates the
  // path); the model points into its bytes.
  CFileTransaction file;
  CIniText text;
  CIniModel model;
  if (file.ReadOnly(pszFile) == ZO_FILE_OK && file.Existed()) {
    text.fnLoad(file.GetData(), file.GetSize());
    model.fnParse(text.fnGetData(), text.fnGetSize());
  }
  return sfnGetFrom(model, pszSection, pszKey, pszDefault, pszOut, nSize);
}

BOOL sfnWrite(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue, LPCSTR pszFile) {
  CProfileBatchState* pBatch = sfnFindBatchOf(pszFile);
  size_t nSection, nKey, nValue;
  bool bWritable = zoProfileWritable(pszSection, pszKey, pszValue, &nSection, &nKey, &nValue);
  if (pBatch != NULL) {
    if (!bWritable || !pBatch->m_bOpen || pBatch->m_bFailed || !pBatch->m_text.fnIsWritable()) {
      pBatch->m_bFailed = true;
      return FALSE;
    }
    try {
      sfnApply(pBatch->m_model, pszSection, nSection, pszKey, nKey, pszValue, nValue);
    } catch (...) {
      pBatch->m_bFailed = true;  // the model may be half edited
      throw;
    }
    return TRUE;
  }
  if (!bWritable) return FALSE;
  CFileTransaction file;
  if (file.Open(pszFile, zoFileLockWait()) != ZO_FILE_OK) return FALSE;
  CIniText text;
  text.fnLoad(file.GetData(), file.GetSize());
  if (!text.fnIsWritable()) return FALSE;
  CIniModel model;
  model.fnParse(text.fnGetData(), text.fnGetSize());
  sfnApply(model, pszSection, nSection, pszKey, nKey, pszValue, nValue);
  if (!model.fnIsModified()) return TRUE;  // the file stays untouched
  int nCommit = ZO_FILE_OK;
  if (!sfnCommitModel(file, text, model, &nCommit)) return FALSE;
  return nCommit == ZO_FILE_OK ? TRUE : FALSE;
}

}  // namespace

extern "C" DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                                          DWORD nSize, LPCSTR lpFileName) {
  try {
    return sfnGet(lpAppName, lpKeyName, lpDefault, lpReturnedString, nSize, lpFileName);
  } catch (std::bad_alloc&) {
  } catch (CException* e) {
    e->Delete();
  }
  // The read could not be made, and its empty text is no answer: inside a
  // batch, the batch fails, so that neither a caller that checks it nor
  // its Commit() takes that text for the file's.
  try {
    CProfileBatchState* pBatch = sfnFindBatchOf(lpFileName);
    if (pBatch != NULL) pBatch->m_bFailed = true;
  } catch (std::bad_alloc&) {
  }
  return sfnCopyText(lpReturnedString, nSize, "", 0);
}

extern "C" BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
  try {
    return sfnWrite(lpAppName, lpKeyName, lpString, lpFileName);
  } catch (std::bad_alloc&) {
  } catch (CException* e) {
    e->Delete();
  }
  return FALSE;
}

CProfileBatch::CProfileBatch(LPCSTR pszFile) : m_pImpl(NULL) {
  try {
    m_pImpl = new Impl;
    m_pImpl->m_strPath = zoPathKey(pszFile);
    if (pszFile != NULL) m_pImpl->m_strRawPath = pszFile;
    m_pImpl->m_nCodePage = _getmbcp();
    // A second batch of this thread on the same path would wait for itself.
    if (m_pImpl->m_strPath.empty() || sfnFindBatch(m_pImpl->m_strPath) != NULL) return;
    if (t_pBatches == NULL) t_pBatches = new CThreadBatches;
    t_pBatches->m_map.emplace(m_pImpl->m_strPath, m_pImpl);
    m_pImpl->m_bRegistered = true;
    // Registered even when the open fails, so that no call of this thread
    // mistakes the file it could not read for an empty one.
    if (m_pImpl->m_file.Open(m_pImpl->m_strPath.c_str(), zoFileLockWait()) != ZO_FILE_OK) return;
    m_pImpl->m_text.fnLoad(m_pImpl->m_file.GetData(), m_pImpl->m_file.GetSize());
    m_pImpl->m_model.fnParse(m_pImpl->m_text.fnGetData(), m_pImpl->m_text.fnGetSize());
    m_pImpl->m_bOpen = true;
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

BOOL CProfileBatch::HasCutValue() const { return m_pImpl != NULL && m_pImpl->m_model.fnHasCutValue(); }

BOOL CProfileBatch::MayHaveWritten() const { return m_pImpl != NULL && m_pImpl->m_bUnsure; }

BOOL CProfileBatch::Existed() const { return IsOpen() && m_pImpl->m_file.Existed(); }

size_t CProfileBatch::GetFileSize() const { return IsOpen() ? m_pImpl->m_file.GetSize() : 0; }

namespace {

// What DropUnwritten hands the model: the caller's test of a name.
struct COwnTest {
  BOOL (*m_pfnOwn)(const char* pchKey, size_t nKey, void* pContext);
  void* m_pContext;
};

bool sfnIsOwn(std::string_view svName, void* pContext) {
  const COwnTest* pTest = static_cast<const COwnTest*>(pContext);
  return pTest->m_pfnOwn(svName.data(), svName.size(), pTest->m_pContext) != FALSE;
}

}  // namespace

BOOL CProfileBatch::DropUnwritten(LPCSTR pszSection, BOOL (*pfnOwn)(const char* pchKey, size_t nKey, void* pContext),
                                  void* pContext) {
  if (!IsOpen() || m_pImpl->m_bFailed) return FALSE;
  if (pszSection == NULL || pfnOwn == NULL || !m_pImpl->m_text.fnIsWritable()) {
    m_pImpl->m_bFailed = true;
    return FALSE;
  }
  try {
    COwnTest test = {pfnOwn, pContext};
    m_pImpl->m_model.fnDropUnwritten(pszSection, sfnIsOwn, &test);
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
  BOOL bResult = FALSE;
  try {
    if (!m_pImpl->m_bFailed) {
      if (!m_pImpl->m_model.fnIsModified()) {
        bResult = TRUE;
      } else {
        int nCommit = ZO_FILE_OK;
        if (sfnCommitModel(m_pImpl->m_file, m_pImpl->m_text, m_pImpl->m_model, &nCommit)) {
          bResult = nCommit == ZO_FILE_OK;
          m_pImpl->m_bUnsure = nCommit == ZO_FILE_UNSURE;
        }
      }
    }
  } catch (std::bad_alloc&) {
    bResult = FALSE;
  }
  // The batch ends: later calls go to the file.
  if (m_pImpl->m_bRegistered) sfnUnregister(m_pImpl);
  m_pImpl->m_bOpen = false;
  m_pImpl->m_file.Close();
  return bResult;
}
