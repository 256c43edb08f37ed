// persist/ProfileAccess.cpp — the profile access layer: single ints and
// strings under a section and a key, in a plain INI file or in an open
// container of the storage library.
//
// INI back end: an int is its "%d" text; a read takes a fresh 1024-byte
// buffer, so a value is cut to its first 1023 bytes, and an empty text gives
// the default. Container back end: the entry name is the section followed
// directly by the key; an int is 4 bytes, least significant first; a string
// is its bytes, with no terminator. Nothing is kept between calls, and no
// exception is caught here: a CMemoryException* passes to the caller once
// the temporary strings of the call are freed.
#include "StdAfx.h"

#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "ProfileAccess.h"

namespace {

// The size of the buffer the INI reads hand to the profile function.
const int kIniBufferSize = 1024;

// The entry name of a section and key pair in a container.
CString sfnEntryName(const CString& strSection, const CString& strKey) { return strSection + strKey; }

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

// The text of key strKey in section strSection of strFile, up to its first
// zero byte: empty when the file, the section or the key is missing.
CString sfnIniReadText(const CString& strSection, const CString& strKey, const CString& strFile) {
  char achBuffer[kIniBufferSize];
  achBuffer[0] = '\0';
  GetPrivateProfileStringA(strSection, strKey, "", achBuffer, kIniBufferSize, strFile);
  // The profile function ends its text with a zero within the buffer; the
  // search is bounded all the same.
  const void* pZero = memchr(achBuffer, '\0', kIniBufferSize);
  int nLength = (pZero != NULL) ? static_cast<int>(static_cast<const char*>(pZero) - achBuffer) : kIniBufferSize;
  return CString(achBuffer, nLength);
}

}  // namespace

void gfnIniWriteInt(const CString& strSection, const CString& strKey, int nValue, const CString& strFile) {
  CString strValue;
  strValue.Format("%d", nValue);
  WritePrivateProfileStringA(strSection, strKey, strValue, strFile);
}

int gfnIniReadInt(const CString& strSection, const CString& strKey, int nDefault, const CString& strFile) {
  CString strText = sfnIniReadText(strSection, strKey, strFile);
  if (strText.IsEmpty()) return nDefault;
  return atoi(strText);
}

void gfnIniWriteString(const CString& strSection, const CString& strKey, const CString& strValue,
                       const CString& strFile) {
  WritePrivateProfileStringA(strSection, strKey, strValue, strFile);
}

CString gfnIniReadString(const CString& strSection, const CString& strKey, const CString& strDefault,
                         const CString& strFile) {
  CString strText = sfnIniReadText(strSection, strKey, strFile);
  if (strText.IsEmpty()) return strDefault;
  return strText;
}

void gfnWriteInt(const CString& strSection, const CString& strKey, int nValue, const CString& strFile,
                 ISSFile* pFile) {
  if (pFile == NULL) {
    gfnIniWriteInt(strSection, strKey, nValue, strFile);
    return;
  }
  CString strName = sfnEntryName(strSection, strKey);
  unsigned char abBytes[4];
  sfnIntToBytes(nValue, abBytes);
  if (pFile->Exists(strName) == 0) pFile->Create(strName);
  pFile->Write(strName, abBytes, 4);
}

int gfnReadInt(const CString& strSection, const CString& strKey, int nDefault, const CString& strFile,
               ISSFile* pFile) {
  if (pFile == NULL) return gfnIniReadInt(strSection, strKey, nDefault, strFile);
  CString strName = sfnEntryName(strSection, strKey);
  if (pFile->Exists(strName) == 0) return nDefault;
  DWORD dwSize = 0;
  if (pFile->GetSize(strName, &dwSize) == 0) return nDefault;
  if (dwSize != 4) return nDefault;
  unsigned char abBytes[4] = {0, 0, 0, 0};
  if (pFile->Read(strName, abBytes, 4, 0) == 0) return nDefault;
  return sfnBytesToInt(abBytes);
}

void gfnWriteString(const CString& strSection, const CString& strKey, const CString& strValue,
                    const CString& strFile, ISSFile* pFile) {
  if (pFile == NULL) {
    gfnIniWriteString(strSection, strKey, strValue, strFile);
    return;
  }
  CString strName = sfnEntryName(strSection, strKey);
  if (pFile->Exists(strName) == 0) pFile->Create(strName);
  pFile->Write(strName, static_cast<LPCTSTR>(strValue), static_cast<DWORD>(strValue.GetLength()));
}

CString gfnReadString(const CString& strSection, const CString& strKey, const CString& strDefault,
                      const CString& strFile, ISSFile* pFile) {
  if (pFile == NULL) return gfnIniReadString(strSection, strKey, strDefault, strFile);
  CString strResult(strDefault);
  CString strName = sfnEntryName(strSection, strKey);
  if (pFile->Exists(strName) == 0) return strResult;
  DWORD dwSize = 0;
  if (pFile->GetSize(strName, &dwSize) == 0) return strResult;
  if (dwSize == 0) return strResult;
  // The size comes from the file: one a CString cannot hold (INT_MAX - 1
  // bytes at most) is an allocation that cannot be made.
  if (dwSize > static_cast<DWORD>(INT_MAX - 1)) AfxThrowMemoryException();
  // Room for size bytes and the zero behind them.
  CString strBuffer;
  LPTSTR pchBuffer = strBuffer.GetBuffer(static_cast<int>(dwSize));
  int nRead = pFile->Read(strName, pchBuffer, dwSize, 0);
  pchBuffer[dwSize] = '\0';
  if (nRead == 0) return strResult;
  strResult = pchBuffer;  // up to the first zero byte
  return strResult;
}
