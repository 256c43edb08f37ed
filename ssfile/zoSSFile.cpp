// ssfile/zoSSFile.cpp — ssFileOpen and the container object it hands back.
//
// A read open (mode 17) reads the file once without a lock and serves the
// three read operations from the in-memory entries. A write open (mode 50)
// holds the file service's exclusive lock from the open to Release(), reads
// the file the same way (or starts empty), applies Create and Write in
// memory and writes the whole image through the service's atomic, durable
// replacement on Commit().
//
// The name index, built by the open (it is what finds a name twice, which
// is damage), lives as long as the open, so a look-up never allocates and
// never fails for memory: Exists, GetSize and Read answer in either mode.
#include <errno.h>
#include <string.h>

#include <memory>
#include <new>
#include <vector>

#include "AfxException.h"
#include "FileKeep.h"
#include "FileService.h"
#include "SSContainer.h"
#include "zoSSFile.h"

namespace {

// A container's entries and the image they point into, with what a
// store's keep (FileKeep.h) needs to reuse them at its next save: the stamp
// of the file the image is, and a buffer for the next commit's image.
struct CContainerFile : public CFileKept {
  explicit CContainerFile(const std::string& strPath) : CFileKept(ZO_KEPT_CONTAINER, strPath) {}

  zossfile::CSSContainer m_container;  // the entries and their index
  CFileStamp m_stamp;                  // the file as kept (invalid while an open uses it)
  std::unique_ptr<char[]> m_pImage;    // the image the entries point into, when this owns it
                                       // (NULL: the transaction's bytes)
  size_t m_nImage = 0;                 // its size
  size_t m_nImageRoom = 0;             // the room of its buffer
  std::unique_ptr<char[]> m_pSpare;    // room for the next commit's image, or NULL
  size_t m_nSpareRoom = 0;
  std::unique_ptr<char[]> m_pHeld;  // an image before a failed commit, which the file service
                                    // may put back: kept as it is while the open lasts
};

class CSSFile : public ISSFile {
 public:
  explicit CSSFile(BOOL bWrite) : m_bWrite(bWrite), m_bLost(FALSE), m_bClean(FALSE), m_nWritten(0), m_nFileSize(0) {}

  // Opens the file; 0 or a negative SSFILE_E_ result.
  int fnOpen(LPCSTR pszPath);

  int Release() override;
  int Exists(LPCSTR pszName) override;
  int Create(LPCSTR pszName) override;
  int GetSize(LPCSTR pszName, DWORD* pdwSize) override;
  int Read(LPCSTR pszName, void* pBuffer, DWORD dwCount, DWORD dwOffset) override;
  int Write(LPCSTR pszName, const void* pData, DWORD dwCount) override;
  int Commit() override;
  size_t GetFileSize() override { return m_nFileSize; }
  int DropUnwritten(BOOL (*pfnOwn)(const char* pchName, size_t nName, void* pContext), void* pContext) override;

 private:
  ~CSSFile() override {}
  // The entry of that name, or -1.
  long fnFind(LPCSTR pszName) { return m_pContainer->fnFind(pszName, strlen(pszName)); }
  // Leaves the entries and their image in the thread's keep, when there is
  // one and they are the file as the open read it or the last Commit()
  // wrote it. Never throws.
  void fnKeep();

  BOOL m_bWrite;                             // a write open (mode 50)
  BOOL m_bLost;                              // a Create or Write failed: Commit() refuses
  BOOL m_bClean;                             // the entries are the file's: as read, or as the last Commit() wrote them
  std::vector<bool> m_arrWritten;            // per entry: a Create or Write of this open touched it
  size_t m_nWritten;                         // entries whose flag is set
  size_t m_nFileSize;                        // the size of the file the open read
  CFileTransaction m_file;                   // the lock, and the bytes read that loaded entries point into
  std::unique_ptr<CContainerFile> m_pState;  // the entries, their image, and what a keep needs
  zossfile::CSSContainer* m_pContainer = NULL;  // m_pState's entries
};

// The file service's result as a result of ssFileOpen.
int sfnOpenResult(int nFileResult, BOOL bWrite) {
  switch (nFileResult) {
    case ZO_FILE_OK:
      return 0;
    case ZO_FILE_BUSY:
      return SSFILE_E_BUSY;
    case ZO_FILE_NOMEM:
      return SSFILE_E_NOMEM;
    case ZO_FILE_BADARG:
      return SSFILE_E_BADARG;
    // Reading finds no file where there is no folder; writing cannot make one.
    case ZO_FILE_NOFOLDER:
      return bWrite ? SSFILE_E_IO : SSFILE_E_NOTFOUND;
    default:
      return SSFILE_E_IO;
  }
}

int CSSFile::fnOpen(LPCSTR pszPath) {
  m_pState.reset(new CContainerFile(pszPath));
  m_pContainer = &m_pState->m_container;
  // A write open may find the file in the thread's keep as the store's last
  // load or save left it: unless the file changed since, it is neither read
  // nor parsed again.
  CFileKeep* pKeep = m_bWrite ? zoFileKeepOfThread() : NULL;
  std::unique_ptr<CContainerFile> pKept(
      pKeep != NULL ? static_cast<CContainerFile*>(pKeep->Take(ZO_KEPT_CONTAINER, pszPath)) : NULL);
  int nResult = ZO_FILE_OK;
  if (pKept)
    nResult = m_file.OpenIfChanged(pszPath, zoFileLockWait(), pKept->m_stamp, pKept->m_pImage.get(), pKept->m_nImage);
  else
    nResult = m_bWrite ? m_file.Open(pszPath, zoFileLockWait()) : m_file.ReadOnly(pszPath);
  if (nResult != ZO_FILE_OK) return sfnOpenResult(nResult, m_bWrite);
  if (pKept && m_file.IsUnchanged()) {
    pKept->m_stamp = CFileStamp();
    m_pState = std::move(pKept);
    m_pContainer = &m_pState->m_container;
    m_nFileSize = m_pState->m_nImage;
    m_arrWritten.assign(m_pContainer->fnGetCount(), false);
    m_bClean = TRUE;
    return 0;
  }
  if (!m_file.Existed()) return m_bWrite ? 0 : SSFILE_E_NOTFOUND;
  m_nFileSize = m_file.GetSize();
  m_pState->m_nImage = m_pState->m_nImageRoom = m_nFileSize;
  const int nLoad = m_pContainer->fnLoad(m_file.GetData(), m_file.GetSize());
  if (nLoad == zossfile::SS_LOAD_OK) {
    if (m_bWrite) m_arrWritten.assign(m_pContainer->fnGetCount(), false);
    m_bClean = TRUE;
    return 0;
  }
  // The file was read, but is no container that checks out: the caller
  // asks the file service why (zoGetLastFileFailure), as after a failed read.
  zoSetLastFileFailure(EBADMSG, pszPath);
  return nLoad == zossfile::SS_LOAD_FOREIGN ? SSFILE_E_FOREIGN : SSFILE_E_DAMAGED;
}

void CSSFile::fnKeep() {
  CFileKeep* pKeep = zoFileKeepOfThread();
  if (pKeep == NULL || !m_bClean || !m_pState) return;
  CFileStamp stamp;
  m_file.GetStamp(&stamp);
  if (!stamp.m_bValid) return;
  CContainerFile& state = *m_pState;
  if (!state.m_pImage) {
    // The entries point into the transaction's bytes, which they take.
    size_t nSize = 0;
    state.m_pImage.reset(m_file.TakeData(&nSize));
    if (nSize != state.m_nImage || (nSize > 0 && !state.m_pImage)) return;
  }
  state.m_stamp = stamp;
  pKeep->Put(m_pState.release());
  m_pContainer = NULL;
}

int CSSFile::Release() {
  fnKeep();
  delete this;
  return 1;
}

int CSSFile::Exists(LPCSTR pszName) {
  if (pszName == NULL) return 0;
  return fnFind(pszName) >= 0 ? 1 : 0;
}

int CSSFile::Create(LPCSTR pszName) {
  if (!m_bWrite || pszName == NULL) return 0;
  m_bClean = FALSE;
  try {
    // The flags grow geometrically: room for one more at a time would copy
    // them all every 64 entries, quadratic in the entries a save creates.
    if (m_arrWritten.size() == m_arrWritten.capacity()) m_arrWritten.reserve(m_arrWritten.capacity() * 2 + 1024);
    if (m_pContainer->fnCreate(pszName, strlen(pszName)) >= 0) {
      m_arrWritten.push_back(true);  // room reserved: no allocation
      m_nWritten++;
      return 1;
    }
    // Refused: the name exists already (nothing is lost), or the format's
    // limits are reached (the entry a caller asked for is missing).
    if (fnFind(pszName) < 0) m_bLost = TRUE;
    return 0;
  } catch (std::bad_alloc&) {
    m_bLost = TRUE;
    return 0;
  } catch (CException* e) {
    e->Delete();
    m_bLost = TRUE;
    return 0;
  }
}

int CSSFile::GetSize(LPCSTR pszName, DWORD* pdwSize) {
  if (pszName == NULL || pdwSize == NULL) return 0;
  long nIndex = fnFind(pszName);
  if (nIndex < 0) return 0;
  *pdwSize = m_pContainer->fnGetDataSize(nIndex);
  return 1;
}

int CSSFile::Read(LPCSTR pszName, void* pBuffer, DWORD dwCount, DWORD dwOffset) {
  if (pszName == NULL || (pBuffer == NULL && dwCount != 0)) return 0;
  long nIndex = fnFind(pszName);
  if (nIndex < 0) return 0;
  if (static_cast<uint64_t>(dwOffset) + dwCount > m_pContainer->fnGetDataSize(nIndex)) return 0;
  if (dwCount != 0) memcpy(pBuffer, m_pContainer->fnGetData(nIndex) + dwOffset, dwCount);
  return 1;
}

int CSSFile::Write(LPCSTR pszName, const void* pData, DWORD dwCount) {
  if (!m_bWrite || pszName == NULL || (pData == NULL && dwCount != 0)) return 0;
  m_bClean = FALSE;
  long nIndex = fnFind(pszName);
  if (nIndex < 0) {
    m_bLost = TRUE;
    return 0;
  }
  try {
    m_pContainer->fnSetData(nIndex, pData, dwCount);
    std::vector<bool>::reference bWritten = m_arrWritten[static_cast<size_t>(nIndex)];
    if (!bWritten) {
      bWritten = true;
      m_nWritten++;
    }
    return 1;
  } catch (std::bad_alloc&) {
    m_bLost = TRUE;
    return 0;
  }
}

int CSSFile::DropUnwritten(BOOL (*pfnOwn)(const char* pchName, size_t nName, void* pContext), void* pContext) {
  if (!m_bWrite || pfnOwn == NULL) return 0;
  m_bClean = FALSE;
  // A writer that rewrote every entry (a save of a store over its own
  // file) has nothing to drop.
  if (m_nWritten == m_arrWritten.size()) return 1;
  try {
    std::vector<bool> arrDrop(m_arrWritten.size(), false);
    bool bAny = false;
    for (size_t i = 0; i < arrDrop.size(); i++) {
      if (m_arrWritten[i]) continue;
      const long nIndex = static_cast<long>(i);
      if (pfnOwn(m_pContainer->fnGetName(nIndex), m_pContainer->fnGetNameLength(nIndex), pContext)) {
        arrDrop[i] = true;
        bAny = true;
      }
    }
    if (!bAny) return 1;
    std::vector<bool> arrKept;  // the flags of the entries that stay
    arrKept.reserve(arrDrop.size());
    for (size_t i = 0; i < arrDrop.size(); i++)
      if (!arrDrop[i]) arrKept.push_back(m_arrWritten[i]);
    m_pContainer->fnRemove(arrDrop);
    m_arrWritten.swap(arrKept);
    return 1;
  } catch (std::bad_alloc&) {
  } catch (CException* e) {
    e->Delete();
  }
  m_bLost = TRUE;
  return 0;
}

int CSSFile::Commit() {
  if (!m_bWrite || m_bLost) return 0;
  CContainerFile& state = *m_pState;
  size_t nSize = m_pContainer->fnImageSize();
  if (nSize == 0) return 0;  // larger than memory can address
  // The image goes into the buffer of the image before the last commit
  // when it is large enough, so that a store saving again and again fills
  // pages it has filled before instead of fresh ones.
  std::unique_ptr<char[]> pImage;
  size_t nRoom = 0;
  if (state.m_pSpare && state.m_nSpareRoom >= nSize) {
    pImage = std::move(state.m_pSpare);
    nRoom = state.m_nSpareRoom;
  } else {
    state.m_pSpare.reset();
    nRoom = nSize;
    pImage.reset(new (std::nothrow) char[nRoom]);
    if (!pImage) return 0;
  }
  m_pContainer->fnSerialise(pImage.get(), nSize);
  // The image goes to the file service without a copy (it never throws),
  // which hands back the bytes it held before.
  char* const pMine = pImage.release();
  char* pBytes = pMine;
  const int nResult = m_file.CommitSwap(pBytes, nSize);
  // The image the entries pointed into before, this open's or the service's.
  std::unique_ptr<char[]> pBefore(state.m_pImage ? state.m_pImage.release() : NULL);
  const size_t nBeforeRoom = state.m_nImageRoom;
  if (pBytes == pMine) {
    // Not taken: the entries live in this open's own image. The image
    // before stays as it is: the file service may still stand on it as the
    // old file's bytes (an open that found the file unchanged read none).
    state.m_pImage.reset(pMine);
    if (pBefore) state.m_pHeld = std::move(pBefore);
  } else {
    // Taken: the entries live in the service's bytes; those it held before
    // (the bytes read) are the image before when it was not this open's.
    std::unique_ptr<char[]> pOld(pBytes);
    if (!pBefore) pBefore = std::move(pOld);
  }
  // From here on every entry lives in the new image, which says exactly
  // what the container holds whether or not it reached the disk.
  m_pContainer->fnAdopt(state.m_pImage ? state.m_pImage.get() : m_file.GetData());
  state.m_nImage = nSize;
  state.m_nImageRoom = nRoom;
  if (pBefore) {
    state.m_pSpare = std::move(pBefore);
    state.m_nSpareRoom = nBeforeRoom;
  }
  m_bClean = nResult == ZO_FILE_OK;
  return nResult == ZO_FILE_OK ? 1 : 0;
}

}  // namespace

extern "C" int ssFileOpen(LPCSTR pszPath, LPCSTR pszAccess, int nReserved, int nMode, ISSFile** ppFile) {
  if (ppFile == NULL) return SSFILE_E_BADARG;
  *ppFile = NULL;
  if (pszPath == NULL || *pszPath == '\0' || pszAccess == NULL || strcmp(pszAccess, SSFILE_ACCESS) != 0 ||
      nReserved != 0 || (nMode != SSFILE_MODE_READ && nMode != SSFILE_MODE_WRITE))
    return SSFILE_E_BADARG;

  CSSFile* pFile = NULL;
  int nResult = SSFILE_E_NOMEM;
  try {
    pFile = new CSSFile(nMode == SSFILE_MODE_WRITE);
    nResult = pFile->fnOpen(pszPath);
  } catch (CException* e) {
    e->Delete();
    nResult = SSFILE_E_NOMEM;
  } catch (std::bad_alloc&) {
    nResult = SSFILE_E_NOMEM;
  }
  if (nResult < 0) {
    if (pFile != NULL) pFile->Release();
    return nResult;
  }
  *ppFile = pFile;
  return 0;
}
