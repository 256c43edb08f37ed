// persist/ProfileAccess.cpp — the profile access layer: single ints and
// strings under a section and a key, in a plain INI file or in an open
// container of the storage library.
//
// INI back end: an int is its "%d" text; a read takes a 1024-byte buffer
// on the stack and, when the profile function fills it, reads again into a
// buffer twice as large until the text fits, so every value comes back
// whole; an empty text gives the default. Container back end: the entry name is the section followed
// directly by the key; an int is 4 bytes, least significant first; a string
// is its bytes, with no terminator. Nothing is kept between calls, and no
// exception is caught here: a CMemoryException* passes to the caller once
// the temporary strings of the call are freed. The entry name is built once
// per call in a buffer of the call, and a string read goes straight into
// its result, so a value costs at most the one allocation of its text.
#include "StdAfx.h"

#include <limits.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <charconv>

#include "ProfileAccess.h"
#include "StringRoom.h"

#include "Atoi.h"
#include "Bytes.h"

namespace {

// Entry names of up to this many bytes are built on the stack.
const int kShortName = 255;

// The entry name of a section and key pair in a container: the section's
// bytes, then the key's, then a zero. Built once per call, without copying
// the arguments into strings of their own: a short name lives in the
// object's own buffer, a longer one in a block of the platform allocator
// (which throws CMemoryException* when memory runs out).
class CEntryName {
 public:
  CEntryName(const CString& strSection, const CString& strKey) : m_pchLong(NULL) {
    int nSection = strSection.GetLength();
    int nKey = strKey.GetLength();
    // A name longer than a CString can hold is an allocation that cannot
    // be made, as it would be for the joined string.
    if (nKey > INT_MAX - 1 - nSection) AfxThrowMemoryException();
    int nLength = nSection + nKey;
    char* pch = m_achShort;
    if (nLength > kShortName) pch = m_pchLong = static_cast<char*>(zoAlloc(static_cast<size_t>(nLength) + 1));
    zoCopyBytes(pch, strSection, static_cast<size_t>(nSection));
    zoCopyBytes(pch + nSection, strKey, static_cast<size_t>(nKey));
    pch[nLength] = '\0';
    m_pszName = pch;
  }
  ~CEntryName() {
    if (m_pchLong != NULL) zoFree(m_pchLong);
  }
  CEntryName(const CEntryName&) = delete;
  CEntryName& operator=(const CEntryName&) = delete;

  operator LPCSTR() const { return m_pszName; }

 private:
  char m_achShort[kShortName + 1];  // a short name and its zero
  char* m_pchLong;                  // a longer name and its zero, or NULL
  LPCSTR m_pszName;                 // the one of the two in use
};

// Room for the "%d" text of any int: a sign, ten digits and the zero.
const int kIntText = 12;

// The 4 bytes of nValue, least significant first (two's complement).
void sfnIntToBytes(int nValue, unsigned char abBytes[4]) {
  unsigned int nBits = static_cast<unsigned int>(nValue);
  for (int i = 0; i < 4; i++) abBytes[i] = static_cast<unsigned char>((nBits >> (8 * i)) & 0xFFu);
}

// The int that 4 bytes form, least significant first (two's complement).
int sfnBytesToInt(const unsigned char abBytes[4]) {
  unsigned int nBits = 0;
  for (int i = 0; i < 4; i++) nBits |= static_cast<unsigned int>(abBytes[i]) << (8 * i);
  if (nBits <= static_cast<unsigned int>(INT_MAX)) return static_cast<int>(nBits);
  // Above INT_MAX the bits stand for a negative number: -(~nBits) - 1.
  return -static_cast<int>(~nBits) - 1;
}

// Reads key strKey of section strSection of strFile whole into strOut,
// whose buffer grows while a read fills it, and gives the text's length:
// the profile function copies at most size-1 bytes, so a read that copies
// exactly that many may have been cut. Up to the first zero byte, as the
// profile function ends the text there.
int sfnIniReadWhole(const CString& strSection, const CString& strKey, const CString& strFile, CString& strOut) {
  DWORD dwSize = static_cast<DWORD>(INI_READ_BUFFER);
  for (;;) {
    // A text no CString can hold is an allocation that cannot be made.
    if (dwSize > static_cast<DWORD>(INT_MAX / 2)) AfxThrowMemoryException();
    dwSize *= 2;
    LPTSTR pch = strOut.GetBuffer(static_cast<int>(dwSize));
    pch[0] = '\0';
    DWORD dwCopied = GetPrivateProfileStringA(strSection, strKey, "", pch, dwSize, strFile);
    if (dwCopied < dwSize - 1) {
      strOut.ReleaseBuffer(static_cast<int>(dwCopied));
      return static_cast<int>(dwCopied);
    }
  }
}

// strOut's buffer for a text of nLength bytes: lent by pRoom when the
// string takes lent room for such a text (the platform's StringRoom.h: not
// one it keeps inside itself) and pRoom gives room.
LPTSTR sfnBufferFor(CString& strOut, int nLength, CTextRoom* pRoom) {
  char* pLent =
      (pRoom != NULL && zoStringTakesRoom(nLength)) ? pRoom->fnRoomFor(static_cast<size_t>(nLength) + 1) : NULL;
  return zoStringBufferIn(strOut, pLent, nLength);
}

// Sets strOut to the text of key strKey in section strSection of strFile,
// up to its first zero byte, or to strDefault when that text is empty (no
// file, section or key, or an empty value).
void sfnIniReadText(const CString& strSection, const CString& strKey, const CString& strDefault, const CString& strFile,
                    CString& strOut, CTextRoom* pRoom = NULL) {
  char achBuffer[INI_READ_BUFFER];
  achBuffer[0] = '\0';
  // The profile function gives the length of the text it put there, up to
  // the zero it ends it with; it is bounded by the buffer all the same.
  DWORD dwCopied = GetPrivateProfileStringA(strSection, strKey, "", achBuffer, INI_READ_BUFFER, strFile);
  int nLength = dwCopied < static_cast<DWORD>(INI_READ_BUFFER) ? static_cast<int>(dwCopied) : INI_READ_BUFFER - 1;
  if (nLength == INI_READ_BUFFER - 1) {
    // The buffer is full: the text may go on.
    sfnIniReadWhole(strSection, strKey, strFile, strOut);
    return;
  }
  if (nLength == 0) {
    strOut = strDefault;
    return;
  }
  LPTSTR pchOut = sfnBufferFor(strOut, nLength, pRoom);
  memcpy(pchOut, achBuffer, nLength);
  strOut.ReleaseBuffer(nLength);
}

}  // namespace

void gfnIniWriteInt(const CString& strSection, const CString& strKey, int nValue, const CString& strFile) {
  // The "%d" text, made on the stack: a save writes one per int value.
  char achText[kIntText];
  *std::to_chars(achText, achText + kIntText - 1, nValue).ptr = '\0';
  WritePrivateProfileStringA(strSection, strKey, achText, strFile);
}

int gfnIniReadInt(const CString& strSection, const CString& strKey, int nDefault, const CString& strFile) {
  char achBuffer[INI_READ_BUFFER];
  achBuffer[0] = '\0';
  // The profile function ends its text with a zero within the buffer.
  DWORD dwCopied = GetPrivateProfileStringA(strSection, strKey, "", achBuffer, INI_READ_BUFFER, strFile);
  if (achBuffer[0] == '\0') return nDefault;
  if (dwCopied >= static_cast<DWORD>(INI_READ_BUFFER - 1)) {
    // A text that fills the buffer (blanks or zeros before the digits, or
    // digits beyond any int) is read whole, as atoi would see it.
    CString strWhole;
    sfnIniReadWhole(strSection, strKey, strFile, strWhole);
    return zoAtoi(strWhole);
  }
  return zoAtoi(achBuffer);
}

void gfnIniWriteString(const CString& strSection, const CString& strKey, const CString& strValue,
                       const CString& strFile) {
  WritePrivateProfileStringA(strSection, strKey, strValue, strFile);
}

CString gfnIniReadString(const CString& strSection, const CString& strKey, const CString& strDefault,
                         const CString& strFile) {
  CString strResult;
  sfnIniReadText(strSection, strKey, strDefault, strFile, strResult);
  return strResult;
}

BOOL gfnParseCount(const char* pch, size_t n, int& nOut) {
  size_t i = 0;
  const BOOL bNegative = n > 0 && pch[0] == '-';
  if (n > 0 && (pch[0] == '-' || pch[0] == '+')) i = 1;
  if (i == n) return FALSE;  // no digit
  // The magnitude, refused once it passes what an int holds (one more for
  // a negative number): leading zeros cost nothing.
  const long long nLimit = bNegative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long nValue = 0;
  for (; i < n; i++) {
    if (pch[i] < '0' || pch[i] > '9') return FALSE;
    nValue = nValue * 10 + (pch[i] - '0');
    if (nValue > nLimit) return FALSE;
  }
  nOut = static_cast<int>(bNegative ? -nValue : nValue);
  return TRUE;
}

BOOL gfnIniReadCount(const CString& strSection, const CString& strKey, const CString& strFile, int& nOut) {
  nOut = 0;
  char achBuffer[INI_READ_BUFFER];
  achBuffer[0] = '\0';
  DWORD dwCopied = GetPrivateProfileStringA(strSection, strKey, "", achBuffer, INI_READ_BUFFER, strFile);
  // An empty text is a missing key, or one without a value: as for every
  // read, the default.
  if (achBuffer[0] == '\0') return TRUE;
  if (dwCopied >= static_cast<DWORD>(INI_READ_BUFFER - 1)) {
    // A text that fills the buffer (a number with many leading zeros, or
    // no number at all) is read whole.
    CString strWhole;
    const int nLength = sfnIniReadWhole(strSection, strKey, strFile, strWhole);
    return gfnParseCount(strWhole, static_cast<size_t>(nLength), nOut);
  }
  return gfnParseCount(achBuffer, strlen(achBuffer), nOut);
}

CString gfnIniReadKeyNames(const CString& strSection, const CString& strFile) {
  CString strList;
  // A list that does not fit is cut to size-2 bytes: read again with twice
  // the room until it fits.
  for (DWORD dwSize = static_cast<DWORD>(INI_READ_BUFFER);; dwSize *= 2) {
    if (dwSize > static_cast<DWORD>(INT_MAX / 2)) AfxThrowMemoryException();
    LPTSTR pch = strList.GetBuffer(static_cast<int>(dwSize));
    DWORD dwCopied = GetPrivateProfileStringA(strSection, NULL, "", pch, dwSize, strFile);
    if (dwCopied + 2 < dwSize) {
      strList.ReleaseBuffer(static_cast<int>(dwCopied));
      return strList;
    }
  }
}

void gfnWriteInt(const CString& strSection, const CString& strKey, int nValue, const CString& strFile, ISSFile* pFile) {
  if (pFile == NULL) {
    gfnIniWriteInt(strSection, strKey, nValue, strFile);
    return;
  }
  CEntryName name(strSection, strKey);
  unsigned char abBytes[4];
  sfnIntToBytes(nValue, abBytes);
  if (pFile->Exists(name) == 0) pFile->Create(name);
  pFile->Write(name, abBytes, 4);
}

int gfnReadEntryInt(LPCSTR pszEntry, int nDefault, ISSFile* pFile) {
  if (pFile->Exists(pszEntry) == 0) return nDefault;
  DWORD dwSize = 0;
  if (pFile->GetSize(pszEntry, &dwSize) == 0) return nDefault;
  if (dwSize != 4) return nDefault;
  unsigned char abBytes[4] = {0, 0, 0, 0};
  if (pFile->Read(pszEntry, abBytes, 4, 0) == 0) return nDefault;
  return sfnBytesToInt(abBytes);
}

BOOL gfnReadEntryCount(LPCSTR pszEntry, ISSFile* pFile, int& nOut) {
  nOut = 0;
  if (pFile->Exists(pszEntry) == 0) return TRUE;
  DWORD dwSize = 0;
  unsigned char abBytes[4] = {0, 0, 0, 0};
  if (pFile->GetSize(pszEntry, &dwSize) == 0 || dwSize != 4 || pFile->Read(pszEntry, abBytes, 4, 0) == 0) return FALSE;
  nOut = sfnBytesToInt(abBytes);
  return TRUE;
}

BOOL gfnReadCount(const CString& strSection, const CString& strKey, const CString& strFile, ISSFile* pFile, int& nOut) {
  if (pFile == NULL) return gfnIniReadCount(strSection, strKey, strFile, nOut);
  CEntryName name(strSection, strKey);
  return gfnReadEntryCount(name, pFile, nOut);
}

int gfnReadInt(const CString& strSection, const CString& strKey, int nDefault, const CString& strFile, ISSFile* pFile) {
  if (pFile == NULL) return gfnIniReadInt(strSection, strKey, nDefault, strFile);
  CEntryName name(strSection, strKey);
  return gfnReadEntryInt(name, nDefault, pFile);
}

void gfnWriteString(const CString& strSection, const CString& strKey, const CString& strValue, const CString& strFile,
                    ISSFile* pFile) {
  if (pFile == NULL) {
    gfnIniWriteString(strSection, strKey, strValue, strFile);
    return;
  }
  CEntryName name(strSection, strKey);
  if (pFile->Exists(name) == 0) pFile->Create(name);
  pFile->Write(name, static_cast<LPCTSTR>(strValue), static_cast<DWORD>(strValue.GetLength()));
}

void gfnReadEntryStringInto(LPCSTR pszEntry, const CString& strDefault, ISSFile* pFile, CString& strOut,
                            CTextRoom* pRoom) {
  DWORD dwSize = 0;
  if (pFile->Exists(pszEntry) == 0 || pFile->GetSize(pszEntry, &dwSize) == 0 || dwSize == 0) {
    strOut = strDefault;
    return;
  }
  // The size comes from the file: one a CString cannot hold (INT_MAX - 1
  // bytes at most) is an allocation that cannot be made.
  if (dwSize > static_cast<DWORD>(INT_MAX - 1)) AfxThrowMemoryException();
  // The bytes go straight into the result, with room for the zero behind
  // them; the result is the text up to the first zero byte.
  LPTSTR pchBuffer = sfnBufferFor(strOut, static_cast<int>(dwSize), pRoom);
  int nRead = pFile->Read(pszEntry, pchBuffer, dwSize, 0);
  pchBuffer[dwSize] = '\0';
  if (nRead == 0) {
    strOut = strDefault;
    return;
  }
  strOut.ReleaseBuffer(static_cast<int>(zoTextLength(pchBuffer, dwSize)));
}

void gfnReadStringInto(const CString& strSection, const CString& strKey, const CString& strDefault,
                       const CString& strFile, ISSFile* pFile, CString& strOut, CTextRoom* pRoom) {
  if (pFile == NULL) {
    sfnIniReadText(strSection, strKey, strDefault, strFile, strOut, pRoom);
    return;
  }
  CEntryName name(strSection, strKey);
  gfnReadEntryStringInto(name, strDefault, pFile, strOut, pRoom);
}

CString gfnReadString(const CString& strSection, const CString& strKey, const CString& strDefault,
                      const CString& strFile, ISSFile* pFile) {
  CString strResult;
  gfnReadStringInto(strSection, strKey, strDefault, strFile, pFile, strResult);
  return strResult;
}
