// platform/afx/AfxString.cpp — CString.
//
// The empty string points at one shared, never-written "" and owns nothing;
// a text of up to INLINE_ROOM bytes lives in the object's own buffer. Every
// member that needs a larger buffer builds it completely before it touches
// the object, so a CMemoryException* leaves the string as it was.
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "AfxString.h"
#include "Mbcs.h"
#include "MbcsInternal.h"

namespace {

char g_achNil[1] = {'\0'};  // the buffer of every empty CString

// The longest string a CString can hold (its length and room are ints).
const int kMaxLength = INT_MAX - 1;

// A new buffer with room for nAlloc bytes and a NUL.
LPTSTR sfnAllocBuffer(int nAlloc) {
  if (nAlloc < 0 || nAlloc > kMaxLength) AfxThrowMemoryException();
  return static_cast<LPTSTR>(zoAlloc(static_cast<size_t>(nAlloc) + 1));
}

// The length of a C-string argument; NULL is the empty string.
inline int sfnArgLength(LPCTSTR psz) { return (psz == NULL) ? 0 : static_cast<int>(strnlen(psz, kMaxLength)); }

// Position of the first character start at or after nStart (0 <= nStart <=
// nLength) in the nLength bytes at pch.
int sfnCharStartFrom(LPCTSTR pch, int nLength, int nStart) {
  if (!zoMbcsHasLeadBytes()) return nStart;
  int i = 0;
  while (i < nStart) i += zoCharLen(pch + i, nLength - i);
  return i;
}

// Position of the first occurrence of the nSub bytes at pSub in the
// nLength bytes at pch, at a character start at or after nStart; -1 if none.
int sfnFindSub(LPCTSTR pch, int nLength, int nStart, LPCTSTR pSub, int nSub) {
  if (nStart < 0) nStart = 0;
  if (nStart > nLength) return -1;
  if (nSub == 0) return nStart;
  if (!zoMbcsHasLeadBytes()) {
    const char* pEnd = pch + nLength;
    for (const char* p = pch + nStart; pEnd - p >= nSub;) {
      p = static_cast<const char*>(memchr(p, pSub[0], (pEnd - p) - nSub + 1));
      if (p == NULL) return -1;
      if (memcmp(p, pSub, nSub) == 0) return static_cast<int>(p - pch);
      p++;
    }
    return -1;
  }
  for (int i = sfnCharStartFrom(pch, nLength, nStart); nLength - i >= nSub; i += zoCharLen(pch + i, nLength - i))
    if (memcmp(pch + i, pSub, nSub) == 0) return i;
  return -1;
}

// Room of the stack buffer Format makes its text in.
const int kFormatBuffer = 256;

// Writes the decimal digits of n, right-aligned, ending just before pEnd;
// returns where they start.
char* sfnDigits(char* pEnd, unsigned long long n) {
  do {
    *--pEnd = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  return pEnd;
}

// Formats pszFormat into the nRoom bytes at pOut by hand when it holds only
// literal text, "%%", "%s" and "%d" / "%ld" / "%lld" with an optional '0'
// flag and width (the conversions of the library's keys, times and
// numbers), giving exactly printf's text. Returns its length (pOut then
// holds it, zero-terminated), or -1 when the format needs anything else, a
// "%s" argument is NULL or the text does not fit: the caller then leaves the
// work to vsnprintf, with the arguments from the start.
int sfnFormatDirect(char* pOut, size_t nRoom, const char* pszFormat, va_list args) {
  size_t nOut = 0;
  for (const char* p = pszFormat;;) {
    // Literal text up to the next '%'.
    const char* pPct = strchr(p, '%');
    size_t nLit = (pPct == NULL) ? strlen(p) : static_cast<size_t>(pPct - p);
    if (nLit >= nRoom - nOut) return -1;
    memcpy(pOut + nOut, p, nLit);
    nOut += nLit;
    if (pPct == NULL) break;
    p = pPct + 1;
    if (*p == '%') {
      if (nOut + 1 >= nRoom) return -1;
      pOut[nOut++] = '%';
      p++;
      continue;
    }
    bool bZero = false;
    if (*p == '0') {
      bZero = true;
      p++;
    }
    int nWidth = 0;
    while (*p >= '0' && *p <= '9') {
      if (nWidth > 99) return -1;
      nWidth = nWidth * 10 + (*p++ - '0');
    }
    int nLong = 0;
    while (*p == 'l' && nLong < 2) {
      nLong++;
      p++;
    }
    if (*p == 's' && !bZero && nWidth == 0 && nLong == 0) {
      const char* psz = va_arg(args, const char*);
      if (psz == NULL) return -1;  // printf's own text for it
      size_t n = strlen(psz);
      if (n >= nRoom - nOut) return -1;
      memcpy(pOut + nOut, psz, n);
      nOut += n;
    } else if (*p == 'd') {
      long long n;
      if (nLong == 0)
        n = va_arg(args, int);
      else if (nLong == 1)
        n = va_arg(args, long);
      else
        n = va_arg(args, long long);
      // The magnitude as unsigned, so that the most negative value has one.
      unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
      char achDigits[24];
      char* pEnd = achDigits + sizeof achDigits;
      char* pDigits = sfnDigits(pEnd, u);
      size_t nDigits = static_cast<size_t>(pEnd - pDigits);
      size_t nSign = n < 0 ? 1 : 0;
      size_t nPad = static_cast<size_t>(nWidth) > nSign + nDigits ? nWidth - nSign - nDigits : 0;
      if (nSign + nPad + nDigits >= nRoom - nOut) return -1;
      if (!bZero && nPad > 0) {
        memset(pOut + nOut, ' ', nPad);
        nOut += nPad;
      }
      if (nSign) pOut[nOut++] = '-';
      if (bZero && nPad > 0) {
        memset(pOut + nOut, '0', nPad);
        nOut += nPad;
      }
      memcpy(pOut + nOut, pDigits, nDigits);
      nOut += nDigits;
    } else {
      return -1;
    }
    p++;
  }
  pOut[nOut] = '\0';
  return static_cast<int>(nOut);
}

}  // namespace

CString::CString() : m_pchData(g_achNil), m_nDataLength(0), m_nAllocLength(0), m_bLent(0) {}

CString::CString(CString&& stringSrc) noexcept : CString() { TakeOver(stringSrc); }

void CString::TakeOver(CString& stringSrc) {
  m_pchData = stringSrc.m_pchData;
  m_nDataLength = stringSrc.m_nDataLength;
  m_nAllocLength = stringSrc.m_nAllocLength;
  m_bLent = stringSrc.m_bLent;
  // A short text lives inside its object: it is copied into this one.
  if (stringSrc.m_pchData == stringSrc.m_achInline) {
    memcpy(m_achInline, stringSrc.m_achInline, sizeof m_achInline);
    m_pchData = m_achInline;
  }
  stringSrc.m_pchData = g_achNil;
  stringSrc.m_nDataLength = 0;
  stringSrc.m_nAllocLength = 0;
  stringSrc.m_bLent = 0;
}

CString::CString(const CString& stringSrc) : CString() { AssignCopy(stringSrc.m_pchData, stringSrc.m_nDataLength); }

CString::CString(LPCTSTR psz) : CString() { AssignCopy(psz, sfnArgLength(psz)); }

CString::CString(LPCTSTR pch, int nLength) : CString() {
  if (pch != NULL && nLength > 0) AssignCopy(pch, nLength);
}

CString::CString(TCHAR ch, int nRepeat) : CString() {
  if (nRepeat <= 0) return;
  int nRoom = 0;
  LPTSTR pNew = RoomFor(nRepeat, nRoom);
  memset(pNew, ch, nRepeat);
  pNew[nRepeat] = '\0';
  Adopt(pNew, nRoom);
  m_nDataLength = nRepeat;
}

CString::~CString() {
  if (OnHeap()) zoFree(m_pchData);
}

LPTSTR CString::RoomFor(int nAlloc, int& nRoom) {
  if (nAlloc <= INLINE_ROOM) {
    nRoom = INLINE_ROOM;
    return m_achInline;
  }
  nRoom = nAlloc;
  return sfnAllocBuffer(nAlloc);
}

void CString::Adopt(LPTSTR pNew, int nRoom) {
  if (pNew != m_pchData && OnHeap()) zoFree(m_pchData);
  m_pchData = pNew;
  m_nAllocLength = nRoom;
  m_bLent = 0;
}

LPTSTR CString::GetBufferAt(LPTSTR pRoom, int nRoom) {
  const BOOL bLent = !IsShort(nRoom);
  Adopt(bLent ? pRoom : m_achInline, bLent ? nRoom : static_cast<int>(INLINE_ROOM));
  m_bLent = bLent ? 1 : 0;
  m_nDataLength = 0;
  m_pchData[0] = '\0';
  return m_pchData;
}

void CString::Empty() {
  if (OnHeap()) zoFree(m_pchData);
  m_pchData = g_achNil;
  m_nDataLength = 0;
  m_nAllocLength = 0;
  m_bLent = 0;
}

// Makes the string the nLength bytes at pch, which may lie in its own buffer.
void CString::AssignCopy(LPCTSTR pch, int nLength) {
  if (nLength <= 0) {
    Empty();
    return;
  }
  if (nLength <= m_nAllocLength) {
    memmove(m_pchData, pch, nLength);
  } else {
    // The room is too small, so it is not the inner buffer, and pch (which
    // may lie in the old heap buffer) is copied before that is freed.
    int nRoom = 0;
    LPTSTR pNew = RoomFor(nLength, nRoom);
    memcpy(pNew, pch, nLength);
    Adopt(pNew, nRoom);
  }
  m_nDataLength = nLength;
  m_pchData[nLength] = '\0';
}

// Appends the nLength bytes at pch, which may lie in its own buffer. A
// growing buffer gets half again its size, so that appending byte by byte
// costs linear time.
void CString::ConcatInPlace(LPCTSTR pch, int nLength) {
  if (nLength <= 0) return;
  if (nLength > kMaxLength - m_nDataLength) AfxThrowMemoryException();
  int nNewLength = m_nDataLength + nLength;
  if (nNewLength <= m_nAllocLength) {
    memmove(m_pchData + m_nDataLength, pch, nLength);
  } else {
    int nAlloc = nNewLength;
    if (m_nAllocLength > 0) {
      int nGrown = (m_nAllocLength > kMaxLength / 3 * 2) ? kMaxLength : m_nAllocLength + m_nAllocLength / 2;
      if (nGrown > nAlloc) nAlloc = nGrown;
    }
    int nRoom = 0;
    LPTSTR pNew = RoomFor(nAlloc, nRoom);
    memcpy(pNew, m_pchData, m_nDataLength);
    memcpy(pNew + m_nDataLength, pch, nLength);
    Adopt(pNew, nRoom);
  }
  m_nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
}

const CString& CString::operator=(const CString& stringSrc) {
  if (&stringSrc != this) AssignCopy(stringSrc.m_pchData, stringSrc.m_nDataLength);
  return *this;
}

const CString& CString::operator=(CString&& stringSrc) noexcept {
  if (&stringSrc != this) {
    if (OnHeap()) zoFree(m_pchData);
    TakeOver(stringSrc);
  }
  return *this;
}

const CString& CString::operator=(LPCTSTR psz) {
  AssignCopy(psz, sfnArgLength(psz));
  return *this;
}

const CString& CString::operator=(TCHAR ch) {
  AssignCopy(&ch, 1);
  return *this;
}

const CString& CString::operator+=(const CString& string) {
  ConcatInPlace(string.m_pchData, string.m_nDataLength);
  return *this;
}

const CString& CString::operator+=(LPCTSTR psz) {
  ConcatInPlace(psz, sfnArgLength(psz));
  return *this;
}

const CString& CString::operator+=(TCHAR ch) {
  ConcatInPlace(&ch, 1);
  return *this;
}

int CString::Compare(LPCTSTR psz) const {
  return _mbscmp(reinterpret_cast<const unsigned char*>(m_pchData), reinterpret_cast<const unsigned char*>(psz));
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, m_nDataLength); }

CString CString::Mid(int nFirst, int nCount) const {
  if (nFirst < 0) nFirst = 0;
  if (nCount < 0) nCount = 0;
  if (nFirst > m_nDataLength) nFirst = m_nDataLength;
  if (nCount > m_nDataLength - nFirst) nCount = m_nDataLength - nFirst;
  return CString(m_pchData + nFirst, nCount);
}

CString CString::Left(int nCount) const { return Mid(0, nCount); }

CString CString::Right(int nCount) const {
  if (nCount < 0) nCount = 0;
  if (nCount > m_nDataLength) nCount = m_nDataLength;
  return CString(m_pchData + m_nDataLength - nCount, nCount);
}

int CString::Find(TCHAR ch) const { return Find(ch, 0); }

int CString::Find(TCHAR ch, int nStart) const {
  if (nStart < 0) nStart = 0;
  if (nStart >= m_nDataLength) return -1;
  if (!zoMbcsHasLeadBytes()) {
    const void* p = memchr(m_pchData + nStart, ch, m_nDataLength - nStart);
    return (p == NULL) ? -1 : static_cast<int>(static_cast<const char*>(p) - m_pchData);
  }
  // A double-byte character never equals a single byte.
  for (int i = sfnCharStartFrom(m_pchData, m_nDataLength, nStart); i < m_nDataLength;) {
    int nLen = zoCharLen(m_pchData + i, m_nDataLength - i);
    if (nLen == 1 && m_pchData[i] == ch) return i;
    i += nLen;
  }
  return -1;
}

int CString::Find(LPCTSTR pszSub) const { return Find(pszSub, 0); }

int CString::Find(LPCTSTR pszSub, int nStart) const {
  if (pszSub == NULL) return -1;
  return sfnFindSub(m_pchData, m_nDataLength, nStart, pszSub, sfnArgLength(pszSub));
}

int CString::ReverseFind(TCHAR ch) const {
  if (!zoMbcsHasLeadBytes()) {
    for (int i = m_nDataLength - 1; i >= 0; i--)
      if (m_pchData[i] == ch) return i;
    return -1;
  }
  int nFound = -1;
  for (int i = 0; i < m_nDataLength;) {
    int nLen = zoCharLen(m_pchData + i, m_nDataLength - i);
    if (nLen == 1 && m_pchData[i] == ch) nFound = i;
    i += nLen;
  }
  return nFound;
}

int CString::Replace(TCHAR chOld, TCHAR chNew) {
  if (chOld == chNew) return 0;
  int nCount = 0;
  for (int i = 0; i < m_nDataLength;) {
    int nLen = zoCharLen(m_pchData + i, m_nDataLength - i);
    if (nLen == 1 && m_pchData[i] == chOld) {
      m_pchData[i] = chNew;
      nCount++;
    }
    i += nLen;
  }
  return nCount;
}

int CString::Replace(LPCTSTR pszOld, LPCTSTR pszNew) {
  int nOld = sfnArgLength(pszOld);
  if (nOld == 0) return 0;
  int nNew = sfnArgLength(pszNew);

  // Count the matches first, to size the new buffer once.
  int nCount = 0;
  for (int i = sfnFindSub(m_pchData, m_nDataLength, 0, pszOld, nOld); i >= 0;
       i = sfnFindSub(m_pchData, m_nDataLength, i + nOld, pszOld, nOld))
    nCount++;
  if (nCount == 0) return 0;

  long long nNewLength = static_cast<long long>(m_nDataLength) + static_cast<long long>(nNew - nOld) * nCount;
  if (nNewLength > kMaxLength) AfxThrowMemoryException();
  if (nNewLength == 0) {
    Empty();
    return nCount;
  }
  // A short result is made on the stack first: the old text may be in the
  // inner buffer it goes to.
  char achShort[INLINE_ROOM + 1];
  int nRoom = static_cast<int>(nNewLength);
  LPTSTR pNew = (nNewLength <= INLINE_ROOM) ? achShort : sfnAllocBuffer(nRoom);
  int nOut = 0;
  int nFrom = 0;
  for (int i = sfnFindSub(m_pchData, m_nDataLength, 0, pszOld, nOld); i >= 0;
       i = sfnFindSub(m_pchData, m_nDataLength, i + nOld, pszOld, nOld)) {
    memcpy(pNew + nOut, m_pchData + nFrom, i - nFrom);
    nOut += i - nFrom;
    if (nNew > 0) memcpy(pNew + nOut, pszNew, nNew);
    nOut += nNew;
    nFrom = i + nOld;
  }
  memcpy(pNew + nOut, m_pchData + nFrom, m_nDataLength - nFrom);
  nOut += m_nDataLength - nFrom;
  pNew[nOut] = '\0';
  if (pNew == achShort) {
    Adopt(m_achInline, INLINE_ROOM);
    memcpy(m_achInline, achShort, static_cast<size_t>(nOut) + 1);
  } else {
    Adopt(pNew, nRoom);
  }
  m_nDataLength = nOut;
  return nCount;
}

void CString::Format(LPCTSTR pszFormat, ...) {
  // The text is made once into a stack buffer: by the direct path for the
  // library's own conversions, else by vsnprintf. Only a text longer than the
  // buffer makes vsnprintf write a second time, into the heap buffer.
  char achBuf[kFormatBuffer];
  va_list args;
  va_start(args, pszFormat);
  va_list argsCopy;
  va_copy(argsCopy, args);
  int nLength = sfnFormatDirect(achBuf, sizeof achBuf, pszFormat, argsCopy);
  va_end(argsCopy);
  if (nLength < 0) {
    va_copy(argsCopy, args);
    nLength = vsnprintf(achBuf, sizeof achBuf, pszFormat, argsCopy);
    va_end(argsCopy);
  }
  if (nLength <= 0) {
    // Nothing to hold, or a format the C library refuses: the empty string.
    va_end(args);
    Empty();
    return;
  }
  if (nLength < static_cast<int>(sizeof achBuf)) {
    va_end(args);
    // The arguments may point into this string: its bytes are only
    // overwritten once the text is made.
    if (nLength <= m_nAllocLength) {
      memcpy(m_pchData, achBuf, nLength);
      m_pchData[nLength] = '\0';
      m_nDataLength = nLength;
      return;
    }
    int nRoom = 0;
    LPTSTR pNew = RoomFor(nLength, nRoom);
    memcpy(pNew, achBuf, static_cast<size_t>(nLength) + 1);
    Adopt(pNew, nRoom);
    m_nDataLength = nLength;
    return;
  }
  LPTSTR pNew;
  try {
    pNew = sfnAllocBuffer(nLength);
  } catch (...) {
    va_end(args);
    throw;
  }
  vsnprintf(pNew, static_cast<size_t>(nLength) + 1, pszFormat, args);
  va_end(args);
  Adopt(pNew, nLength);
  m_nDataLength = nLength;
}

LPTSTR CString::GrowBuffer(int nMinBufLength) {
  // Not the inner buffer (its room would do): the old text is copied
  // before its heap buffer, if any, is freed.
  int nRoom = 0;
  LPTSTR pNew = RoomFor(nMinBufLength, nRoom);
  memcpy(pNew, m_pchData, static_cast<size_t>(m_nDataLength) + 1);
  Adopt(pNew, nRoom);
  return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength) {
  if (m_nAllocLength == 0) return;  // the shared empty buffer: still empty
  if (nNewLength < 0) nNewLength = static_cast<int>(strnlen(m_pchData, m_nAllocLength));
  if (nNewLength > m_nAllocLength) nNewLength = m_nAllocLength;
  m_nDataLength = nNewLength;
  m_pchData[nNewLength] = '\0';
}

LPTSTR CString::GetBufferSetLength(int nNewLength) {
  if (nNewLength < 0) nNewLength = 0;
  GetBuffer(nNewLength);
  if (m_nAllocLength > 0) {
    m_nDataLength = nNewLength;
    m_pchData[nNewLength] = '\0';
  }
  return m_pchData;
}
