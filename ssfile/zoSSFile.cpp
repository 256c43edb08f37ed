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
#include "FileService.h"
#include "SSContainer.h"
#include "zoSSFile.h"

namespace {

class CSSFile : public ISSFile {
 public:
  explicit CSSFile(BOOL bWrite) : m_bWrite(bWrite), m_bLost(FALSE), m_nWritten(0), m_nFileSize(0) {}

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
  long fnFind(LPCSTR pszName) { return m_container.fnFind(pszName, strlen(pszName)); }

  BOOL m_bWrite;                       // a write open (mode 50)
  BOOL m_bLost;                        // a Create or Write failed: Commit() refuses
  std::vector<bool> m_arrWritten;      // per entry: a Create or Write of this open touched it
  size_t m_nWritten;                   // entries whose flag is set
  size_t m_nFileSize;                  // the size of the file the open read
  CFileTransaction m_file;             // the lock, and the bytes read that loaded entries point into
  std::unique_ptr<char[]> m_pImage;    // the image of the last Commit(), which entries then point into
  zossfile::CSSContainer m_container;  // the entries and their index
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
  int nResult = m_bWrite ? m_file.Open(pszPath, zoFileLockWait()) : m_file.ReadOnly(pszPath);
  if (nResult != ZO_FILE_OK) return sfnOpenResult(nResult, m_bWrite);
  if (!m_file.Existed()) return m_bWrite ? 0 : SSFILE_E_NOTFOUND;
  m_nFileSize = m_file.GetSize();
  const int nLoad = m_container.fnLoad(m_file.GetData(), m_file.GetSize());
  if (nLoad == zossfile::SS_LOAD_OK) {
    if (m_bWrite) m_arrWritten.assign(m_container.fnGetCount(), false);
    return 0;
  }
  // The file was read, but is no container that checks out: the caller
  // asks the file service why (zoGetLastFileFailure), as after a failed read.
  zoSetLastFileFailure(EBADMSG, pszPath);
  return nLoad == zossfile::SS_LOAD_FOREIGN ? SSFILE_E_FOREIGN : SSFILE_E_DAMAGED;
}

int CSSFile::Release() {
  delete this;
  return 1;
}

int CSSFile::Exists(LPCSTR pszName) {
  if (pszName == NULL) return 0;
  return fnFind(pszName) >= 0 ? 1 : 0;
}

int CSSFile::Create(LPCSTR pszName) {
  if (!m_bWrite || pszName == NULL) return 0;
  try {
    // The flags grow geometrically: room for one more at a time would copy
    // them all every 64 entries, quadratic in the entries a save creates.
    if (m_arrWritten.size() == m_arrWritten.capacity()) m_arrWritten.reserve(m_arrWritten.capacity() * 2 + 1024);
    if (m_container.fnCreate(pszName, strlen(pszName)) >= 0) {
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
  *pdwSize = m_container.fnGetDataSize(nIndex);
  return 1;
}

int CSSFile::Read(LPCSTR pszName, void* pBuffer, DWORD dwCount, DWORD dwOffset) {
  if (pszName == NULL || (pBuffer == NULL && dwCount != 0)) return 0;
  long nIndex = fnFind(pszName);
  if (nIndex < 0) return 0;
  if (static_cast<uint64_t>(dwOffset) + dwCount > m_container.fnGetDataSize(nIndex)) return 0;
  if (dwCount != 0) memcpy(pBuffer, m_container.fnGetData(nIndex) + dwOffset, dwCount);
  return 1;
}

int CSSFile::Write(LPCSTR pszName, const void* pData, DWORD dwCount) {
  if (!m_bWrite || pszName == NULL || (pData == NULL && dwCount != 0)) return 0;
  long nIndex = fnFind(pszName);
  if (nIndex < 0) {
    m_bLost = TRUE;
    return 0;
  }
  try {
    m_container.fnSetData(nIndex, pData, dwCount);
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
  // A writer that rewrote every entry (a save of a store over its own
  // file) has nothing to drop.
  if (m_nWritten == m_arrWritten.size()) return 1;
  try {
    std::vector<bool> arrDrop(m_arrWritten.size(), false);
    bool bAny = false;
    for (size_t i = 0; i < arrDrop.size(); i++) {
      if (m_arrWritten[i]) continue;
      const long nIndex = static_cast<long>(i);
      if (pfnOwn(m_container.fnGetName(nIndex), m_container.fnGetNameLength(nIndex), pContext)) {
        arrDrop[i] = true;
        bAny = true;
      }
    }
    if (!bAny) return 1;
    std::vector<bool> arrKept;  // the flags of the entries that stay
    arrKept.reserve(arrDrop.size());
    for (size_t i = 0; i < arrDrop.size(); i++)
      if (!arrDrop[i]) arrKept.push_back(m_arrWritten[i]);
    m_container.fnRemove(arrDrop);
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
  size_t nSize = m_container.fnImageSize();
  if (nSize == 0) return 0;  // larger than memory can address
  std::unique_ptr<char[]> pImage(new (std::nothrow) char[nSize]);
  if (!pImage) return 0;
  m_container.fnSerialise(pImage.get(), nSize);
  // The image goes to the file service without a copy (it never throws).
  char* pBytes = pImage.release();
  int nResult = m_file.CommitOwned(pBytes, nSize);
  pImage.reset(pBytes);
  // From here on every entry lives in the new image, which says exactly
  // what the container holds whether or not it reached the disk: the file
  // service's bytes when it kept the image, this open's own otherwise.
  m_container.fnAdopt(pImage ? pImage.get() : m_file.GetData());
  m_pImage = std::move(pImage);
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
