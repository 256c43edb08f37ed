// platform/profile/Profile.h — the Windows profile functions and profile batches.
//
// GetPrivateProfileStringA and WritePrivateProfileStringA read and write one
// key of one section of an INI file, as the Windows functions document and as
// hand-edited and Windows-written files need: names match without regard to
// ASCII case, blanks around names and values are trimmed, a quoted value is
// read without its quotes, comments and every byte the write does not change
// are kept. Every change reaches the disk by atomic replacement of the whole
// file. Text that would change the file's structure (a line break anywhere, a
// key holding '=' or starting with '[') is refused: FALSE, nothing changed.
//
// A CProfileBatch groups every profile call of the calling thread to one
// file: it locks the file, reads it once, serves reads and applies writes in
// memory, and writes the file once on Commit(). Outside a batch every call is
// its own batch. Thread-safe; paths are in Windows form and translated here.
//
// Built with ZO_KERNEL32_PROFILE (Windows only), the two functions are
// kernel32's behind the same refusal of structure-changing text (a write
// outside a batch still waits for the file's lock), and a batch only locks
// the file against this library's other writers and records its writes: each write reaches the file when it is made,
// reads are kernel32's, Commit() writes nothing and fails once any write of the batch failed, and a batch destroyed
// without Commit() leaves its writes in place.
#ifndef ZOUNDATA_PLATFORM_PROFILE_PROFILE_H_
#define ZOUNDATA_PLATFORM_PROFILE_PROFILE_H_

#include "WinTypes.h"

// Where the class library is MFC, its afx.h has brought windows.h, which
// declares kernel32's functions of these names: the INI engine's then go
// by names of their own, and the library's calls, written with the
// Windows names, reach them through these macros. Elsewhere the engine's
// functions are the Windows names themselves.
#ifdef ZO_CLASS_LIBRARY_MFC
#define GetPrivateProfileStringA zoGetPrivateProfileStringA
#define WritePrivateProfileStringA zoWritePrivateProfileStringA
#endif

extern "C" {
// Copies the value of key lpKeyName in section lpAppName of lpFileName into
// lpReturnedString (at most nSize-1 bytes, zero-terminated) and returns the
// count copied; a missing file, section or key gives lpDefault (NULL reads
// as ""). A NULL key lists the section's keys, a NULL section the sections,
// each zero-terminated, the list ended by one more zero. nSize 0 writes
// nothing; nothing is ever written past nSize bytes.
ZOPLATFORM_API DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault,
                                              LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName);
// Sets key lpKeyName of section lpAppName to lpString, creating the file
// (not its folder), the section and the key as needed. A NULL lpString
// deletes the key, a NULL lpKeyName the whole section. TRUE when the file on
// disk (or the open batch) holds the change; FALSE with nothing changed on a
// refused text, a NULL section, a missing folder or any I/O failure.
ZOPLATFORM_API BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName);
}

// An RAII batch of profile calls to one file, for the calling thread.
//
// The constructor takes an exclusive advisory lock on the file (waiting up to
// 5 seconds for another holder; it works whether or not the file exists, an
// absent file's lock being a lock file of its name that goes with the batch)
// and reads the file once. IsOpen() tells whether
// that worked: a missing file reads as empty and is no failure; a lock not
// had in time, a folder, an unreadable file or a failed read is. A profile
// call outside a batch waits the same time for the lock, then fails. While the batch lives, the profile functions
// called on this thread with the same path are served from memory. Commit() writes the file once, atomically and
// durably, and returns TRUE when it reached the disk (or nothing had changed). A write refused or failed inside the
// batch makes Commit() fail, and so does a read that could not be made (memory ran out): it gives the empty text, and
// HasFailed() tells. Destroyed without Commit(), the batch changes nothing.
class ZOPLATFORM_API CProfileBatch {
 public:
  explicit CProfileBatch(LPCSTR pszFile);
  ~CProfileBatch();
  CProfileBatch(const CProfileBatch&) = delete;
  CProfileBatch& operator=(const CProfileBatch&) = delete;

  // TRUE when the lock was taken and the file read (or found missing).
  BOOL IsOpen() const;
  // TRUE when the file existed when the batch read it.
  BOOL Existed() const;
  // Size in bytes of the file as the batch read it (0 when missing).
  size_t GetFileSize() const;
  // TRUE once a call inside the batch failed (a write refused or failed, a
  // read that could not be made): Commit() will fail.
  BOOL HasFailed() const;
  // TRUE once a read inside the batch gave the value of a key that holds a
  // NUL byte: the text before it, as every text of the profile functions
  // ends at its first zero. A reader that writes back what it read can tell
  // the value it would cut. (With kernel32's profile functions: never.)
  BOOL HasCutValue() const;
  // Deletes each key of section pszSection (its first occurrence) that no
  // write of this batch wrote, set or left as it was, and whose name
  // pfnOwn(pchKey, nKey, pContext) claims: what a writer that rewrites all
  // of its own keys no longer has. FALSE (and the batch failed) when the
  // batch is not open or has failed, or memory ran out.
  BOOL DropUnwritten(LPCSTR pszSection, BOOL (*pfnOwn)(const char* pchKey, size_t nKey, void* pContext),
                     void* pContext);
  // Writes the changes once; TRUE when they are on disk. The batch ends.
  BOOL Commit();
  // After a Commit() that failed: TRUE when its new file may be in place all
  // the same (renamed there, but neither made durable nor taken back), so
  // that the file is whatever the disk keeps; FALSE when nothing changed.
  BOOL MayHaveWritten() const;

 private:
  struct Impl;
  Impl* m_pImpl;  // the locked, parsed file; NULL when the open failed
};

#endif  // ZOUNDATA_PLATFORM_PROFILE_PROFILE_H_
