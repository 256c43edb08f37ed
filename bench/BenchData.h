// bench/BenchData.h — the seeded data every benchmark and peer works on.
//
// A data set of n values is laid out as the store holds it: 25% int entries,
// 25% string entries of about 24 bytes, and 50% list elements in lists of
// 16 (alternately int lists and string lists; the last list may be shorter).
// The same seed always gives the same names and values. FnLayout lists every
// (section, key, value) of the store's data file in the order the store's
// save writes them, FnFormatIni formats the INI text a save into a new file
// gives, and FnMakeContainer writes the same pairs into a container file of
// the storage library. Names are unique within their kind.
#ifndef ZOUNDATA_BENCH_BENCHDATA_H_
#define ZOUNDATA_BENCH_BENCHDATA_H_

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "UndefLayout.h"

namespace zobench {

// The seed of every data set; fixed so that runs compare.
const uint64_t BENCH_SEED = 0x5eed2024u;
// Elements per list.
const size_t BENCH_LIST_SIZE = 16;

struct CBenchData {
  std::vector<std::string> m_arrIntNames;                  // names of the int entries
  std::vector<int> m_arrInts;                              // their values
  std::vector<std::string> m_arrStringNames;               // names of the string entries
  std::vector<std::string> m_arrStrings;                   // their values
  std::vector<std::string> m_arrIntListNames;              // names of the int lists
  std::vector<std::vector<int>> m_arrIntLists;             // their elements
  std::vector<std::string> m_arrStringListNames;           // names of the string lists
  std::vector<std::vector<std::string>> m_arrStringLists;  // their elements
  size_t m_nValues = 0;                                    // entries plus list elements
};

// One value of the data file: where it stands and what it holds.
struct CKeyValue {
  std::string m_strSection;  // INI section
  std::string m_strKey;      // INI key
  std::string m_strText;     // the value as INI text
  bool m_bInt;               // an int (4 bytes in a container) or a string
  int m_nValue;              // the int, when m_bInt
};

inline std::string FnRandomText(std::mt19937_64& rng, size_t nMin, size_t nMax) {
  static const char s_szChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,-_:/";
  size_t n = nMin + rng() % (nMax - nMin + 1);
  std::string str(n, ' ');
  for (size_t i = 0; i < n; ++i) str[i] = s_szChars[rng() % (sizeof(s_szChars) - 1)];
  // INI readers trim blanks around a value; keep the ends non-blank so the
  // value reads back as written in every back end and peer.
  if (str.front() == ' ') str.front() = 'x';
  if (str.back() == ' ') str.back() = 'y';
  return str;
}

inline std::string FnName(const char* pszPrefix, size_t n) {
  char sz[48];
  snprintf(sz, sizeof(sz), "%s%06zu", pszPrefix, n);
  return sz;
}

// A data set of nValues values (at least 4), from the seed.
inline CBenchData FnMakeData(size_t nValues, uint64_t nSeed = BENCH_SEED) {
  CBenchData data;
  std::mt19937_64 rng(nSeed ^ nValues);
  size_t nInts = nValues / 4, nStrings = nValues / 4;
  size_t nElements = nValues - nInts - nStrings;
  for (size_t i = 0; i < nInts; ++i) {
    data.m_arrIntNames.push_back(FnName("cfg.int.", i));
    data.m_arrInts.push_back(static_cast<int>(static_cast<uint32_t>(rng())));
  }
  for (size_t i = 0; i < nStrings; ++i) {
    data.m_arrStringNames.push_back(FnName("cfg.str.", i));
    data.m_arrStrings.push_back(FnRandomText(rng, 20, 28));
  }
  for (size_t nList = 0; nElements > 0; ++nList) {
    size_t n = nElements < BENCH_LIST_SIZE ? nElements : BENCH_LIST_SIZE;
    nElements -= n;
    if (nList % 2 == 0) {
      data.m_arrIntListNames.push_back(FnName("list.int.", nList / 2));
      std::vector<int> arr;
      for (size_t j = 0; j < n; ++j) arr.push_back(static_cast<int>(static_cast<uint32_t>(rng())));
      data.m_arrIntLists.push_back(arr);
    } else {
      data.m_arrStringListNames.push_back(FnName("list.str.", nList / 2));
      std::vector<std::string> arr;
      for (size_t j = 0; j < n; ++j) arr.push_back(FnRandomText(rng, 20, 28));
      data.m_arrStringLists.push_back(arr);
    }
  }
  data.m_nValues = nValues;
  return data;
}

// The store's keys, made as the store makes them.
inline std::string FnKey(const char* pszPrefix, size_t n) {
  return gfnUndefKeyText(pszPrefix, NULL, 0, static_cast<int>(n));
}
inline std::string FnElementKey(int nKind, const std::string& strName, size_t j) {
  return gfnUndefKeyText(UNDEF_ELEMENT_KEYS[nKind], strName.data(), strName.size(), static_cast<int>(j));
}

// Every value of the data file, in the order of the store's save.
inline std::vector<CKeyValue> FnLayout(const CBenchData& data) {
  std::vector<CKeyValue> arr;
  auto fnInt = [&arr](const char* pszSection, const std::string& strKey, int n) {
    arr.push_back(CKeyValue{pszSection, strKey, std::to_string(n), true, n});
  };
  auto fnText = [&arr](const char* pszSection, const std::string& strKey, const std::string& str) {
    arr.push_back(CKeyValue{pszSection, strKey, str, false, 0});
  };
  auto fnCount = [&](int nKind, size_t nCount) {
    fnInt(UNDEF_COUNT_SECTION, UNDEF_COUNT_KEYS[nKind], static_cast<int>(nCount));
  };
  fnCount(KIND_INT, data.m_arrInts.size());
  for (size_t i = 0; i < data.m_arrInts.size(); ++i) {
    fnText(UNDEF_SECTIONS[KIND_INT], FnKey(UNDEF_NAME_KEY, i), data.m_arrIntNames[i]);
    fnInt(UNDEF_SECTIONS[KIND_INT], FnKey(UNDEF_VALUE_KEY, i), data.m_arrInts[i]);
  }
  fnCount(KIND_STRING, data.m_arrStrings.size());
  for (size_t i = 0; i < data.m_arrStrings.size(); ++i) {
    fnText(UNDEF_SECTIONS[KIND_STRING], FnKey(UNDEF_NAME_KEY, i), data.m_arrStringNames[i]);
    fnText(UNDEF_SECTIONS[KIND_STRING], FnKey(UNDEF_VALUE_KEY, i), data.m_arrStrings[i]);
  }
  fnCount(KIND_INTARRAY, data.m_arrIntLists.size());
  for (size_t i = 0; i < data.m_arrIntLists.size(); ++i) {
    fnText(UNDEF_SECTIONS[KIND_INTARRAY], FnKey(UNDEF_NAME_KEY, i), data.m_arrIntListNames[i]);
    fnInt(UNDEF_SECTIONS[KIND_INTARRAY], FnKey(UNDEF_SIZE_KEY, i), static_cast<int>(data.m_arrIntLists[i].size()));
    for (size_t j = 0; j < data.m_arrIntLists[i].size(); ++j)
      fnInt(UNDEF_SECTIONS[KIND_INTARRAY], FnElementKey(KIND_INTARRAY, data.m_arrIntListNames[i], j),
            data.m_arrIntLists[i][j]);
  }
  fnCount(KIND_STRINGARRAY, data.m_arrStringLists.size());
  for (size_t i = 0; i < data.m_arrStringLists.size(); ++i) {
    fnText(UNDEF_SECTIONS[KIND_STRINGARRAY], FnKey(UNDEF_NAME_KEY, i), data.m_arrStringListNames[i]);
    fnInt(UNDEF_SECTIONS[KIND_STRINGARRAY], FnKey(UNDEF_SIZE_KEY, i),
          static_cast<int>(data.m_arrStringLists[i].size()));
    for (size_t j = 0; j < data.m_arrStringLists[i].size(); ++j)
      fnText(UNDEF_SECTIONS[KIND_STRINGARRAY], FnElementKey(KIND_STRINGARRAY, data.m_arrStringListNames[i], j),
             data.m_arrStringLists[i][j]);
  }
  return arr;
}

// Appends the decimal text of n to str without going through a stream.
inline void FnAppendInt(std::string& str, int n) {
  char sz[16];
  char* p = sz + sizeof(sz);
  unsigned int u = n < 0 ? 0u - static_cast<unsigned int>(n) : static_cast<unsigned int>(n);
  do *--p = static_cast<char>('0' + u % 10);
  while ((u /= 10) != 0);
  if (n < 0) *--p = '-';
  str.append(p, sz + sizeof(sz) - p);
}

// The INI text that a save of the data set into a new file gives: the
// sections in the order they are first written ("m" first, as it gets the
// first count), each key at the end of its section, CRLF line ends.
inline std::string FnFormatIni(const CBenchData& data) {
  std::string strOut;
  strOut.reserve(data.m_nValues * 40 + 256);
  auto fnSection = [&strOut](const char* psz) {
    strOut += '[';
    strOut += psz;
    strOut += "]\r\n";
  };
  auto fnKeyInt = [&strOut](const char* pszKey, size_t n, int nValue) {
    strOut += pszKey;
    FnAppendInt(strOut, static_cast<int>(n));
    strOut += '=';
    FnAppendInt(strOut, nValue);
    strOut += "\r\n";
  };
  auto fnKeyText = [&strOut](const char* pszKey, size_t n, const std::string& str) {
    strOut += pszKey;
    FnAppendInt(strOut, static_cast<int>(n));
    strOut += '=';
    strOut += str;
    strOut += "\r\n";
  };
  auto fnElementKey = [&strOut](int nKind, const std::string& strName, size_t j) {
    strOut += UNDEF_ELEMENT_KEYS[nKind];
    strOut += strName;
    strOut += '_';
    FnAppendInt(strOut, static_cast<int>(j));
  };
  fnSection(UNDEF_COUNT_SECTION);
  const size_t anCounts[KIND_COUNT] = {data.m_arrInts.size(), data.m_arrStrings.size(), data.m_arrIntLists.size(),
                                       data.m_arrStringLists.size()};
  for (int nKind = 0; nKind < KIND_COUNT; ++nKind) {
    strOut += UNDEF_COUNT_KEYS[nKind];
    strOut += '=';
    FnAppendInt(strOut, static_cast<int>(anCounts[nKind]));
    strOut += "\r\n";
  }
  fnSection(UNDEF_SECTIONS[KIND_INT]);
  for (size_t i = 0; i < data.m_arrInts.size(); ++i) {
    fnKeyText(UNDEF_NAME_KEY, i, data.m_arrIntNames[i]);
    fnKeyInt(UNDEF_VALUE_KEY, i, data.m_arrInts[i]);
  }
  fnSection(UNDEF_SECTIONS[KIND_STRING]);
  for (size_t i = 0; i < data.m_arrStrings.size(); ++i) {
    fnKeyText(UNDEF_NAME_KEY, i, data.m_arrStringNames[i]);
    fnKeyText(UNDEF_VALUE_KEY, i, data.m_arrStrings[i]);
  }
  fnSection(UNDEF_SECTIONS[KIND_INTARRAY]);
  for (size_t i = 0; i < data.m_arrIntLists.size(); ++i) {
    const std::string& strName = data.m_arrIntListNames[i];
    fnKeyText(UNDEF_NAME_KEY, i, strName);
    fnKeyInt(UNDEF_SIZE_KEY, i, static_cast<int>(data.m_arrIntLists[i].size()));
    for (size_t j = 0; j < data.m_arrIntLists[i].size(); ++j) {
      fnElementKey(KIND_INTARRAY, strName, j);
      strOut += '=';
      FnAppendInt(strOut, data.m_arrIntLists[i][j]);
      strOut += "\r\n";
    }
  }
  fnSection(UNDEF_SECTIONS[KIND_STRINGARRAY]);
  for (size_t i = 0; i < data.m_arrStringLists.size(); ++i) {
    const std::string& strName = data.m_arrStringListNames[i];
    fnKeyText(UNDEF_NAME_KEY, i, strName);
    fnKeyInt(UNDEF_SIZE_KEY, i, static_cast<int>(data.m_arrStringLists[i].size()));
    for (size_t j = 0; j < data.m_arrStringLists[i].size(); ++j) {
      fnElementKey(KIND_STRINGARRAY, strName, j);
      strOut += '=';
      strOut += data.m_arrStringLists[i][j];
      strOut += "\r\n";
    }
  }
  return strOut;
}

// The entry name of a pair in a container: section then key.
inline std::string FnEntryName(const CKeyValue& kv) { return kv.m_strSection + kv.m_strKey; }

// The bytes of a pair's value in a container: 4 little-endian bytes for an
// int, the text's bytes for a string.
inline std::string FnEntryData(const CKeyValue& kv) {
  if (!kv.m_bInt) return kv.m_strText;
  uint32_t u = static_cast<uint32_t>(kv.m_nValue);
  char a[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
  return std::string(a, 4);
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_BENCHDATA_H_
