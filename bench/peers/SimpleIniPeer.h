// bench/peers/SimpleIniPeer.h — SimpleIni (Debian libsimpleini-dev) on the
// store's data: a durable save and a load with a look-up of every key.
//
// The save sets every key of the layout in a fresh CSimpleIniA, saves it to a
// temporary file and then fsyncs and renames it, so that it is as crash-safe
// as the store's save. The load parses the file and looks up every key; it
// returns a digest of what it found (count and total length of the values),
// which the caller checks outside the timed region.
#ifndef ZOUNDATA_BENCH_PEERS_SIMPLEINIPEER_H_
#define ZOUNDATA_BENCH_PEERS_SIMPLEINIPEER_H_

// CSimpleIniA is the same class under every conversion choice; this one
// needs no conversion library. Debian's header compiles its member
// templates only on request: used header-only, as upstream ships it.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>
#include <string.h>

#include <string>
#include <vector>

#include "BenchData.h"
#include "peers/Durable.h"

namespace zobench {

// Count of values found and the sum of their lengths.
struct CDigest {
  size_t m_nFound = 0;  // values found
  size_t m_nBytes = 0;  // total length of their texts
  bool operator==(const CDigest& o) const { return m_nFound == o.m_nFound && m_nBytes == o.m_nBytes; }
};

// What a complete read of the layout must give.
inline CDigest FnExpectedDigest(const std::vector<CKeyValue>& arrLayout) {
  CDigest d;
  for (const CKeyValue& kv : arrLayout) {
    ++d.m_nFound;
    d.m_nBytes += kv.m_strText.size();
  }
  return d;
}

inline bool FnSimpleIniSave(const std::vector<CKeyValue>& arrLayout, const std::string& strPath) {
  CSimpleIniA ini(false, false, false);
  for (const CKeyValue& kv : arrLayout)
    if (ini.SetValue(kv.m_strSection.c_str(), kv.m_strKey.c_str(), kv.m_strText.c_str()) < 0) return false;
  std::string strTemp = strPath + ".si.tmp";
  if (ini.SaveFile(strTemp.c_str(), false) < 0) return false;
  return FnSyncAndRename(strTemp, strPath);
}

inline CDigest FnSimpleIniLoad(const std::vector<CKeyValue>& arrLayout, const std::string& strPath) {
  CDigest d;
  CSimpleIniA ini(false, false, false);
  if (ini.LoadFile(strPath.c_str()) < 0) return d;
  for (const CKeyValue& kv : arrLayout) {
    const char* psz = ini.GetValue(kv.m_strSection.c_str(), kv.m_strKey.c_str(), NULL);
    if (psz == NULL) continue;
    ++d.m_nFound;
    d.m_nBytes += strlen(psz);
  }
  return d;
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_PEERS_SIMPLEINIPEER_H_
