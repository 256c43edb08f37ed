// platform/file/FileKeep.h — what a store keeps of its data file between its
// load and its saves, so that a save need not read and parse again a file
// that it read or wrote itself and that nothing has changed since.
//
// A CFileKeep belongs to one store and holds at most one thing: the parsed
// INI file (its bytes and model) a profile batch last read or committed, or
// the image and index of the container a container open last read or
// committed, each with the stamp of the file as it was then (FileService.h).
// While a CFileKeepScope of it lives, the batches and container opens of
// the calling thread deposit what they read or wrote in it when they end
// (a batch or a container write open only after a Commit that reached the
// disk), and a write open takes it out again and reuses it only when the
// file is provably unchanged (CFileTransaction::OpenIfChanged); otherwise
// it reads the file as ever. Nothing is kept outside a scope. What is kept
// lives until the next deposit or take, Release(), or the keep's end.
//
// Calling sequence (the store): the keep lives in the store; the load and
// the save each open a CFileKeepScope on it around their batch or
// container; fnRelease releases it. One thread at a time.
#ifndef ZOUNDATA_PLATFORM_FILE_FILEKEEP_H_
#define ZOUNDATA_PLATFORM_FILE_FILEKEEP_H_

#include <string>

#include "WinTypes.h"

// One thing kept, of a kind its maker knows: the profile batches' and the
// container's own classes derive from it.
class ZOPLATFORM_API CFileKept {
 public:
  CFileKept(int nKind, const std::string& strPath) : m_nKind(nKind), m_strPath(strPath) {}
  virtual ~CFileKept();
  CFileKept(const CFileKept&) = delete;
  CFileKept& operator=(const CFileKept&) = delete;

  int m_nKind;            // who made it (ZO_KEPT_...)
  std::string m_strPath;  // the file it was read from, as its maker names it
};

// The kinds of what is kept.
enum {
  ZO_KEPT_INI = 1,        // a profile batch's file and model
  ZO_KEPT_CONTAINER = 2,  // a container's image and index
};

class ZOPLATFORM_API CFileKeep {
 public:
  CFileKeep() : m_pKept(NULL) {}
  ~CFileKeep() { Release(); }
  CFileKeep(const CFileKeep&) = delete;
  CFileKeep& operator=(const CFileKeep&) = delete;

  // Frees what is kept. Never throws.
  void Release();
  // What is kept of kind nKind for the file pszPath, handed over (the caller owns
  // it), or NULL when nothing of that kind and path is kept. Never throws.
  CFileKept* Take(int nKind, LPCSTR pszPath);
  // Keeps pKept (taking it over), freeing what was kept before. Never throws.
  void Put(CFileKept* pKept);
  // TRUE when something is kept.
  BOOL IsHolding() const { return m_pKept != NULL; }

 private:
  CFileKept* m_pKept;  // what is kept, or NULL
};

// While it lives, the calling thread's batches and container opens keep
// what they read or wrote in *pKeep (NULL: nowhere). Scopes nest; each
// puts back the one before it.
class ZOPLATFORM_API CFileKeepScope {
 public:
  explicit CFileKeepScope(CFileKeep* pKeep);
  ~CFileKeepScope();
  CFileKeepScope(const CFileKeepScope&) = delete;
  CFileKeepScope& operator=(const CFileKeepScope&) = delete;

 private:
  CFileKeep* m_pPrevious;  // the thread's keep before this scope
};

// The calling thread's keep (the innermost scope's), or NULL.
ZOPLATFORM_API CFileKeep* zoFileKeepOfThread();

#endif  // ZOUNDATA_PLATFORM_FILE_FILEKEEP_H_
