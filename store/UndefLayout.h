// store/UndefLayout.h — the layout of the store's data file: the one place
// that spells its section, key and entry names, and the maker of its keys.
//
// Section "m" holds the four counts ("i_c", "s_c", "ia_c", "sa_c"); each
// kind's section ("i_v", "s_v", "ia_v", "sa_v") holds, by position, each
// entry's name ("n<i>"), an int or string entry's value ("v<i>") or a list's
// element count ("c<i>"), and each list's elements by the list's name and the
// element's position ("iv_<name>_<j>", "sv_<name>_<j>"). In a container a
// section and key pair is the entry named by the two texts joined.
//
// Header-only and free of the class library, so that the tool and the
// benchmarks, which read and write files of this layout, use it as the store
// does.
#ifndef ZOUNDATA_STORE_UNDEFLAYOUT_H_
#define ZOUNDATA_STORE_UNDEFLAYOUT_H_

#include <stddef.h>
#include <string.h>

#include <charconv>
#include <string>

// Kind numbers: the index of each entry list, and of the tables below.
enum { KIND_INT = 0, KIND_STRING = 1, KIND_INTARRAY = 2, KIND_STRINGARRAY = 3, KIND_COUNT = 4 };

// The section of the four counts, and each kind's count key in it.
inline constexpr const char* UNDEF_COUNT_SECTION = "m";
inline constexpr const char* UNDEF_COUNT_KEYS[KIND_COUNT] = {"i_c", "s_c", "ia_c", "sa_c"};
// Each kind's section.
inline constexpr const char* UNDEF_SECTIONS[KIND_COUNT] = {"i_v", "s_v", "ia_v", "sa_v"};
// The prefixes of the keys by position: an entry's name, an int or string
// entry's value, a list's element count.
inline constexpr const char* UNDEF_NAME_KEY = "n";
inline constexpr const char* UNDEF_VALUE_KEY = "v";
inline constexpr const char* UNDEF_SIZE_KEY = "c";
// The prefix of a list's element keys, by kind (NULL for the kinds that are
// not lists).
inline constexpr const char* UNDEF_ELEMENT_KEYS[KIND_COUNT] = {NULL, NULL, "iv_", "sv_"};

// Makes the key pszPrefix, then (when pchName is not NULL) the nName bytes
// at pchName and '_', then nIndex in decimal: the keys "n<i>", "v<i>", "c<i>"
// and the element keys. fnBuffer(nLength) gives the room the key's nLength
// bytes are written to (no terminator), so that a caller makes the key in a
// string's own buffer. The name is taken as given; the store's element keys
// take a list's name up to its first zero byte, as "%s" does.
template <class TFnBuffer>
inline void gfnMakeUndefKey(TFnBuffer fnBuffer, const char* pszPrefix, const char* pchName, size_t nName, int nIndex) {
  char achDigits[12];  // the index in decimal, as "%d" gives it
  const size_t nDigits =
      static_cast<size_t>(std::to_chars(achDigits, achDigits + sizeof achDigits, nIndex).ptr - achDigits);
  size_t nPrefix = strlen(pszPrefix);
  size_t nLength = nPrefix + (pchName != NULL ? nName + 1 : 0) + nDigits;
  char* pch = fnBuffer(nLength);
  memcpy(pch, pszPrefix, nPrefix);
  pch += nPrefix;
  if (pchName != NULL) {
    if (nName > 0) memcpy(pch, pchName, nName);
    pch += nName;
    *pch++ = '_';
  }
  memcpy(pch, achDigits, nDigits);
}

// The same key as a std::string, for the tool and the benchmarks.
inline std::string gfnUndefKeyText(const char* pszPrefix, const char* pchName, size_t nName, int nIndex) {
  std::string strKey;
  gfnMakeUndefKey(
      [&strKey](size_t nLength) {
        strKey.assign(nLength, '?');
        return &strKey[0];
      },
      pszPrefix, pchName, nName, nIndex);
  return strKey;
}

// --- The keys of the layout, recognised ---------------------------------------

// TRUE when the n bytes at pch begin with pszPrefix (ASCII letter case no
// difference when bNoCase).
inline bool gfnUndefStartsWith(const char* pch, size_t n, const char* pszPrefix, bool bNoCase) {
  size_t nPrefix = strlen(pszPrefix);
  if (n < nPrefix) return false;
  for (size_t i = 0; i < nPrefix; i++) {
    char ch = pch[i];
    if (bNoCase && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + ('a' - 'A'));
    if (ch != pszPrefix[i]) return false;
  }
  return true;
}

// TRUE when the n bytes at pch are a position as the keys spell it: 0, or
// decimal digits without a leading zero, of an int.
inline bool gfnIsUndefPosition(const char* pch, size_t n) {
  if (n == 0 || n > 10 || (pch[0] == '0' && n > 1)) return false;
  long long nValue = 0;
  for (size_t i = 0; i < n; i++) {
    if (pch[i] < '0' || pch[i] > '9') return false;
    nValue = nValue * 10 + (pch[i] - '0');
  }
  return nValue <= 2147483647LL;
}

// TRUE when the key (n bytes at pch) is of a form the store writes into the
// section of kind nKind, or into the count section for KIND_COUNT: a count
// key; "n<i>" and "v<i>" (ints and strings) or "c<i>" and the element keys
// (lists). bNoCase for an INI file, whose keys match without regard to
// letter case; a container's names are bytes.
inline bool gfnIsUndefKey(int nKind, const char* pch, size_t n, bool bNoCase) {
  if (nKind == KIND_COUNT) {
    for (const char* pszCount : UNDEF_COUNT_KEYS)
      if (n == strlen(pszCount) && gfnUndefStartsWith(pch, n, pszCount, bNoCase)) return true;
    return false;
  }
  const char* pszElement = UNDEF_ELEMENT_KEYS[nKind];
  if ((gfnUndefStartsWith(pch, n, UNDEF_NAME_KEY, bNoCase) ||
       gfnUndefStartsWith(pch, n, pszElement != NULL ? UNDEF_SIZE_KEY : UNDEF_VALUE_KEY, bNoCase)) &&
      gfnIsUndefPosition(pch + 1, n - 1))
    return true;
  if (pszElement == NULL || !gfnUndefStartsWith(pch, n, pszElement, bNoCase)) return false;
  // An element key: the prefix, the list's name (any bytes), '_' and a
  // position.
  size_t nLast = n;
  while (nLast > 0 && pch[nLast - 1] != '_') nLast--;
  return nLast > strlen(pszElement) && gfnIsUndefPosition(pch + nLast, n - nLast);
}

// TRUE when a container's entry name (n bytes at pch) is a section of the
// layout followed by a key of a form the store writes into it.
inline bool gfnIsUndefEntry(const char* pch, size_t n) {
  for (int nKind = 0; nKind <= KIND_COUNT; nKind++) {
    const char* pszSection = nKind == KIND_COUNT ? UNDEF_COUNT_SECTION : UNDEF_SECTIONS[nKind];
    const size_t nSection = strlen(pszSection);
    if (gfnUndefStartsWith(pch, n, pszSection, false) && gfnIsUndefKey(nKind, pch + nSection, n - nSection, false))
      return true;
  }
  return false;
}

#endif  // ZOUNDATA_STORE_UNDEFLAYOUT_H_
