// bench/peers/SqlitePeer.h — SQLite (Debian libsqlite3-dev) on the store's
// data: one table of entries named as in the container (section then key),
// ints as INTEGER and strings as TEXT.
//
// The save writes every entry in one transaction with synchronous=FULL
// (durable on commit, as the store's save is), replacing the rows a previous
// save left. The load opens the database and looks every entry up by its
// name in one read transaction. Both open and close the database each time,
// as a store's load or save opens and releases its file.
#ifndef ZOUNDATA_BENCH_PEERS_SQLITEPEER_H_
#define ZOUNDATA_BENCH_PEERS_SQLITEPEER_H_

#include <sqlite3.h>

#include <string>
#include <vector>

#include "BenchData.h"
#include "peers/SimpleIniPeer.h"

namespace zobench {

inline bool FnSqliteExec(sqlite3* pDb, const char* pszSql) {
  return sqlite3_exec(pDb, pszSql, NULL, NULL, NULL) == SQLITE_OK;
}

inline bool FnSqliteSave(const std::vector<CKeyValue>& arrLayout, const std::string& strPath) {
  sqlite3* pDb = NULL;
  if (sqlite3_open(strPath.c_str(), &pDb) != SQLITE_OK) {
    sqlite3_close(pDb);
    return false;
  }
  bool bOk = FnSqliteExec(pDb, "PRAGMA synchronous=FULL") &&
             FnSqliteExec(pDb, "CREATE TABLE IF NOT EXISTS kv(k TEXT PRIMARY KEY, v) WITHOUT ROWID") &&
             FnSqliteExec(pDb, "BEGIN");
  sqlite3_stmt* pStmt = NULL;
  bOk = bOk && sqlite3_prepare_v2(pDb, "INSERT OR REPLACE INTO kv(k, v) VALUES(?, ?)", -1, &pStmt, NULL) == SQLITE_OK;
  std::string strName;
  for (size_t i = 0; bOk && i < arrLayout.size(); ++i) {
    const CKeyValue& kv = arrLayout[i];
    strName = kv.m_strSection;
    strName += kv.m_strKey;
    sqlite3_bind_text(pStmt, 1, strName.data(), static_cast<int>(strName.size()), SQLITE_STATIC);
    if (kv.m_bInt)
      sqlite3_bind_int(pStmt, 2, kv.m_nValue);
    else
      sqlite3_bind_text(pStmt, 2, kv.m_strText.data(), static_cast<int>(kv.m_strText.size()), SQLITE_STATIC);
    bOk = sqlite3_step(pStmt) == SQLITE_DONE;
    sqlite3_reset(pStmt);
  }
  sqlite3_finalize(pStmt);
  bOk = bOk && FnSqliteExec(pDb, "COMMIT");
  sqlite3_close(pDb);
  return bOk;
}

inline CDigest FnSqliteLoad(const std::vector<CKeyValue>& arrLayout, const std::string& strPath) {
  CDigest d;
  sqlite3* pDb = NULL;
  if (sqlite3_open_v2(strPath.c_str(), &pDb, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK) {
    sqlite3_close(pDb);
    return d;
  }
  sqlite3_stmt* pStmt = NULL;
  if (FnSqliteExec(pDb, "BEGIN") &&
      sqlite3_prepare_v2(pDb, "SELECT v FROM kv WHERE k = ?", -1, &pStmt, NULL) == SQLITE_OK) {
    std::string strName;
    for (const CKeyValue& kv : arrLayout) {
      strName = kv.m_strSection;
      strName += kv.m_strKey;
      sqlite3_bind_text(pStmt, 1, strName.data(), static_cast<int>(strName.size()), SQLITE_STATIC);
      if (sqlite3_step(pStmt) == SQLITE_ROW) {
        ++d.m_nFound;
        // An int counts with the length of its text when it is the one
        // written, so that the digest matches the INI peers'.
        if (kv.m_bInt)
          d.m_nBytes += sqlite3_column_int(pStmt, 0) == kv.m_nValue ? kv.m_strText.size() : 0;
        else
          d.m_nBytes += static_cast<size_t>(sqlite3_column_bytes(pStmt, 0));
      }
      sqlite3_reset(pStmt);
    }
    FnSqliteExec(pDb, "COMMIT");
  }
  sqlite3_finalize(pStmt);
  sqlite3_close(pDb);
  return d;
}

}  // namespace zobench

#endif  // ZOUNDATA_BENCH_PEERS_SQLITEPEER_H_
