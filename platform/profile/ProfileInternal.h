// platform/profile/ProfileInternal.h — what both builds of the profile functions
// share (not installed): the test of a write's texts.
#ifndef ZOUNDATA_PLATFORM_PROFILE_PROFILEINTERNAL_H_
#define ZOUNDATA_PLATFORM_PROFILE_PROFILEINTERNAL_H_

#include <stdint.h>
#include <string.h>

#include <string_view>

#include "IniModel.h"
#include "WinTypes.h"

// The length of the text at psz, and TRUE when it holds no CR, no LF and
// no chStop (0: no byte besides). The text is measured once and then read
// a word at a time within its length: the texts of a save are many and
// short, and a call per test cost more than the test.
inline bool zoProfileTextClean(LPCSTR psz, char chStop, size_t* pnLength) {
  const size_t n = strlen(psz);
  *pnLength = n;
  using zoini::fnBytesEqual;
  using zoini::kHighs;
  using zoini::kOnes;
  const uint64_t nStop = kOnes * static_cast<unsigned char>(chStop);
  // Non-zero when a byte of v is CR or LF (both below 14) or chStop; a
  // zero chStop never matches, as the text holds no zero byte.
  auto fnHit = [&](uint64_t v) {
    const uint64_t nLow = (v - kOnes * 14) & ~v & kHighs;
    uint64_t nHit = 0;
    if (nLow != 0) nHit = fnBytesEqual(v, kOnes * '\r') | fnBytesEqual(v, kOnes * '\n');
    return nHit | fnBytesEqual(v, nStop);
  };
  auto fnWord = [psz](size_t i) {
    uint64_t v;
    memcpy(&v, psz + i, 8);
    return v;
  };
  if (n < 8) {
    if (n >= 4) {
      // Two 4-byte halves that may overlap, each padded with blanks (no
      // byte that a test looks for).
      const uint64_t kPad = 0x2020202000000000ull;
      uint32_t nHead, nTail;
      memcpy(&nHead, psz, 4);
      memcpy(&nTail, psz + n - 4, 4);
      return (fnHit(nHead | kPad) | fnHit(nTail | kPad)) == 0;
    }
    for (size_t i = 0; i < n; i++)
      if (psz[i] == '\r' || psz[i] == '\n' || (chStop != 0 && psz[i] == chStop)) return false;
    return true;
  }
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (fnHit(fnWord(i)) != 0) return false;
  // The last bytes, in one word that ends with the text.
  return i == n || fnHit(fnWord(n - 8)) == 0;
}

// TRUE when the texts of a write cannot change the file's structure and
// the file would give them back: no line break anywhere, a section name
// without ']' (its header would end there), a key neither holding '=' nor
// read as a header or a comment. The texts' lengths come out on the way
// (0 for a NULL text).
inline bool zoProfileWritable(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue, size_t* pnSection, size_t* pnKey,
                              size_t* pnValue) {
  *pnSection = *pnKey = *pnValue = 0;
  if (pszSection == NULL || !zoProfileTextClean(pszSection, ']', pnSection)) return false;
  if (pszKey != NULL) {
    if (!zoProfileTextClean(pszKey, '=', pnKey)) return false;
    std::string_view svKey = CIniModel::fnTrim(std::string_view(pszKey, *pnKey));
    if (!svKey.empty() && (svKey[0] == '[' || svKey[0] == ';')) return false;
  }
  if (pszValue != NULL && !zoProfileTextClean(pszValue, '\0', pnValue)) return false;
  return true;
}

inline bool zoProfileWritable(LPCSTR pszSection, LPCSTR pszKey, LPCSTR pszValue) {
  size_t nSection, nKey, nValue;
  return zoProfileWritable(pszSection, pszKey, pszValue, &nSection, &nKey, &nValue);
}

#endif  // ZOUNDATA_PLATFORM_PROFILE_PROFILEINTERNAL_H_
