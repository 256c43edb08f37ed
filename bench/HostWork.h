// bench/HostWork.h — a host's whole work on a store: read every value by
// name after a load, or build the store from empty with the setters and
// appenders before a save.
//
// CHostNames holds every name of a data set as the CString a host passes, so
// that no timed region converts names. FnReadAll reads every value through
// the store's getters (a list: its size, then each element by index) and
// returns a digest of what it read; FnExpectedRead is the digest of a
// complete and exact read, and FnStoreHoldsAll checks every value one by one
// (outside any timed region). FnBuildAll sets and appends every value of the
// data set into an empty store.
#ifndef ZOUNDATA_BENCH_HOSTWORK_H_
#define ZOUNDATA_BENCH_HOSTWORK_H_

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "BenchData.h"
#include "zoUnData.h"

namespace zobench {

// Every name of a data set, and its string values, as CStrings.
struct CHostNames {
  std::vector<CString> m_arrInts;                      // int entries' names
  std::vector<CString> m_arrStrings;                   // string entries' names
  std::vector<CString> m_arrIntLists;                  // int lists' names
  std::vector<CString> m_arrStringLists;               // string lists' names
  std::vector<CString> m_arrStringValues;              // the string entries' values
  std::vector<std::vector<CString>> m_arrListStrings;  // the string lists' elements
};

inline CHostNames FnHostNames(const CBenchData& data) {
  CHostNames names;
  for (const std::string& s : data.m_arrIntNames) names.m_arrInts.emplace_back(s.c_str());
  for (const std::string& s : data.m_arrStringNames) names.m_arrStrings.emplace_back(s.c_str());
  for (const std::string& s : data.m_arrIntListNames) names.m_arrIntLists.emplace_back(s.c_str());
  for (const std::string& s : data.m_arrStringListNames) names.m_arrStringLists.emplace_back(s.c_str());
  for (const std::string& s : data.m_arrStrings) names.m_arrStringValues.emplace_back(s.c_str());
  for (const auto& arr : data.m_arrStringLists) {
    names.m_arrListStrings.emplace_back();
    for (const std::string& s : arr) names.m_arrListStrings.back().emplace_back(s.c_str());
  }
  return names;
}

// What a read of every value found: how many values, the sum of the ints
// and a sum over the strings' lengths and bytes at both ends.
struct CReadDigest {
  size_t m_nFound = 0;
  uint64_t m_nIntSum = 0;
  uint64_t m_nTextSum = 0;
  bool operator==(const CReadDigest& o) const {
    return m_nFound == o.m_nFound && m_nIntSum == o.m_nIntSum && m_nTextSum == o.m_nTextSum;
  }
};

inline void FnAddInt(CReadDigest& d, int n) {
  ++d.m_nFound;
  d.m_nIntSum += static_cast<uint32_t>(n);
}

inline void FnAddText(CReadDigest& d, const char* p, size_t n) {
  ++d.m_nFound;
  d.m_nTextSum +=
      n * 65537u + (n > 0 ? static_cast<unsigned char>(p[0]) * 257u + static_cast<unsigned char>(p[n - 1]) : 0u);
}

inline CReadDigest FnExpectedRead(const CBenchData& data) {
  CReadDigest d;
  for (int n : data.m_arrInts) FnAddInt(d, n);
  for (const std::string& s : data.m_arrStrings) FnAddText(d, s.data(), s.size());
  for (const auto& arr : data.m_arrIntLists) {
    FnAddInt(d, static_cast<int>(arr.size()));
    for (int n : arr) FnAddInt(d, n);
  }
  for (const auto& arr : data.m_arrStringLists) {
    FnAddInt(d, static_cast<int>(arr.size()));
    for (const std::string& s : arr) FnAddText(d, s.data(), s.size());
  }
  return d;
}

// Every value by name, as a host reads a whole store.
inline CReadDigest FnReadAll(CzoUndefData& store, const CHostNames& names) {
  CReadDigest d;
  int n = 0;
  CString str;
  for (const CString& strName : names.m_arrInts)
    if (store.fnGetInt(strName, n)) FnAddInt(d, n);
  for (const CString& strName : names.m_arrStrings)
    if (store.fnGetString(strName, str)) FnAddText(d, str, static_cast<size_t>(str.GetLength()));
  for (const CString& strName : names.m_arrIntLists) {
    int nSize = store.fnGetSizeOfIntArray(strName);
    FnAddInt(d, nSize);
    for (int j = 0; j < nSize; ++j)
      if (store.fnGetIntFromArray(strName, j, n)) FnAddInt(d, n);
  }
  for (const CString& strName : names.m_arrStringLists) {
    int nSize = store.fnGetSizeOfStringArray(strName);
    FnAddInt(d, nSize);
    for (int j = 0; j < nSize; ++j)
      if (store.fnGetStringFromArray(strName, j, str)) FnAddText(d, str, static_cast<size_t>(str.GetLength()));
  }
  return d;
}

inline bool FnSameText(const CString& str, const std::string& s) {
  return static_cast<size_t>(str.GetLength()) == s.size() && memcmp(static_cast<LPCSTR>(str), s.data(), s.size()) == 0;
}

// Every value of the data set, one by one, exactly.
inline bool FnStoreHoldsAll(CzoUndefData& store, const CBenchData& data, const CHostNames& names) {
  int n = 0;
  CString str;
  for (size_t i = 0; i < data.m_arrInts.size(); ++i)
    if (!store.fnGetInt(names.m_arrInts[i], n) || n != data.m_arrInts[i]) return false;
  for (size_t i = 0; i < data.m_arrStrings.size(); ++i)
    if (!store.fnGetString(names.m_arrStrings[i], str) || !FnSameText(str, data.m_arrStrings[i])) return false;
  for (size_t i = 0; i < data.m_arrIntLists.size(); ++i) {
    const std::vector<int>& arr = data.m_arrIntLists[i];
    if (store.fnGetSizeOfIntArray(names.m_arrIntLists[i]) != static_cast<int>(arr.size())) return false;
    for (size_t j = 0; j < arr.size(); ++j)
      if (!store.fnGetIntFromArray(names.m_arrIntLists[i], static_cast<int>(j), n) || n != arr[j]) return false;
  }
  for (size_t i = 0; i < data.m_arrStringLists.size(); ++i) {
    const std::vector<std::string>& arr = data.m_arrStringLists[i];
    if (store.fnGetSizeOfStringArray(names.m_arrStringLists[i]) != static_cast<int>(arr.size())) return false;
    for (size_t j = 0; j < arr.size(); ++j)
      if (!store.fnGetStringFromArray(names.m_arrStringLists[i], static_cast<int>(j), str) || !FnSameText(str, arr[j]))
        return false;
  }
  return true;
}

// Sets and appends every value into an empty store; false when a call failed.
inline bool FnBuildAll(CzoUndefData& store, const CBenchData& data, const CHostNames& names) {
  bool bOk = true;
  for (size_t i = 0; i < data.m_arrInts.size(); ++i) bOk = store.fnSetInt(names.m_arrInts[i], data.m_arrInts[i]) && bOk;
  for (size_t i = 0; i < data.m_arrStrings.size(); ++i)
    bOk = store.fnSetString(names.m_arrStrings[i], names.m_arrStringValues[i]) && bOk;
  for (size_t i = 0; i < data.m_arrIntLists.size(); ++i)
    for (int n : data.m_arrIntLists[i]) bOk = store.fnArrayAddInt(names.m_arrIntLists[i], n) && bOk;
  for (size_t i = 0; i < data.m_arrStringLists.size(); ++i)
    for (const CString& str : names.m_arrListStrings[i])
      bOk = store.fnArrayAddString(names.m_arrStringLists[i], str) && bOk;
  return bOk;
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_HOSTWORK_H_
