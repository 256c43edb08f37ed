// tests/support/FakeSSFile.h — a recording ISSFile for tests of the code
// that talks to a container.
//
// It holds its entries in memory, as a container would, logs every call with
// its arguments (the bytes handed to Write included), and can be told to
// fail each operation or to report canned results: a size other than the
// entry's, a Read that fails after filling part of the buffer. Release is
// logged and counted but deletes nothing, so the fake can live on the stack.
#ifndef ZOUNDATA_TESTS_SUPPORT_FAKESSFILE_H_
#define ZOUNDATA_TESTS_SUPPORT_FAKESSFILE_H_

#include <string.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zoSSFile.h"

namespace zotest {

// One logged call.
struct CSSCall {
  std::string
      m_strOp;  // "Release", "Exists", "Create", "GetSize", "Read", "Write", "Commit", "GetFileSize" or "DropUnwritten"
  std::string m_strName;  // the entry name as passed (up to its zero)
  std::string m_strData;  // Write: the bytes handed over
  DWORD m_dwCount;        // Read and Write: the count
  DWORD m_dwOffset;       // Read: the offset
};

class CFakeSSFile : public ISSFile {
 public:
  CFakeSSFile() = default;
  ~CFakeSSFile() override = default;

  // --- the container's state and the canned behaviour ---
  std::map<std::string, std::string> m_mapEntries;  // entry name -> bytes
  bool m_bFailCreate = false;                       // Create reports 0 and makes nothing
  bool m_bFailGetSize = false;                      // GetSize reports 0
  bool m_bCannedSize = false;                       // GetSize reports m_dwCannedSize, whatever the entry holds
  DWORD m_dwCannedSize = 0;                         // the size reported when m_bCannedSize
  bool m_bFailRead = false;                         // Read reports 0 after copying m_strPartial
  std::string m_strPartial;                         // bytes a failing Read leaves in the buffer
  bool m_bFailWrite = false;                        // Write reports 0 and changes nothing
  int m_nCommitResult = 1;                          // what Commit reports
  size_t m_nFileSize = 0;                           // what GetFileSize reports
  std::vector<CSSCall> m_arrCalls;                  // every call, in order
  int m_nReleases = 0;                              // number of Release calls

  // The operations called, in order.
  std::vector<std::string> Ops() const {
    std::vector<std::string> arr;
    for (const CSSCall& call : m_arrCalls) arr.push_back(call.m_strOp);
    return arr;
  }
  // The calls in one line, e.g. "Exists(ab) Create(ab) Write(ab,3)", for
  // failure messages and exact comparisons.
  std::string Trace() const {
    std::ostringstream out;
    for (size_t i = 0; i < m_arrCalls.size(); i++) {
      const CSSCall& call = m_arrCalls[i];
      if (i > 0) out << ' ';
      out << call.m_strOp << '(' << call.m_strName;
      if (call.m_strOp == "Write") out << ',' << call.m_dwCount;
      if (call.m_strOp == "Read") out << ',' << call.m_dwCount << ',' << call.m_dwOffset;
      out << ')';
    }
    return out.str();
  }
  void ClearCalls() { m_arrCalls.clear(); }

  int Release() override {
    Log("Release", nullptr);
    m_nReleases++;
    return 1;
  }
  int Exists(LPCSTR pszName) override {
    Log("Exists", pszName);
    return m_mapEntries.count(Name(pszName)) ? 1 : 0;
  }
  int Create(LPCSTR pszName) override {
    Log("Create", pszName);
    if (m_bFailCreate || m_mapEntries.count(Name(pszName))) return 0;
    m_mapEntries[Name(pszName)] = std::string();
    m_setWritten.insert(Name(pszName));
    return 1;
  }
  int GetSize(LPCSTR pszName, DWORD* pdwSize) override {
    Log("GetSize", pszName);
    if (m_bFailGetSize) return 0;
    auto it = m_mapEntries.find(Name(pszName));
    if (!m_bCannedSize && it == m_mapEntries.end()) return 0;
    *pdwSize = m_bCannedSize ? m_dwCannedSize : static_cast<DWORD>(it->second.size());
    return 1;
  }
  int Read(LPCSTR pszName, void* pBuffer, DWORD dwCount, DWORD dwOffset) override {
    CSSCall& call = Log("Read", pszName);
    call.m_dwCount = dwCount;
    call.m_dwOffset = dwOffset;
    if (m_bFailRead) {
      memcpy(pBuffer, m_strPartial.data(), std::min<size_t>(m_strPartial.size(), dwCount));
      return 0;
    }
    auto it = m_mapEntries.find(Name(pszName));
    if (it == m_mapEntries.end() || static_cast<size_t>(dwOffset) + dwCount > it->second.size()) return 0;
    memcpy(pBuffer, it->second.data() + dwOffset, dwCount);
    return 1;
  }
  int Write(LPCSTR pszName, const void* pData, DWORD dwCount) override {
    CSSCall& call = Log("Write", pszName);
    call.m_dwCount = dwCount;
    call.m_strData.assign(static_cast<const char*>(pData), dwCount);
    auto it = m_mapEntries.find(Name(pszName));
    if (m_bFailWrite || it == m_mapEntries.end()) return 0;
    it->second = call.m_strData;
    m_setWritten.insert(it->first);
    return 1;
  }
  int Commit() override {
    Log("Commit", nullptr);
    return m_nCommitResult;
  }
  size_t GetFileSize() override {
    Log("GetFileSize", nullptr);
    return m_nFileSize;
  }
  // Removes the entries no Create or Write touched that pfnOwn claims.
  int DropUnwritten(BOOL (*pfnOwn)(const char* pchName, size_t nName, void* pContext), void* pContext) override {
    Log("DropUnwritten", nullptr);
    for (auto it = m_mapEntries.begin(); it != m_mapEntries.end();) {
      if (!m_setWritten.count(it->first) && pfnOwn(it->first.data(), it->first.size(), pContext))
        it = m_mapEntries.erase(it);
      else
        ++it;
    }
    return 1;
  }
  std::set<std::string> m_setWritten;  // names a Create or Write touched

 private:
  static std::string Name(LPCSTR pszName) { return pszName ? std::string(pszName) : std::string(); }
  CSSCall& Log(const char* pszOp, LPCSTR pszName) {
    m_arrCalls.push_back(CSSCall{pszOp, Name(pszName), std::string(), 0, 0});
    return m_arrCalls.back();
  }
};

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_FAKESSFILE_H_
