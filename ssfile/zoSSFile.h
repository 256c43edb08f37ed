// ssfile/zoSSFile.h — the storage library: one file of named byte entries.
//
// ssFileOpen opens a container file and hands back an ISSFile. A container
// is read whole when opened and, in the write mode, written whole by
// Commit(), atomically and durably; Release() without Commit() changes
// nothing on disk. Entry names are zero-terminated byte strings compared as
// bytes; counts are 32-bit unsigned numbers of bytes. One ISSFile is used by
// one thread at a time; separate objects may be used on separate threads.
//
// Memory: no operation lets std::bad_alloc or CMemoryException* out. In a
// write open, running out of memory makes the operation return 0 and every
// later Commit() fail. Look-ups (Exists, GetSize, Read) need no memory.
#ifndef ZOUNDATA_SSFILE_ZOSSFILE_H_
#define ZOUNDATA_SSFILE_ZOSSFILE_H_

#include "WinTypes.h"
#include "zoSSFileExport.h"

// The open modes.
enum {
  SSFILE_MODE_READ = 17,   // read an existing container
  SSFILE_MODE_WRITE = 50,  // lock, read the container (or start empty), write
};

// The fixed access text: a format tag, not a secret.
#define SSFILE_ACCESS "UNDF"

// Negative results of ssFileOpen.
enum {
  SSFILE_E_NOTFOUND = -1,  // mode 17: no file at that path
  SSFILE_E_FOREIGN = -2,   // the file is not a container of ours (an empty one included)
  SSFILE_E_DAMAGED = -3,   // starts as a container of ours but fails a check
  SSFILE_E_BUSY = -4,      // mode 50: another writer holds the lock
  SSFILE_E_IO = -5,        // reading the file or taking its lock failed
  SSFILE_E_BADARG = -6,    // NULL argument, wrong access text or mode
  SSFILE_E_NOMEM = -7,     // memory exhausted
};

class ISSFile {
 public:
  // Destroys the object (and the lock of a write open). Returns 1.
  virtual int Release() = 0;
  // Non-zero when an entry of that name exists.
  virtual int Exists(LPCSTR pszName) = 0;
  // Makes an empty entry of that name, after the others; 0 when it exists,
  // in a read open, or when the format's limits or memory would be exceeded.
  virtual int Create(LPCSTR pszName) = 0;
  // Non-zero with the entry's size in *pdwSize; 0 for a missing entry.
  virtual int GetSize(LPCSTR pszName, DWORD* pdwSize) = 0;
  // Copies dwCount bytes from offset dwOffset of the entry into pBuffer;
  // non-zero on success, 0 when the entry is missing or dwOffset + dwCount
  // exceeds its size (nothing is copied then).
  virtual int Read(LPCSTR pszName, void* pBuffer, DWORD dwCount, DWORD dwOffset) = 0;
  // Sets the entry's content to exactly these bytes, in memory; 0 for a
  // missing entry, in a read open, or when memory is exhausted.
  virtual int Write(LPCSTR pszName, const void* pData, DWORD dwCount) = 0;
  // Writes the whole container to disk, atomically and durably; non-zero
  // when it got there, 0 otherwise (the old file is then unchanged, and the
  // object may Commit again). Always 0 in a read open, and always 0 once a
  // Create of a new name or a Write of this open has failed: a commit never
  // writes a container that lacks a change it was asked for.
  virtual int Commit() = 0;
  // The size in bytes of the file as the open read it (0 for a write open
  // that started empty): what bounds the counts its content may claim, as
  // the profile batch's size does for an INI file. Never fails.
  virtual size_t GetFileSize() = 0;
  // Removes every entry that no Create or Write of this open has touched
  // and whose name pfnOwn(pchName, nName, pContext) claims: what a writer
  // that rewrites all of its own entries no longer has. Non-zero on
  // success; 0 in a read open, or when memory ran out (nothing removed,
  // and every later Commit() fails).
  virtual int DropUnwritten(BOOL (*pfnOwn)(const char* pchName, size_t nName, void* pContext), void* pContext) = 0;

 protected:
  virtual ~ISSFile() {}
};

extern "C" {
// Opens the container at pszPath (Windows form) with pszAccess
// SSFILE_ACCESS, nReserved 0 and nMode 17 or 50. A result of 0 or more is
// success and stores the object in *ppFile; a negative result (above) stores
// NULL. Nothing on disk is changed by an open.
ZOSSFILE_API int ssFileOpen(LPCSTR pszPath, LPCSTR pszAccess, int nReserved, int nMode, ISSFile** ppFile);
}

#endif  // ZOUNDATA_SSFILE_ZOSSFILE_H_
