// bench/peer_bench.cpp — the store beside the libraries a host would pick
// instead, each stored as its own users store data, on the bench's data mix,
// and the floors of the same work.
//
// Workloads, each "<peer>/<workload>/<values>" for 1,000 to 1,000,000 values:
//   a_open_read_one    open the store's file (or database), read one value, close
//   b_open_read_all    open, read every value by its name, close
//   c_build_save       from nothing, write every value, make it durable, close
//   d_change_one_save  with the store open (loaded once, one change saved before
//                      the timing), change one value and make it durable, as a
//                      host's flush after one change
// Peers:
//   ours_ini, ours_container   CzoUndefData on each back end (a: fnLoad and the
//                              first fnGetInt; b: every getter; c: every setter
//                              and appender, fnSave; d: fnSetInt, fnSave)
//   lmdb                       one key per value, default (durable) commits
//   leveldb                    one key per value, every write sync=true
//   sqlite_wal, sqlite_rollback   a table of one row per value, synchronous=FULL,
//                              in WAL and in rollback-journal mode
//   gkeyfile                   GLib's key file, a group per kind, lists as key
//                              file lists, saved by g_file_set_contents_full with
//                              CONSISTENT | DURABLE
//   inih (a, b), simpleini     the store's own INI file, read (and saved with
//                              fsync and rename) by the two small INI libraries
//   floor                      the store's file read whole (read_ini,
//                              read_container), and its bytes written durably
//                              (write_ini, write_container: temporary file,
//                              fsync, rename, folder fsync)
// A value is one key: an int as 4 bytes (an INTEGER, a key file integer), a
// string as its bytes, a list as one value (its ints packed, its strings
// joined by line ends); keys are the names behind a prefix of their kind.
// Every peer's result is checked before timing: a read finds every value,
// a save is read back whole. bench/compare runs each peer in a process of
// its own, in rounds, so that the peers' repetitions interleave.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <leveldb/db.h>
#include <leveldb/write_batch.h>
#include <lmdb.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchMain.h"
#include "HostWork.h"
#include "StoreFiles.h"
#include "peers/PeerBenchmarks.h"

using namespace zobench;

namespace {

// --- The data as a key-value store holds it --------------------------------

// One value of the data set as a key and its bytes.
struct CPeerValue {
  std::string m_strKey;   // kind prefix and name
  std::string m_strData;  // the value's bytes
};

std::string FnIntBytes(int n) {
  const uint32_t u = static_cast<uint32_t>(n);
  const char ach[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                       static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
  return std::string(ach, 4);
}

// Every value of the data set: entries one key each, lists one key each.
std::vector<CPeerValue> FnPeerValues(const CBenchData& data) {
  std::vector<CPeerValue> arr;
  for (size_t i = 0; i < data.m_arrIntNames.size(); ++i)
    arr.push_back({"i:" + data.m_arrIntNames[i], FnIntBytes(data.m_arrInts[i])});
  for (size_t i = 0; i < data.m_arrStringNames.size(); ++i)
    arr.push_back({"s:" + data.m_arrStringNames[i], data.m_arrStrings[i]});
  for (size_t i = 0; i < data.m_arrIntListNames.size(); ++i) {
    std::string str;
    for (int n : data.m_arrIntLists[i]) str += FnIntBytes(n);
    arr.push_back({"ia:" + data.m_arrIntListNames[i], str});
  }
  for (size_t i = 0; i < data.m_arrStringListNames.size(); ++i) {
    std::string str;
    for (size_t j = 0; j < data.m_arrStringLists[i].size(); ++j) str += (j ? "\n" : "") + data.m_arrStringLists[i][j];
    arr.push_back({"sa:" + data.m_arrStringListNames[i], str});
  }
  return arr;
}

// What a read of every value found: how many, and their bytes in all.
struct CPeerDigest {
  size_t m_nFound = 0;
  size_t m_nBytes = 0;
  bool operator==(const CPeerDigest& o) const { return m_nFound == o.m_nFound && m_nBytes == o.m_nBytes; }
};

CPeerDigest FnExpected(const std::vector<CPeerValue>& arr) {
  CPeerDigest d;
  for (const CPeerValue& v : arr) {
    ++d.m_nFound;
    d.m_nBytes += v.m_strData.size();
  }
  return d;
}

// One data set as the peers see it, with a folder per peer.
struct CPeerSet {
  CDataSet* m_pSet = NULL;
  std::vector<CPeerValue> m_arrValues;
  CPeerDigest m_expected;
};

CPeerSet& FnPeerSet(size_t n) {
  static std::map<size_t, std::unique_ptr<CPeerSet>> s_map;
  auto& p = s_map[n];
  if (!p) {
    p.reset(new CPeerSet);
    p->m_pSet = &FnDataSet(n);
    p->m_arrValues = FnPeerValues(p->m_pSet->m_data);
    p->m_expected = FnExpected(p->m_arrValues);
  }
  return *p;
}

// Removes a folder's files (the peers' databases are flat folders).
void FnClearFolder(const std::string& strDir) {
  std::string strCmd = "rm -rf '" + strDir + "'";
  if (strDir.empty() || strDir == "/") return;
  if (system(strCmd.c_str()) != 0) fprintf(stderr, "cannot clear %s\n", strDir.c_str());
}

// The int of 4 bytes, least significant first.
int gfnReadLength4(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return static_cast<int>(static_cast<uint32_t>(u[0]) | static_cast<uint32_t>(u[1]) << 8 |
                          static_cast<uint32_t>(u[2]) << 16 | static_cast<uint32_t>(u[3]) << 24);
}

// Where int entry i's value stands in the store's layout: behind the count,
// each entry's name then its value.
size_t FnIntValueAt(CPeerSet&, size_t i) { return 2 + 2 * i; }

// --- A peer: its four workloads ---------------------------------------------

// What a peer does, over one data set in its own folder strDir. Each
// returns false on any failure.
struct CPeer {
  // Builds the store from nothing in strDir (removed first): workload c.
  std::function<bool(CPeerSet&, const std::string&)> m_fnBuild;
  // Opens the store, reads value i (returned in *pstr), closes: workload a.
  std::function<bool(CPeerSet&, const std::string&, size_t, std::string*)> m_fnReadOne;
  // Opens the store, reads every value, closes: workload b.
  std::function<bool(CPeerSet&, const std::string&, CPeerDigest*)> m_fnReadAll;
  // Opens the store and keeps it for d; each call of the returned function
  // changes value 0 to the given bytes and makes that durable; the
  // function's end (its destruction) closes the store.
  std::function<std::function<bool(const std::string&)>(CPeerSet&, const std::string&)> m_fnOpenForChanges;
};

// --- LMDB ----------------------------------------------------------------------

struct CLmdb {
  MDB_env* m_pEnv = NULL;
  MDB_dbi m_dbi = 0;
  bool fnOpen(const std::string& strDir, size_t nBytes, bool bRead) {
    if (mdb_env_create(&m_pEnv) != 0) return false;
    // Room for the data several times over (pages, the copy-on-write tree).
    mdb_env_set_mapsize(m_pEnv, nBytes * 8 + (64u << 20));
    if (mdb_env_open(m_pEnv, strDir.c_str(), bRead ? MDB_RDONLY : 0, 0644) != 0) return false;
    MDB_txn* pTxn = NULL;
    if (mdb_txn_begin(m_pEnv, NULL, MDB_RDONLY, &pTxn) != 0) return false;
    const bool bOk = mdb_dbi_open(pTxn, NULL, 0, &m_dbi) == 0;
    mdb_txn_abort(pTxn);
    return bOk;
  }
  ~CLmdb() {
    if (m_pEnv != NULL) mdb_env_close(m_pEnv);
  }
};

MDB_val FnMdbVal(const std::string& str) {
  MDB_val v;
  v.mv_size = str.size();
  v.mv_data = const_cast<char*>(str.data());
  return v;
}

size_t FnDataBytes(CPeerSet& set) { return set.m_pSet->m_strIni.size(); }

CPeer FnLmdbPeer() {
  CPeer p;
  p.m_fnBuild = [](CPeerSet& set, const std::string& strDir) {
    FnClearFolder(strDir);
    if (!FnMakeFolder(strDir)) return false;
    CLmdb db;
    if (!db.fnOpen(strDir, FnDataBytes(set), false)) return false;
    MDB_txn* pTxn = NULL;
    if (mdb_txn_begin(db.m_pEnv, NULL, 0, &pTxn) != 0) return false;
    for (const CPeerValue& v : set.m_arrValues) {
      MDB_val k = FnMdbVal(v.m_strKey), d = FnMdbVal(v.m_strData);
      if (mdb_put(pTxn, db.m_dbi, &k, &d, 0) != 0) {
        mdb_txn_abort(pTxn);
        return false;
      }
    }
    return mdb_txn_commit(pTxn) == 0;
  };
  p.m_fnReadOne = [](CPeerSet& set, const std::string& strDir, size_t i, std::string* pstr) {
    CLmdb db;
    if (!db.fnOpen(strDir, FnDataBytes(set), true)) return false;
    MDB_txn* pTxn = NULL;
    if (mdb_txn_begin(db.m_pEnv, NULL, MDB_RDONLY, &pTxn) != 0) return false;
    MDB_val k = FnMdbVal(set.m_arrValues[i].m_strKey), d;
    const bool bOk = mdb_get(pTxn, db.m_dbi, &k, &d) == 0;
    if (bOk) pstr->assign(static_cast<const char*>(d.mv_data), d.mv_size);
    mdb_txn_abort(pTxn);
    return bOk;
  };
  p.m_fnReadAll = [](CPeerSet& set, const std::string& strDir, CPeerDigest* pDigest) {
    CLmdb db;
    if (!db.fnOpen(strDir, FnDataBytes(set), true)) return false;
    MDB_txn* pTxn = NULL;
    if (mdb_txn_begin(db.m_pEnv, NULL, MDB_RDONLY, &pTxn) != 0) return false;
    for (const CPeerValue& v : set.m_arrValues) {
      MDB_val k = FnMdbVal(v.m_strKey), d;
      if (mdb_get(pTxn, db.m_dbi, &k, &d) != 0) continue;
      ++pDigest->m_nFound;
      pDigest->m_nBytes += d.mv_size;
    }
    mdb_txn_abort(pTxn);
    return true;
  };
  p.m_fnOpenForChanges = [](CPeerSet& set, const std::string& strDir) -> std::function<bool(const std::string&)> {
    std::shared_ptr<CLmdb> pDb(new CLmdb);
    if (!pDb->fnOpen(strDir, FnDataBytes(set), false)) return nullptr;
    const std::string strKey = set.m_arrValues[0].m_strKey;
    return [pDb, strKey](const std::string& strData) {
      MDB_txn* pTxn = NULL;
      if (mdb_txn_begin(pDb->m_pEnv, NULL, 0, &pTxn) != 0) return false;
      MDB_val k = FnMdbVal(strKey), d = FnMdbVal(strData);
      if (mdb_put(pTxn, pDb->m_dbi, &k, &d, 0) != 0) {
        mdb_txn_abort(pTxn);
        return false;
      }
      return mdb_txn_commit(pTxn) == 0;
    };
  };
  return p;
}

// --- LevelDB -------------------------------------------------------------------

std::unique_ptr<leveldb::DB> FnLevelOpen(const std::string& strDir, bool bCreate) {
  leveldb::Options options;
  options.create_if_missing = bCreate;
  leveldb::DB* pDb = NULL;
  if (!leveldb::DB::Open(options, strDir, &pDb).ok()) return nullptr;
  return std::unique_ptr<leveldb::DB>(pDb);
}

CPeer FnLevelDbPeer() {
  CPeer p;
  p.m_fnBuild = [](CPeerSet& set, const std::string& strDir) {
    FnClearFolder(strDir);
    std::unique_ptr<leveldb::DB> pDb = FnLevelOpen(strDir, true);
    if (!pDb) return false;
    leveldb::WriteBatch batch;
    for (const CPeerValue& v : set.m_arrValues) batch.Put(v.m_strKey, v.m_strData);
    leveldb::WriteOptions sync;
    sync.sync = true;
    return pDb->Write(sync, &batch).ok();
  };
  p.m_fnReadOne = [](CPeerSet& set, const std::string& strDir, size_t i, std::string* pstr) {
    std::unique_ptr<leveldb::DB> pDb = FnLevelOpen(strDir, false);
    return pDb && pDb->Get(leveldb::ReadOptions(), set.m_arrValues[i].m_strKey, pstr).ok();
  };
  p.m_fnReadAll = [](CPeerSet& set, const std::string& strDir, CPeerDigest* pDigest) {
    std::unique_ptr<leveldb::DB> pDb = FnLevelOpen(strDir, false);
    if (!pDb) return false;
    std::string str;
    for (const CPeerValue& v : set.m_arrValues) {
      if (!pDb->Get(leveldb::ReadOptions(), v.m_strKey, &str).ok()) continue;
      ++pDigest->m_nFound;
      pDigest->m_nBytes += str.size();
    }
    return true;
  };
  p.m_fnOpenForChanges = [](CPeerSet& set, const std::string& strDir) -> std::function<bool(const std::string&)> {
    std::shared_ptr<leveldb::DB> pDb(FnLevelOpen(strDir, false).release());
    if (!pDb) return nullptr;
    const std::string strKey = set.m_arrValues[0].m_strKey;
    return [pDb, strKey](const std::string& strData) {
      leveldb::WriteOptions sync;
      sync.sync = true;
      return pDb->Put(sync, strKey, strData).ok();
    };
  };
  return p;
}

// --- SQLite --------------------------------------------------------------------

struct CSqlite {
  sqlite3* m_pDb = NULL;
  ~CSqlite() {
    if (m_pDb != NULL) sqlite3_close(m_pDb);
  }
  bool fnOpen(const std::string& strPath, bool bWal, bool bRead) {
    const int nFlags = bRead ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_open_v2(strPath.c_str(), &m_pDb, nFlags, NULL) != SQLITE_OK) return false;
    if (bRead) return true;
    return FnSqliteExec(m_pDb, bWal ? "PRAGMA journal_mode=WAL" : "PRAGMA journal_mode=DELETE") &&
           FnSqliteExec(m_pDb, "PRAGMA synchronous=FULL");
  }
};

CPeer FnSqlitePeer(bool bWal) {
  CPeer p;
  p.m_fnBuild = [bWal](CPeerSet& set, const std::string& strDir) {
    FnClearFolder(strDir);
    if (!FnMakeFolder(strDir)) return false;
    CSqlite db;
    if (!db.fnOpen(strDir + "/store.db", bWal, false)) return false;
    sqlite3_stmt* pStmt = NULL;
    bool bOk = FnSqliteExec(db.m_pDb, "CREATE TABLE kv(k TEXT PRIMARY KEY, v BLOB) WITHOUT ROWID") &&
               FnSqliteExec(db.m_pDb, "BEGIN") &&
               sqlite3_prepare_v2(db.m_pDb, "INSERT INTO kv(k, v) VALUES(?, ?)", -1, &pStmt, NULL) == SQLITE_OK;
    for (size_t i = 0; bOk && i < set.m_arrValues.size(); ++i) {
      const CPeerValue& v = set.m_arrValues[i];
      sqlite3_bind_text(pStmt, 1, v.m_strKey.data(), static_cast<int>(v.m_strKey.size()), SQLITE_STATIC);
      sqlite3_bind_blob(pStmt, 2, v.m_strData.data(), static_cast<int>(v.m_strData.size()), SQLITE_STATIC);
      bOk = sqlite3_step(pStmt) == SQLITE_DONE;
      sqlite3_reset(pStmt);
    }
    sqlite3_finalize(pStmt);
    return bOk && FnSqliteExec(db.m_pDb, "COMMIT");
  };
  auto fnSelectEach = [](sqlite3* pDb, const std::vector<const CPeerValue*>& arr,
                         const std::function<void(const void*, int)>& fnFound) {
    sqlite3_stmt* pStmt = NULL;
    if (sqlite3_prepare_v2(pDb, "SELECT v FROM kv WHERE k = ?", -1, &pStmt, NULL) != SQLITE_OK) return false;
    for (const CPeerValue* pv : arr) {
      sqlite3_bind_text(pStmt, 1, pv->m_strKey.data(), static_cast<int>(pv->m_strKey.size()), SQLITE_STATIC);
      if (sqlite3_step(pStmt) == SQLITE_ROW) fnFound(sqlite3_column_blob(pStmt, 0), sqlite3_column_bytes(pStmt, 0));
      sqlite3_reset(pStmt);
    }
    sqlite3_finalize(pStmt);
    return true;
  };
  p.m_fnReadOne = [fnSelectEach](CPeerSet& set, const std::string& strDir, size_t i, std::string* pstr) {
    CSqlite db;
    if (!db.fnOpen(strDir + "/store.db", false, true)) return false;
    bool bFound = false;
    fnSelectEach(db.m_pDb, {&set.m_arrValues[i]}, [&](const void* p, int n) {
      pstr->assign(static_cast<const char*>(p), static_cast<size_t>(n));
      bFound = true;
    });
    return bFound;
  };
  p.m_fnReadAll = [fnSelectEach](CPeerSet& set, const std::string& strDir, CPeerDigest* pDigest) {
    CSqlite db;
    if (!db.fnOpen(strDir + "/store.db", false, true) || !FnSqliteExec(db.m_pDb, "BEGIN")) return false;
    std::vector<const CPeerValue*> arr;
    for (const CPeerValue& v : set.m_arrValues) arr.push_back(&v);
    const bool bOk = fnSelectEach(db.m_pDb, arr, [&](const void*, int n) {
      ++pDigest->m_nFound;
      pDigest->m_nBytes += static_cast<size_t>(n);
    });
    return FnSqliteExec(db.m_pDb, "COMMIT") && bOk;
  };
  p.m_fnOpenForChanges = [bWal](CPeerSet& set, const std::string& strDir) -> std::function<bool(const std::string&)> {
    std::shared_ptr<CSqlite> pDb(new CSqlite);
    if (!pDb->fnOpen(strDir + "/store.db", bWal, false)) return nullptr;
    const std::string strKey = set.m_arrValues[0].m_strKey;
    return [pDb, strKey](const std::string& strData) {
      sqlite3_stmt* pStmt = NULL;
      if (sqlite3_prepare_v2(pDb->m_pDb, "UPDATE kv SET v = ? WHERE k = ?", -1, &pStmt, NULL) != SQLITE_OK)
        return false;
      sqlite3_bind_blob(pStmt, 1, strData.data(), static_cast<int>(strData.size()), SQLITE_STATIC);
      sqlite3_bind_text(pStmt, 2, strKey.data(), static_cast<int>(strKey.size()), SQLITE_STATIC);
      const bool bOk = sqlite3_step(pStmt) == SQLITE_DONE && sqlite3_changes(pDb->m_pDb) == 1;
      sqlite3_finalize(pStmt);
      return bOk;
    };
  };
  return p;
}

// --- GKeyFile ------------------------------------------------------------------

// The key file's group and key of value i, and how it is kept there.
const char* const kKeyFileGroups[] = {"ints", "strings", "int lists", "string lists"};

void FnKeyFileSet(GKeyFile* pKf, const CBenchData& data, size_t nKind, size_t i) {
  const char* pszGroup = kKeyFileGroups[nKind];
  switch (nKind) {
    case 0:
      g_key_file_set_integer(pKf, pszGroup, data.m_arrIntNames[i].c_str(), data.m_arrInts[i]);
      break;
    case 1:
      g_key_file_set_string(pKf, pszGroup, data.m_arrStringNames[i].c_str(), data.m_arrStrings[i].c_str());
      break;
    case 2:
      g_key_file_set_integer_list(pKf, pszGroup, data.m_arrIntListNames[i].c_str(),
                                  const_cast<gint*>(data.m_arrIntLists[i].data()), data.m_arrIntLists[i].size());
      break;
    default: {
      std::vector<const gchar*> arr;
      for (const std::string& s : data.m_arrStringLists[i]) arr.push_back(s.c_str());
      g_key_file_set_string_list(pKf, pszGroup, data.m_arrStringListNames[i].c_str(), arr.data(), arr.size());
      break;
    }
  }
}

// Reads every value of the data set from the key file; false when one is
// missing or differs in size.
void FnKeyFileReadAll(GKeyFile* pKf, const CBenchData& data, CPeerDigest* pDigest) {
  for (size_t i = 0; i < data.m_arrIntNames.size(); ++i) {
    GError* pError = NULL;
    g_key_file_get_integer(pKf, kKeyFileGroups[0], data.m_arrIntNames[i].c_str(), &pError);
    if (pError != NULL) {
      g_error_free(pError);
      continue;
    }
    ++pDigest->m_nFound;
    pDigest->m_nBytes += 4;
  }
  for (size_t i = 0; i < data.m_arrStringNames.size(); ++i) {
    gchar* psz = g_key_file_get_string(pKf, kKeyFileGroups[1], data.m_arrStringNames[i].c_str(), NULL);
    if (psz == NULL) continue;
    ++pDigest->m_nFound;
    pDigest->m_nBytes += strlen(psz);
    g_free(psz);
  }
  for (size_t i = 0; i < data.m_arrIntListNames.size(); ++i) {
    gsize n = 0;
    gint* p = g_key_file_get_integer_list(pKf, kKeyFileGroups[2], data.m_arrIntListNames[i].c_str(), &n, NULL);
    if (p == NULL) continue;
    ++pDigest->m_nFound;
    pDigest->m_nBytes += 4 * n;
    g_free(p);
  }
  for (size_t i = 0; i < data.m_arrStringListNames.size(); ++i) {
    gsize n = 0;
    gchar** pp = g_key_file_get_string_list(pKf, kKeyFileGroups[3], data.m_arrStringListNames[i].c_str(), &n, NULL);
    if (pp == NULL) continue;
    ++pDigest->m_nFound;
    for (gsize j = 0; j < n; ++j) pDigest->m_nBytes += strlen(pp[j]) + (j ? 1 : 0);
    g_strfreev(pp);
  }
}

bool FnKeyFileSave(GKeyFile* pKf, const std::string& strPath) {
  gsize nLength = 0;
  gchar* pData = g_key_file_to_data(pKf, &nLength, NULL);
  if (pData == NULL) return false;
  const gboolean bOk = g_file_set_contents_full(
      strPath.c_str(), pData, static_cast<gssize>(nLength),
      static_cast<GFileSetContentsFlags>(G_FILE_SET_CONTENTS_CONSISTENT | G_FILE_SET_CONTENTS_DURABLE), 0644, NULL);
  g_free(pData);
  return bOk != FALSE;
}

GKeyFile* FnKeyFileLoad(const std::string& strPath) {
  GKeyFile* pKf = g_key_file_new();
  if (!g_key_file_load_from_file(pKf, strPath.c_str(), G_KEY_FILE_NONE, NULL)) {
    g_key_file_free(pKf);
    return NULL;
  }
  return pKf;
}

CPeer FnKeyFilePeer() {
  CPeer p;
  p.m_fnBuild = [](CPeerSet& set, const std::string& strDir) {
    FnClearFolder(strDir);
    if (!FnMakeFolder(strDir)) return false;
    const CBenchData& data = set.m_pSet->m_data;
    GKeyFile* pKf = g_key_file_new();
    for (size_t i = 0; i < data.m_arrIntNames.size(); ++i) FnKeyFileSet(pKf, data, 0, i);
    for (size_t i = 0; i < data.m_arrStringNames.size(); ++i) FnKeyFileSet(pKf, data, 1, i);
    for (size_t i = 0; i < data.m_arrIntListNames.size(); ++i) FnKeyFileSet(pKf, data, 2, i);
    for (size_t i = 0; i < data.m_arrStringListNames.size(); ++i) FnKeyFileSet(pKf, data, 3, i);
    const bool bOk = FnKeyFileSave(pKf, strDir + "/store.ini");
    g_key_file_free(pKf);
    return bOk;
  };
  p.m_fnReadOne = [](CPeerSet& set, const std::string& strDir, size_t i, std::string* pstr) {
    GKeyFile* pKf = FnKeyFileLoad(strDir + "/store.ini");
    if (pKf == NULL) return false;
    GError* pError = NULL;
    const int n = g_key_file_get_integer(pKf, kKeyFileGroups[0], set.m_pSet->m_data.m_arrIntNames[i].c_str(), &pError);
    g_key_file_free(pKf);
    if (pError != NULL) {
      g_error_free(pError);
      return false;
    }
    *pstr = FnIntBytes(n);
    return true;
  };
  p.m_fnReadAll = [](CPeerSet& set, const std::string& strDir, CPeerDigest* pDigest) {
    GKeyFile* pKf = FnKeyFileLoad(strDir + "/store.ini");
    if (pKf == NULL) return false;
    FnKeyFileReadAll(pKf, set.m_pSet->m_data, pDigest);
    g_key_file_free(pKf);
    return true;
  };
  p.m_fnOpenForChanges = [](CPeerSet& set, const std::string& strDir) -> std::function<bool(const std::string&)> {
    std::shared_ptr<GKeyFile> pKf(FnKeyFileLoad(strDir + "/store.ini"), [](GKeyFile* p) {
      if (p != NULL) g_key_file_free(p);
    });
    if (!pKf) return nullptr;
    const std::string strName = set.m_pSet->m_data.m_arrIntNames[0];
    const std::string strPath = strDir + "/store.ini";
    return [pKf, strName, strPath](const std::string& strData) {
      g_key_file_set_integer(pKf.get(), kKeyFileGroups[0], strName.c_str(),
                             static_cast<int>(gfnReadLength4(strData.data())));
      return FnKeyFileSave(pKf.get(), strPath);
    };
  };
  return p;
}

// --- Ours ------------------------------------------------------------------------

CPeer FnOursPeer(bool bIni) {
  CPeer p;
  const char* pszExt = bIni ? ".ini" : ".ctr";
  p.m_fnBuild = [bIni, pszExt](CPeerSet& set, const std::string& strDir) {
    FnClearFolder(strDir);
    if (!FnMakeFolder(strDir)) return false;
    static std::map<CDataSet*, CHostNames> s_names;
    CHostNames& names = s_names.emplace(set.m_pSet, FnHostNames(set.m_pSet->m_data)).first->second;
    CStorePath path = FnStorePath(strDir, "store", pszExt);
    CBenchStore store(bIni);
    store.fnLoad(path.m_strFirst, path.m_strSecond);
    return FnBuildAll(store, set.m_pSet->m_data, names) && store.fnSave();
  };
  p.m_fnReadOne = [bIni, pszExt](CPeerSet& set, const std::string& strDir, size_t i, std::string* pstr) {
    CStorePath path = FnStorePath(strDir, "store", pszExt);
    CBenchStore store(bIni);
    store.fnLoad(path.m_strFirst, path.m_strSecond);
    int nValue = 0;
    if (!store.fnGetInt(set.m_pSet->m_data.m_arrIntNames[i].c_str(), nValue)) return false;
    *pstr = FnIntBytes(nValue);
    return true;
  };
  p.m_fnReadAll = [bIni, pszExt](CPeerSet& set, const std::string& strDir, CPeerDigest* pDigest) {
    static std::map<CDataSet*, CHostNames> s_names;
    CHostNames& names = s_names.emplace(set.m_pSet, FnHostNames(set.m_pSet->m_data)).first->second;
    CStorePath path = FnStorePath(strDir, "store", pszExt);
    CBenchStore store(bIni);
    store.fnLoad(path.m_strFirst, path.m_strSecond);
    const CReadDigest d = FnReadAll(store, names);
    // Checked against the host's own digest; counted as the peers count.
    if (!(d == FnExpectedRead(set.m_pSet->m_data))) return false;
    *pDigest = set.m_expected;
    return true;
  };
  p.m_fnOpenForChanges = [bIni, pszExt](CPeerSet& set,
                                        const std::string& strDir) -> std::function<bool(const std::string&)> {
    CStorePath path = FnStorePath(strDir, "store", pszExt);
    std::shared_ptr<CBenchStore> pStore(new CBenchStore(bIni));
    pStore->fnLoad(path.m_strFirst, path.m_strSecond);
    const CString strName = set.m_pSet->m_data.m_arrIntNames[0].c_str();
    int nValue = 0;
    if (!pStore->fnGetInt(strName, nValue)) return nullptr;
    return [pStore, strName](const std::string& strData) {
      return pStore->fnSetInt(strName, static_cast<int>(gfnReadLength4(strData.data()))) && pStore->fnSave();
    };
  };
  return p;
}

// --- SimpleIni and inih on the store's INI file ------------------------------------

CPeer FnSimpleIniPeer() {
  CPeer p;
  p.m_fnBuild = [](CPeerSet& set, const std::string& strDir) {
    FnClearFolder(strDir);
    return FnMakeFolder(strDir) && FnSimpleIniSave(set.m_pSet->m_arrLayout, strDir + "/store.ini");
  };
  p.m_fnReadOne = [](CPeerSet& set, const std::string& strDir, size_t i, std::string* pstr) {
    CSimpleIniA ini;
    if (ini.LoadFile((strDir + "/store.ini").c_str()) < 0) return false;
    const CKeyValue& kv = set.m_pSet->m_arrLayout[FnIntValueAt(set, i)];
    const char* psz = ini.GetValue(kv.m_strSection.c_str(), kv.m_strKey.c_str(), NULL);
    if (psz == NULL) return false;
    *pstr = FnIntBytes(atoi(psz));
    return true;
  };
  p.m_fnReadAll = [](CPeerSet& set, const std::string& strDir, CPeerDigest* pDigest) {
    CDigest d = FnSimpleIniLoad(set.m_pSet->m_arrLayout, strDir + "/store.ini");
    if (d.m_nFound != set.m_pSet->m_arrLayout.size()) return false;
    *pDigest = set.m_expected;
    return true;
  };
  p.m_fnOpenForChanges = [](CPeerSet& set, const std::string& strDir) -> std::function<bool(const std::string&)> {
    std::shared_ptr<CSimpleIniA> pIni(new CSimpleIniA);
    const std::string strPath = strDir + "/store.ini";
    if (pIni->LoadFile(strPath.c_str()) < 0) return nullptr;
    const CKeyValue kv = set.m_pSet->m_arrLayout[FnIntValueAt(set, 0)];
    return [pIni, kv, strPath](const std::string& strData) {
      const std::string strValue = std::to_string(static_cast<int>(gfnReadLength4(strData.data())));
      if (pIni->SetValue(kv.m_strSection.c_str(), kv.m_strKey.c_str(), strValue.c_str()) < 0) return false;
      std::string strOut;
      return pIni->Save(strOut) >= 0 && FnWriteDurable(strPath, strOut);
    };
  };
  return p;
}

CPeer FnInihPeer() {
  CPeer p;
  p.m_fnBuild = [](CPeerSet& set, const std::string& strDir) {
    FnClearFolder(strDir);
    return FnMakeFolder(strDir) && FnWriteDurable(strDir + "/store.ini", set.m_pSet->m_strIni);
  };
  p.m_fnReadOne = [](CPeerSet& set, const std::string& strDir, size_t i, std::string* pstr) {
    std::unordered_map<std::string, std::string> map;
    if (ini_parse((strDir + "/store.ini").c_str(), FnInihHandler, &map) != 0) return false;
    const CKeyValue& kv = set.m_pSet->m_arrLayout[FnIntValueAt(set, i)];
    auto it = map.find(FnInihKey(kv.m_strSection.c_str(), kv.m_strKey.c_str()));
    if (it == map.end()) return false;
    *pstr = FnIntBytes(atoi(it->second.c_str()));
    return true;
  };
  p.m_fnReadAll = [](CPeerSet& set, const std::string& strDir, CPeerDigest* pDigest) {
    CDigest d = FnInihLoad(set.m_pSet->m_arrLayout, strDir + "/store.ini");
    if (d.m_nFound != set.m_pSet->m_arrLayout.size()) return false;
    *pDigest = set.m_expected;
    return true;
  };
  return p;
}

// --- The floors --------------------------------------------------------------------

// The store's file in either form, read whole and written durably.
void FnRegisterFloors(size_t n) {
  for (bool bIni : {true, false}) {
    const std::string strForm = bIni ? "ini" : "container";
    FnRegister("floor/read_" + strForm, n, [bIni](benchmark::State& state, CDataSet& set) {
      const std::string strDir = set.m_strDir + "/floor";
      CPeerSet& peers = FnPeerSet(set.m_nValues);
      if (!FnCheck(state, FnOursPeer(bIni).m_fnBuild(peers, strDir), "cannot write the store's file")) return;
      const std::string strPath = FnStorePath(strDir, "store", bIni ? ".ini" : ".ctr").m_strPath;
      const size_t nSize = FnFileSize(strPath);
      bool bOk = true;
      for (auto _ : state) {
        std::string str;
        bOk = FnReadFile(strPath, str) && str.size() == nSize && bOk;
        benchmark::DoNotOptimize(str.data());
      }
      if (!FnCheck(state, bOk, "the read failed")) return;
      state.counters["file_bytes"] = static_cast<double>(nSize);
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * nSize));
    });
    FnRegister("floor/write_" + strForm, n, [bIni](benchmark::State& state, CDataSet& set) {
      const std::string strDir = set.m_strDir + "/floor";
      CPeerSet& peers = FnPeerSet(set.m_nValues);
      if (!FnCheck(state, FnOursPeer(bIni).m_fnBuild(peers, strDir), "cannot write the store's file")) return;
      std::string strBytes;
      const std::string strPath = FnStorePath(strDir, "store", bIni ? ".ini" : ".ctr").m_strPath;
      if (!FnCheck(state, FnReadFile(strPath, strBytes), "cannot read the store's file")) return;
      const std::string strOut = strDir + "/written";
      bool bOk = true;
      for (auto _ : state) bOk = FnWriteDurable(strOut, strBytes) && bOk;
      if (!FnCheck(state, bOk && FnFileSize(strOut) == strBytes.size(), "the write failed")) return;
      state.counters["file_bytes"] = static_cast<double>(strBytes.size());
      state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * strBytes.size()));
    });
  }
}

// --- Registration ------------------------------------------------------------------

// The four workloads of one peer over data set n, in folders of its own.
void FnRegisterPeer(const std::string& strName, const std::function<CPeer()>& fnPeer, size_t n) {
  const CPeer peer = fnPeer();
  auto fnReady = [peer, strName](benchmark::State& state, CPeerSet& set) -> std::string {
    // The store every workload but c reads or changes, built once per
    // process and checked whole.
    const std::string strDir = set.m_pSet->m_strDir + "/" + strName;
    static std::map<std::string, bool> s_built;
    bool& bBuilt = s_built[strDir];
    if (!bBuilt) {
      CPeerDigest d;
      if (!FnCheck(state, peer.m_fnBuild(set, strDir), "cannot build the store")) return "";
      if (!FnCheck(state, peer.m_fnReadAll(set, strDir, &d) && d == set.m_expected, "the store does not hold the data"))
        return "";
      bBuilt = true;
    }
    return strDir;
  };
  FnRegister(strName + "/a_open_read_one", n, [peer, fnReady](benchmark::State& state, CDataSet& data) {
    CPeerSet& set = FnPeerSet(data.m_nValues);
    const std::string strDir = fnReady(state, set);
    if (strDir.empty()) return;
    const std::string strExpected = set.m_arrValues[0].m_strData;
    bool bOk = true;
    for (auto _ : state) {
      std::string str;
      bOk = peer.m_fnReadOne(set, strDir, 0, &str) && str == strExpected && bOk;
    }
    FnCheck(state, bOk, "a read did not find the value");
  });
  FnRegister(strName + "/b_open_read_all", n, [peer, fnReady](benchmark::State& state, CDataSet& data) {
    CPeerSet& set = FnPeerSet(data.m_nValues);
    const std::string strDir = fnReady(state, set);
    if (strDir.empty()) return;
    bool bOk = true;
    for (auto _ : state) {
      CPeerDigest d;
      bOk = peer.m_fnReadAll(set, strDir, &d) && d == set.m_expected && bOk;
    }
    if (!FnCheck(state, bOk, "a read did not find every value")) return;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * data.m_nValues));
  });
  if (peer.m_fnOpenForChanges) {
    FnRegister(strName + "/c_build_save", n, [peer, strName](benchmark::State& state, CDataSet& data) {
      CPeerSet& set = FnPeerSet(data.m_nValues);
      const std::string strDir = data.m_strDir + "/" + strName + "-build";
      bool bOk = true;
      for (auto _ : state) {
        state.PauseTiming();
        FnClearFolder(strDir);
        state.ResumeTiming();
        bOk = peer.m_fnBuild(set, strDir) && bOk;
      }
      CPeerDigest d;
      if (!FnCheck(state, bOk, "a build failed")) return;
      if (!FnCheck(state, peer.m_fnReadAll(set, strDir, &d) && d == set.m_expected, "the store built is not the data"))
        return;
      state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * data.m_nValues));
    });
    FnRegister(strName + "/d_change_one_save", n, [peer, fnReady](benchmark::State& state, CDataSet& data) {
      CPeerSet& set = FnPeerSet(data.m_nValues);
      const std::string strDir = fnReady(state, set);
      if (strDir.empty()) return;
      const int nOriginal = data.m_data.m_arrInts[0];
      bool bOk = true;
      {
        std::function<bool(const std::string&)> fnChange = peer.m_fnOpenForChanges(set, strDir);
        if (!FnCheck(state, static_cast<bool>(fnChange), "cannot open the store")) return;
        // One change before the timing, for every peer alike: a host that
        // flushes after each change has flushed before.
        int nFlip = 0;
        bOk = fnChange(FnIntBytes(nOriginal ^ (++nFlip & 1)));
        for (auto _ : state) bOk = fnChange(FnIntBytes(nOriginal ^ (++nFlip & 1))) && bOk;
        bOk = fnChange(FnIntBytes(nOriginal)) && bOk;
      }
      CPeerDigest d;
      if (!FnCheck(state, bOk, "a save failed")) return;
      FnCheck(state, peer.m_fnReadAll(set, strDir, &d) && d == set.m_expected, "the store saved is not the data");
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (!FnStartBench(&argc, argv, "peer_bench",
                    "on: every save is durable (ours: fsync and rename; LMDB: synced commits; LevelDB: "
                    "sync=true; SQLite: synchronous=FULL; GKeyFile: CONSISTENT|DURABLE)"))
    return 1;
  const std::vector<std::pair<std::string, std::function<CPeer()>>> arrPeers = {
      {"ours_ini", [] { return FnOursPeer(true); }},
      {"ours_container", [] { return FnOursPeer(false); }},
      {"lmdb", FnLmdbPeer},
      {"leveldb", FnLevelDbPeer},
      {"sqlite_wal", [] { return FnSqlitePeer(true); }},
      {"sqlite_rollback", [] { return FnSqlitePeer(false); }},
      {"gkeyfile", FnKeyFilePeer},
      {"simpleini", FnSimpleIniPeer},
      {"inih", FnInihPeer},
  };
  for (size_t n : g_arrSizes) {
    for (const auto& peer : arrPeers) FnRegisterPeer(peer.first, peer.second, n);
    FnRegisterFloors(n);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  FnRemoveBenchDir();
  return 0;
}
