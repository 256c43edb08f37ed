// bench/peers/InihPeer.h — inih (Debian libinih-dev) on the store's data:
// parse the file into a hash map, then look up every key of the layout.
//
// inih is a callback parser with no store of its own, so the peer keeps what
// it reports in an unordered_map keyed by section and key. The result is a
// digest of what was found, checked by the caller outside the timed region.
#ifndef ZOUNDATA_BENCH_PEERS_INIHPEER_H_
#define ZOUNDATA_BENCH_PEERS_INIHPEER_H_

#include <ini.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "BenchData.h"
#include "peers/SimpleIniPeer.h"

namespace zobench {

inline std::string FnInihKey(const char* pszSection, const char* pszKey) {
  std::string str(pszSection);
  str += '\n';
  str += pszKey;
  return str;
}

inline int FnInihHandler(void* pUser, const char* pszSection, const char* pszKey, const char* pszValue) {
  auto* pMap = static_cast<std::unordered_map<std::string, std::string>*>(pUser);
  (*pMap)[FnInihKey(pszSection, pszKey)] = pszValue;
  return 1;
}

inline CDigest FnInihLoad(const std::vector<CKeyValue>& arrLayout, const std::string& strPath) {
  CDigest d;
  std::unordered_map<std::string, std::string> map;
  if (ini_parse(strPath.c_str(), FnInihHandler, &map) != 0) return d;
  for (const CKeyValue& kv : arrLayout) {
    auto it = map.find(FnInihKey(kv.m_strSection.c_str(), kv.m_strKey.c_str()));
    if (it == map.end()) continue;
    ++d.m_nFound;
    d.m_nBytes += it->second.size();
  }
  return d;
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_PEERS_INIHPEER_H_
