// platform/profile/Profile.cpp — GetPrivateProfileStringA, WritePrivateProfileStringA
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
#include "FileKeep.h"
#include "FileService.h"
#include "IniModel.h"
#include "IniText.h"
#include "Mbcs.h"
#include "PathInternal.h"
#include "ProfileInternal.h"

// A parsed INI file: the bytes, their text and the model, and what a
// store's keep (FileKeep.h) needs to reuse them at its next save: the
// stamp of the file they are, and the file's bytes when a commit made them
// differ from the bytes the model parsed. Kept only for 8-bit text.
struct CIniFile : public CFileKept {
  explicit CIniFile(const std::string& strPath) : CFileKept(ZO_KEPT_INI, strPath) {}

  CIniText m_text;                  // the text of the bytes parsed
  CIniModel m_model;                // the parsed text with the batch's edits
  CFileStamp m_stamp;               // the file as kept (invalid while a batch uses it)
  std::unique_ptr<char[]> m_pText;  // the bytes m_model parsed, once the batch owns them
                                    // (NULL: the transaction's data)
  size_t m_nText = 0;
  std::unique_ptr<char[]> m_pFile;  // the file's bytes as last committed, when they are not m_pText
  size_t m_nFile = 0;
  size_t m_nFileRoom = 0;            // the room of m_pFile's buffer
  std::unique_ptr<char[]> m_pSpare;  // a buffer for the next commit's bytes, or NULL
  size_t m_nSpareRoom = 0;
  bool m_bOwnsText = false;  // m_pText holds the bytes parsed (a keep's, or taken from the transaction)
  bool m_bOwnsFile = false;  // the transaction holds the bytes a commit wrote
};

// The state of one batch, as the registry sees it.
struct CProfileBatchState {
  std::string m_strPath;             // POSIX path: the key in the thread's registry
  std::string m_strRawPath;          // the path as the caller gave it, in Windows form
  int m_nCodePage = 0;               // the code page m_strRawPath was translated under
  CFileTransaction m_file;           // the lock and the bytes read
  std::unique_ptr<CIniFile> m_pIni;  // the text, the model, and what a keep needs
  size_t m_nFileSize = 0;            // the size of the file as read (or kept), or as committed
  bool m_bOpen = false;              // the lock was taken and the file read
  bool m_bFailed = false;            // a write was refused or failed, or a read failed: Commit() fails
  bool m_bUnsure = false;            // Commit() failed, but its new file may be in place
  bool m_bRegistered = false;        // this batch is the one the registry names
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
  // A section that is missing or holds no key lists the default instead,
  // as one text and as given (its trailing spaces kept), as Windows' own
  // functions do under Wine; the reference says nothing else.
  if (strText.empty()) return sfnCopyText(pszOut, nSize, pszDefault, pszDefault != NULL ? strlen(pszDefault) : 0);
  return sfnCopyList(pszOut, nSize, strText);
}

DWORD sfnGet(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszDefault, LPSTR pszOut, DWORD nSize, LPCSTR pszFile) {
  CProfileBatchState* pBatch = sfnFindBatchOf(pszFile);
  if (pBatch != NULL) return sfnGetFrom(pBatch->m_pIni->m_model, pszSection, pszKey, pszDefault, pszOut, nSize);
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
    if (!bWritable || !pBatch->m_bOpen || pBatch->m_bFailed || !pBatch->m_pIni->m_text.fnIsWritable()) {
      pBatch->m_bFailed = true;
      return FALSE;
    }
    try {
      sfnApply(pBatch->m_pIni->m_model, pszSection, nSection, pszKey, nKey, pszValue, nValue);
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

namespace {

// A commit whose model's texts of edited and added lines pass this many
// bytes, or this share of the bytes parsed, keeps the model parsed anew
// from the bytes written, so that what a keep holds stays near the file's
// size however many saves edit it.
const size_t kKeptEditsMin = 1u << 20;
const size_t kKeptEditsShare = 4;

// Leaves the batch's file in the thread's keep (FileKeep.h), when there is
// one and the batch read or wrote a file of 8-bit text whole and stamped
// it, and nothing of it failed: the next batch on the file (a store's next
// save) reuses the bytes and the model while the file is unchanged. The
// batch is done with its file. Never throws: memory that runs out (to
// parse the bytes written anew) keeps nothing.
void sfnKeep(CProfileBatchState& batch) {
  CFileKeep* pKeep = zoFileKeepOfThread();
  if (pKeep == NULL || !batch.m_pIni) return;
  CIniFile& ini = *batch.m_pIni;
  CFileStamp stamp;
  batch.m_file.GetStamp(&stamp);
  if (!stamp.m_bValid || batch.m_bFailed || !ini.m_text.fnIsPlain() || ini.m_bOwnsFile != ini.m_model.fnIsModified())
    return;
  try {
    if (!ini.m_bOwnsText) {
      // A load: the model points into the bytes read, which it takes.
      size_t nText = 0;
      ini.m_pText.reset(batch.m_file.TakeData(&nText));
      ini.m_nText = nText;
      ini.m_bOwnsText = true;
      if (nText != batch.m_nFileSize) return;  // not the bytes read (run inside another batch)
    }
    if (ini.m_model.fnIsModified()) {
      // A commit: the transaction holds the bytes written.
      size_t nFile = 0;
      ini.m_pFile.reset(batch.m_file.TakeData(&nFile));
      ini.m_nFile = nFile;
      if (nFile != batch.m_nFileSize) return;
      const size_t nLimit =
          ini.m_nText / kKeptEditsShare > kKeptEditsMin ? ini.m_nText / kKeptEditsShare : kKeptEditsMin;
      if (ini.m_model.fnIsReshaped() || ini.m_model.fnEditedBytes() > nLimit) {
        // Lines added or dropped: the model is the parse of what was
        // written, and the bytes it parsed before are room for the next.
        ini.m_text.fnLoad(ini.m_pFile.get(), ini.m_nFile);
        ini.m_model.fnParse(ini.m_text.fnGetData(), ini.m_text.fnGetSize());
        ini.m_pSpare = std::move(ini.m_pText);
        ini.m_nSpareRoom = ini.m_nText;
        ini.m_pText = std::move(ini.m_pFile);
        ini.m_nText = ini.m_nFile;
        ini.m_nFile = ini.m_nFileRoom = 0;
      } else {
        ini.m_model.fnMarkSaved();
      }
    }
  } catch (std::bad_alloc&) {
    return;
  } catch (CException* e) {
    e->Delete();
    return;
  }
  ini.m_bOwnsFile = false;
  ini.m_stamp = stamp;
  pKeep->Put(batch.m_pIni.release());
}

// The bytes the batch's model serialises to, committed through its
// transaction; *pnCommit gets the result. The bytes go into a buffer the
// batch keeps from its last commit when it has one large enough, so that a
// store saving again and again fills pages it has filled before; the bytes
// the model parsed are handed back by the service (CommitSwap) and stay
// with it. FALSE (nothing written) when the text cannot go into this file.
// Throws std::bad_alloc.
bool sfnCommitBatch(CProfileBatchState& batch, int* pnCommit) {
  CIniFile& ini = *batch.m_pIni;
  if (!ini.m_text.fnIsPlain()) return sfnCommitModel(batch.m_file, ini.m_text, ini.m_model, pnCommit);
  const size_t nBound = ini.m_model.fnSerializedBound();
  // Not into m_pFile: while the open found the file unchanged, those bytes
  // stand for it (a commit that cannot be made durable puts them back).
  std::unique_ptr<char[]> pOut;
  size_t nRoom = 0;
  if (ini.m_pSpare && ini.m_nSpareRoom >= nBound) {
    pOut = std::move(ini.m_pSpare);
    nRoom = ini.m_nSpareRoom;
  } else {
    // Room to grow by a few lines a save before a new buffer is needed.
    ini.m_pSpare.reset();
    nRoom = nBound + nBound / 64 + 256;
    pOut.reset(new char[nRoom]);
  }
  const size_t nSize = ini.m_model.fnSerializeInto(pOut.get());
  char* const pMine = pOut.release();
  char* pBytes = pMine;
  *pnCommit = batch.m_file.CommitSwap(pBytes, nSize);
  if (pBytes == pMine) {
    pOut.reset(pBytes);  // not taken: freed with this call
    return true;
  }
  // Taken: pBytes are the bytes the transaction read, which the model
  // points into unless it had them from a keep.
  std::unique_ptr<char[]> pOld(pBytes);
  if (!ini.m_bOwnsText && (batch.m_nFileSize == 0 || pOld.get() == ini.m_text.fnGetData())) {
    ini.m_pText = std::move(pOld);  // NULL for a file that was empty or absent: the model parsed no bytes
    ini.m_nText = batch.m_nFileSize;
    ini.m_bOwnsText = true;
  }
  // The file's bytes before are room for the next commit.
  if (ini.m_pFile) {
    ini.m_pSpare = std::move(ini.m_pFile);
    ini.m_nSpareRoom = ini.m_nFileRoom;
  }
  ini.m_nFile = 0;
  ini.m_nFileRoom = nRoom;
  ini.m_bOwnsFile = true;
  batch.m_nFileSize = nSize;
  return true;
}

}  // namespace

CProfileBatch::CProfileBatch(LPCSTR pszFile) : m_pImpl(NULL) {
  try {
    m_pImpl = new Impl;
    m_pImpl->m_strPath = zoPathKey(pszFile);
    m_pImpl->m_pIni.reset(new CIniFile(m_pImpl->m_strPath));
    if (pszFile != NULL) m_pImpl->m_strRawPath = pszFile;
    m_pImpl->m_nCodePage = _getmbcp();
    // A second batch of this thread on the same path would wait for itself.
    if (m_pImpl->m_strPath.empty() || sfnFindBatch(m_pImpl->m_strPath) != NULL) return;
    if (t_pBatches == NULL) t_pBatches = new CThreadBatches;
    t_pBatches->m_map.emplace(m_pImpl->m_strPath, m_pImpl);
    m_pImpl->m_bRegistered = true;
    // The thread's keep may hold the file as this store's last load or save
    // left it: unless the file changed since, it is not read or parsed again.
    CFileKeep* pKeep = zoFileKeepOfThread();
    std::unique_ptr<CIniFile> pKept(
        pKeep != NULL ? static_cast<CIniFile*>(pKeep->Take(ZO_KEPT_INI, m_pImpl->m_strPath.c_str())) : NULL);
    // Registered even when the open fails, so that no call of this thread
    // mistakes the file it could not read for an empty one.
    CFileTransaction& file = m_pImpl->m_file;
    int nOpen = ZO_FILE_OK;
    if (pKept) {
      const bool bFile = static_cast<bool>(pKept->m_pFile);
      nOpen = file.OpenIfChanged(m_pImpl->m_strPath.c_str(), zoFileLockWait(), pKept->m_stamp,
                                 bFile ? pKept->m_pFile.get() : pKept->m_text.fnGetData(),
                                 bFile ? pKept->m_nFile : pKept->m_nText);
    } else {
      nOpen = file.Open(m_pImpl->m_strPath.c_str(), zoFileLockWait());
    }
    if (nOpen != ZO_FILE_OK) return;
    if (pKept && file.IsUnchanged()) {
      m_pImpl->m_nFileSize = pKept->m_pFile ? pKept->m_nFile : pKept->m_nText;
      pKept->m_stamp = CFileStamp();
      pKept->m_model.fnForgetCutValue();
      m_pImpl->m_pIni = std::move(pKept);
    } else {
      m_pImpl->m_nFileSize = file.GetSize();
      m_pImpl->m_pIni->m_text.fnLoad(file.GetData(), file.GetSize());
      m_pImpl->m_pIni->m_model.fnParse(m_pImpl->m_pIni->m_text.fnGetData(), m_pImpl->m_pIni->m_text.fnGetSize());
    }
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
  // A batch that only read (a store's load) leaves its file for the next.
  if (m_pImpl->m_bOpen) sfnKeep(*m_pImpl);
  delete m_pImpl;
}

BOOL CProfileBatch::IsOpen() const { return m_pImpl != NULL && m_pImpl->m_bOpen; }

BOOL CProfileBatch::HasFailed() const { return m_pImpl == NULL || m_pImpl->m_bFailed; }

BOOL CProfileBatch::HasCutValue() const {
  return m_pImpl != NULL && m_pImpl->m_pIni != NULL && m_pImpl->m_pIni->m_model.fnHasCutValue();
}

BOOL CProfileBatch::MayHaveWritten() const { return m_pImpl != NULL && m_pImpl->m_bUnsure; }

BOOL CProfileBatch::Existed() const { return IsOpen() && m_pImpl->m_file.Existed(); }

size_t CProfileBatch::GetFileSize() const { return IsOpen() ? m_pImpl->m_nFileSize : 0; }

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
  if (pszSection == NULL || pfnOwn == NULL || !m_pImpl->m_pIni->m_text.fnIsWritable()) {
    m_pImpl->m_bFailed = true;
    return FALSE;
  }
  try {
    COwnTest test = {pfnOwn, pContext};
    m_pImpl->m_pIni->m_model.fnDropUnwritten(pszSection, sfnIsOwn, &test);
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
      if (!m_pImpl->m_pIni->m_model.fnIsModified()) {
        bResult = TRUE;
      } else {
        int nCommit = ZO_FILE_OK;
        if (sfnCommitBatch(*m_pImpl, &nCommit)) {
          bResult = nCommit == ZO_FILE_OK;
          m_pImpl->m_bUnsure = nCommit == ZO_FILE_UNSURE;
        }
      }
    }
  } catch (std::bad_alloc&) {
    bResult = FALSE;
  }
  // The batch ends: later calls go to the file, and what it read or wrote
  // is left for the next batch of the thread's keep.
  if (m_pImpl->m_bRegistered) sfnUnregister(m_pImpl);
  if (bResult) sfnKeep(*m_pImpl);
  m_pImpl->m_bOpen = false;
  m_pImpl->m_file.Close();
  return bResult;
}
