// platform/afx/AfxString.h — CString, the class library's 8-bit string.
//
// A CString holds any bytes, NUL included; lengths are byte counts. The text
// is always followed by a NUL, so (LPCTSTR) gives a C string (which ends at
// the first NUL the value holds). An empty CString allocates nothing, and a
// text of up to 15 bytes is kept inside the object, without a heap buffer
// (most names are that short). A string moves as C++ moves objects: the
// move constructor and move assignment take the buffer along (a short text
// is copied into the new object) and leave the source empty; they never
// allocate and never throw. A holder that makes many strings at once may
// lend them their buffers from memory of its own (GetBufferAt), which they
// then never free.
// Find, ReverseFind and Replace work on characters of the active code page
// (Mbcs.h): they match only at character starts, so the trail byte of a
// double-byte character is never taken for an ASCII byte.
//
// Allocation goes through zoAlloc; a failure throws CMemoryException* and
// leaves the object as it was (every member that may allocate builds the new
// buffer first). One object is used by one thread at a time.
#ifndef ZOUNDATA_PLATFORM_AFX_AFXSTRING_H_
#define ZOUNDATA_PLATFORM_AFX_AFXSTRING_H_

#include "AfxException.h"
#include "Compiler.h"

class ZOPLATFORM_API CString {
 public:
  CString();
  CString(const CString& stringSrc);
  // Takes stringSrc's buffer (a lent one stays lent); stringSrc is left
  // empty. Allocates nothing.
  CString(CString&& stringSrc) noexcept;
  CString(LPCTSTR psz);               // NULL gives the empty string
  CString(LPCTSTR pch, int nLength);  // nLength bytes, NULs included
  CString(TCHAR ch, int nRepeat = 1);
  ~CString();

  const CString& operator=(const CString& stringSrc);
  // Frees this string's buffer and takes stringSrc's, as the move
  // constructor does.
  const CString& operator=(CString&& stringSrc) noexcept;
  const CString& operator=(LPCTSTR psz);
  const CString& operator=(TCHAR ch);

  int GetLength() const { return m_nDataLength; }
  BOOL IsEmpty() const { return m_nDataLength == 0; }
  void Empty();  // frees the buffer
  TCHAR GetAt(int nIndex) const { return m_pchData[nIndex]; }
  TCHAR operator[](int nIndex) const { return m_pchData[nIndex]; }
  void SetAt(int nIndex, TCHAR ch) { m_pchData[nIndex] = ch; }
  operator LPCTSTR() const { return m_pchData; }

  const CString& operator+=(const CString& string);
  const CString& operator+=(LPCTSTR psz);
  const CString& operator+=(TCHAR ch);

  // Compares up to the first NUL with _mbscmp: 0 when equal.
  int Compare(LPCTSTR psz) const;

  // Substrings, clamped to the string: a negative first or count is 0.
  CString Mid(int nFirst) const;
  CString Mid(int nFirst, int nCount) const;
  CString Left(int nCount) const;
  CString Right(int nCount) const;

  // Position of the first character ch / substring at or after nStart, or -1.
  int Find(TCHAR ch) const;
  int Find(TCHAR ch, int nStart) const;
  int Find(LPCTSTR pszSub) const;
  int Find(LPCTSTR pszSub, int nStart) const;
  // Position of the last character ch, or -1.
  int ReverseFind(TCHAR ch) const;
  // Replaces every chOld / every non-overlapping pszOld, left to right;
  // returns the number of replacements. An empty pszOld replaces nothing.
  int Replace(TCHAR chOld, TCHAR chNew);
  int Replace(LPCTSTR pszOld, LPCTSTR pszNew);

  // printf-style formatting, for the library's own format strings only.
  void Format(LPCTSTR pszFormat, ...) ZO_PRINTF_FORMAT(2, 3);

  // Direct buffer access: room for at least nMinBufLength bytes plus a NUL;
  // ReleaseBuffer(-1) takes the length up to the first NUL.
  LPTSTR GetBuffer(int nMinBufLength) {
    return nMinBufLength <= static_cast<int>(m_nAllocLength) ? m_pchData : GrowBuffer(nMinBufLength);
  }
  void ReleaseBuffer(int nNewLength = -1);
  LPTSTR GetBufferSetLength(int nNewLength);
  // TRUE when a text of nLength bytes is kept inside the object.
  static BOOL IsShort(int nLength) { return nLength <= INLINE_ROOM; }
  // Empties the string and gives it the nRoom bytes and the NUL behind them
  // at pRoom as its buffer, to write into and close with ReleaseBuffer. The
  // caller lends that memory and keeps it for as long as the string lives
  // (the store's load makes its entries' texts in blocks of its own): the
  // string never frees it, and takes a buffer of its own when it needs more
  // room. A room that IsShort takes the inner buffer instead and pRoom is
  // not used. The old buffer is freed; nothing is allocated.
  LPTSTR GetBufferAt(LPTSTR pRoom, int nRoom);

 private:
  enum { INLINE_ROOM = 15 };  // bytes kept inside the object, NUL excluded

  void AssignCopy(LPCTSTR pch, int nLength);
  // GetBuffer for more room than the string has.
  LPTSTR GrowBuffer(int nMinBufLength);
  void ConcatInPlace(LPCTSTR pch, int nLength);
  // A buffer with room for nAlloc bytes and a NUL: the inner one when it
  // fits, else a new heap buffer (CMemoryException* when memory ran out).
  // The object is not changed.
  LPTSTR RoomFor(int nAlloc, int& nRoom);
  // Makes pNew, of nRoom bytes, a buffer of the string's own (the inner
  // one, or a heap buffer from RoomFor) its buffer; frees the old one.
  void Adopt(LPTSTR pNew, int nRoom);
  // The string's buffer is a heap buffer of its own, to free: more than
  // INLINE_ROOM bytes of room, not lent.
  BOOL OnHeap() const { return m_nAllocLength > INLINE_ROOM && !m_bLent; }
  // Takes stringSrc's buffer and leaves stringSrc empty; this string holds
  // nothing to free.
  void TakeOver(CString& stringSrc);

  LPTSTR m_pchData;                   // the bytes, NUL-terminated: a shared "" when empty,
                                      // m_achInline for a short text, else a heap buffer or lent room
  int m_nDataLength;                  // number of bytes held
  unsigned int m_nAllocLength : 31;   // room in m_pchData, NUL excluded; 0 when empty
  unsigned int m_bLent : 1;           // m_pchData is room lent by GetBufferAt: never freed
  char m_achInline[INLINE_ROOM + 1];  // a short text and its NUL
};

inline CString operator+(const CString& s1, const CString& s2) {
  CString s(s1);
  s += s2;
  return s;
}
inline CString operator+(const CString& s1, LPCTSTR psz) {
  CString s(s1);
  s += psz;
  return s;
}
inline CString operator+(LPCTSTR psz, const CString& s2) {
  CString s(psz);
  s += s2;
  return s;
}
inline CString operator+(const CString& s1, TCHAR ch) {
  CString s(s1);
  s += ch;
  return s;
}

inline bool operator==(const CString& s1, const CString& s2) { return s1.Compare(s2) == 0; }
inline bool operator==(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) == 0; }
inline bool operator==(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) == 0; }
inline bool operator!=(const CString& s1, const CString& s2) { return s1.Compare(s2) != 0; }
inline bool operator!=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) != 0; }
inline bool operator!=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) != 0; }
inline bool operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
inline bool operator>(const CString& s1, const CString& s2) { return s1.Compare(s2) > 0; }
inline bool operator<=(const CString& s1, const CString& s2) { return s1.Compare(s2) <= 0; }
inline bool operator>=(const CString& s1, const CString& s2) { return s1.Compare(s2) >= 0; }

#endif  // ZOUNDATA_PLATFORM_AFX_AFXSTRING_H_
