// platform/file/FileService.h — one file read whole under a lock and replaced
// atomically: the service under both the INI engine and the container.
//
// Calling sequence:
// - Make a CFileTransaction and Open() the file: it takes the file's
//   exclusive lock, waiting a bounded time for another holder, and reads
//   the whole file (a file that does not exist opens empty, Existed()
//   FALSE). GetData() and GetSize() give the bytes.
// - Commit() (or CommitOwned()) the new bytes, once or more: each replaces
//   the whole file, atomically and durably, and keeps the lock.
// - Close(), or destroy the transaction: the lock goes, and whatever was
//   not committed is forgotten. Nothing reaches the disk but a Commit.
// - A reader that needs no lock calls ReadOnly() instead of Open(): files
//   are only ever replaced whole, so a read sees one whole version.
//
// Error handling: every operation returns ZO_FILE_OK or one of the
// failure results below, and a failed one leaves the file on disk as it
// was (the one exception, ZO_FILE_UNSURE, says so). GetLastFailure() of
// the transaction, or zoGetLastFileFailure() of the calling thread, tells
// which system call failed, with which errno, on which path.
//
// The lock: on POSIX an advisory flock(2) of the file, or while the file
// does not exist of a lock file of its name beside it (".<name>.lock.tmp",
// removed when the transaction ends or the file is made), so that writers
// of the folder's other files never wait for it; on Windows a named mutex
// per path, which every process of the session shares. Either excludes
// other processes and other threads alike, and a crash releases it.
//
// The replace: a temporary file in the same folder is written, flushed
// (fsync, FlushFileBuffers), renamed over the old one, and (POSIX) the
// folder is flushed; a crash at any instant leaves the old file or the new
// one. On POSIX the old permission bits are kept, and a symbolic link is
// followed, not replaced, but only where the kernel's protected-links rule
// would follow it (in a sticky folder anyone may write, only a link of the
// caller or of the folder's owner; Open fails with ZO_FILE_ACCESS
// otherwise). A file no one may write (no write bit), or one the caller may
// not open for writing, is not replaced: Commit fails with ZO_FILE_ACCESS.
// Paths are in Windows form and translated here. Thread-safe.
#ifndef ZOUNDATA_PLATFORM_FILE_FILESERVICE_H_
#define ZOUNDATA_PLATFORM_FILE_FILESERVICE_H_

#include "WinTypes.h"

// Results of the file service: 0 is success.
enum {
  ZO_FILE_OK = 0,
  ZO_FILE_BUSY = -1,      // the lock was not had within the wait
  ZO_FILE_IO = -2,        // a read, write, sync or rename failed
  ZO_FILE_ISDIR = -3,     // the path names a folder
  ZO_FILE_ACCESS = -4,    // permission denied
  ZO_FILE_NOFOLDER = -5,  // the folder of the path does not exist
  ZO_FILE_NOMEM = -6,     // memory exhausted
  ZO_FILE_BADARG = -7,    // NULL or empty path, or not open
  ZO_FILE_UNSURE = -8,    // Commit: the new file was renamed into place but could not be made
                          // durable, nor the old one put back: the file is what the disk holds
};

struct CFileBytes;  // the bytes of one file, held by the service

// What tells the bytes a transaction read or committed apart from any the
// file may hold later: its identity, size and times, taken under the lock
// right after the read or the replace (GetStamp), and compared by a later
// OpenIfChanged. Times are nanoseconds since 1970.
struct CFileStamp {
  uint64_t m_nVolume = 0;   // the device (POSIX) the file is on
  uint64_t m_nFile = 0;     // its inode there
  uint64_t m_nSize = 0;     // its size in bytes
  int64_t m_nModified = 0;  // its modification time
  int64_t m_nChanged = 0;   // its status change time
  bool m_bValid = false;    // a stamp was taken: FALSE for none, which proves nothing
  bool m_bRacy = false;     // taken within the times' granularity of the file's last change: a change
                            // in the same tick would leave every field equal, so only the bytes tell
};

class ZOPLATFORM_API CFileTransaction {
 public:
  CFileTransaction();
  ~CFileTransaction();  // releases the lock; nothing is written
  CFileTransaction(const CFileTransaction&) = delete;
  CFileTransaction& operator=(const CFileTransaction&) = delete;

  // Locks pszPath, waiting at most nWaitMs milliseconds (-1: as long as it
  // takes; the INI engine and the container wait zoFileLockWait()), then
  // reads the file whole. ZO_FILE_OK also when the file does not exist
  // (Existed() is then FALSE and the data empty).
  int Open(LPCSTR pszPath, int nWaitMs = -1);
  // Open, except that when the file is provably the one stamp was taken of
  // (GetStamp of an earlier transaction on it), its bytes are not kept:
  // IsUnchanged() is then TRUE, Existed() TRUE and GetData() empty, and
  // the caller uses what it kept of those bytes, pKept[0..nKept).
  // Provably: the same file (device and inode), the same size, and the
  // same modification and change times to the nanosecond; a racy stamp
  // (m_bRacy) is confirmed only by reading the file and comparing it with
  // pKept. Everything else as Open, which it is for an invalid stamp, for
  // a transaction run inside another, and on a system whose files give no
  // stamp (Windows). REQUIRES: pKept stays as it is until Close() (a
  // commit whose new file cannot be made durable puts those bytes back).
  int OpenIfChanged(LPCSTR pszPath, int nWaitMs, const CFileStamp& stamp, const char* pKept, size_t nKept);
  // TRUE after an OpenIfChanged that found the file unchanged.
  BOOL IsUnchanged() const;
  // The stamp of the file as this transaction last read or committed it;
  // m_bValid FALSE when there is none to trust: not open, no file, a
  // commit that failed, a transaction run inside another, or a system
  // that offers none.
  void GetStamp(CFileStamp* pStamp) const;
  // Hands the bytes read (or last committed) to the caller, who delete[]s
  // them: *pnSize bytes, NULL when there are none or they are another
  // transaction's (run inside one). The data is empty afterwards; the lock
  // stays. Never throws.
  char* TakeData(size_t* pnSize);
  BOOL IsOpen() const;
  BOOL Existed() const;
  // The bytes read by Open(); valid until Close() or destruction.
  const char* GetData() const;
  size_t GetSize() const;
  // Replaces the file with these bytes, atomically and durably. ZO_FILE_OK
  // when the new file is on disk; ZO_FILE_UNSURE when it was put in place
  // but neither its durability nor the old file's return could be had (the
  // transaction then holds the new bytes, and the file is whatever the disk
  // keeps); otherwise the old file is untouched and no temporary file is
  // left. The lock is kept until Close().
  int Commit(const void* pData, size_t nSize);
  // The same without a copy: the service takes the bytes at pData, which
  // new[] allocated. When it keeps them (on success, and when a failed
  // replace leaves the new file in place), pData is set to NULL and
  // GetData() gives them; otherwise pData still owns them. Never throws.
  int CommitOwned(char*& pData, size_t nSize);
  // CommitOwned, except that when the service keeps the new bytes it hands
  // the bytes it held before (those Open read; NULL when none, or when the
  // transaction runs inside another) back in pData, for the caller to
  // delete[] or keep: a caller whose structures point into the bytes read
  // keeps them that way. When it does not keep them, pData is unchanged.
  int CommitSwap(char*& pData, size_t nSize);
  // Releases the lock and the data.
  void Close();

  // Lets the transactions that this thread opens on the same file while
  // this one is open run inside this one instead of waiting for its lock
  // (which would never come): their Open succeeds at once with this
  // transaction's bytes, their Commit replaces the file through this one,
  // and their Close leaves the lock to it. A caller that must not lose
  // updates between its read and its write holds the file's lock this way
  // around the reads and writes of others (the tool, from a store's load to
  // its save). Other threads and processes wait for the lock as before.
  // FALSE when not open (or memory ran out). REQUIRES: every transaction
  // run inside ends before this one closes.
  BOOL ShareWithThread();

  // Reads a whole file without locking (a reader needs no lock, as files
  // are only ever replaced whole). ZO_FILE_OK and Existed() semantics as Open.
  int ReadOnly(LPCSTR pszPath);

  // Why the last Open, ReadOnly, Commit or CommitOwned of this transaction
  // failed, in the manner of GetLastError: the system call that failed
  // (*ppszCall, as zoSysCallName names it, "" for a failure no call
  // reported, such as memory or a bad argument), its errno (*pnErrno) and
  // the path it was made on (*ppszPath: the file's own for a call on its
  // descriptor, "" when there is none). FALSE, and nothing stored, when
  // that operation succeeded or none was made. Any pointer may be NULL;
  // the texts are valid until the transaction's next operation.
  BOOL GetLastFailure(const char** ppszCall, int* pnErrno, const char** ppszPath) const;

 private:
  struct Impl;
  // The operations behind Open, ReadOnly, Commit and CommitOwned. fnStart
  // is Open (bLock) or ReadOnly, the same on every platform: it checks the
  // path, makes the state, turns a lack of memory into ZO_FILE_NOMEM and
  // closes a failed open; fnOpen is the system's own lock and read of the
  // file at pszTarget (its path as the system names it), fnReadOnly the
  // read alone. What else each system needs is the state's own (Impl).
  int fnStart(LPCSTR pszPath, int nWaitMs, bool bLock);
  int fnOpen(LPCSTR pszTarget, int nWaitMs);
  int fnReadOnly(LPCSTR pszTarget);
  int fnCommitCopy(const void* pData, size_t nSize);
  int fnCommitOwned(char*& pData, size_t nSize);
  // CommitSwap of the bytes at pData in a transaction that holds its own
  // lock: fnCommit of them, and pData as CommitSwap leaves it.
  int fnCommitSwap(char*& pData, size_t nSize);
  // Keeps why an operation failed (nResult other than ZO_FILE_OK), here and
  // as the calling thread's; returns nResult.
  int fnReport(int nResult);
  // The replace behind both Commits, of bytes the service may keep.
  int fnCommit(CFileBytes& dataNew);
  Impl* m_pImpl;  // the open state, or NULL
};

// Why the calling thread's last operation of a file transaction (Open,
// ReadOnly, Commit, CommitOwned of any transaction) failed, as
// CFileTransaction::GetLastFailure tells it: what a caller asks after a
// load or a save of the INI engine or the container failed, to say why
// the file could not be read or written. FALSE when that operation
// succeeded. A file that was read but whose bytes its reader refused
// (zoSetLastFileFailure) gives no call ("") and that reader's errno: for a
// container, EBADMSG (damaged, or not a container at all). The texts are
// valid until the thread's next operation.
ZOPLATFORM_API BOOL zoGetLastFileFailure(const char** ppszCall, int* pnErrno, const char** ppszPath);

// Records, as the calling thread's last file failure, one that no system
// call made: the file at pszPath (Windows form, translated) was read, but
// its reader refuses its bytes, for the reason nErrno. Never throws.
ZOPLATFORM_API void zoSetLastFileFailure(int nErrno, LPCSTR pszPath);

// How long a writer of the INI engine or the container waits for another
// holder of a file's lock before it fails, in milliseconds: 5000, so that a
// process that hangs while it holds the lock cannot hang every other writer.
// Tests change it (TestSeams.h).
ZOPLATFORM_API int zoFileLockWait();

// Size in bytes of the regular file at pszPath (Windows form, translated;
// a symbolic link counts as its target), or -1 when there is none (missing,
// a folder, stat failed, NULL or empty path). Never throws.
ZOPLATFORM_API int64_t zoGetFileSize(LPCSTR pszPath);

#endif  // ZOUNDATA_PLATFORM_FILE_FILESERVICE_H_
