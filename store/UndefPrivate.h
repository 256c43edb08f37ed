// store/UndefPrivate.h — what a store keeps beside its entry lists: the
// memory its entries live in, the index of their names, and what its last
// load or save left of the data file for the next save to reuse. Made on
// first need and deleted with the last entry (fnRelease). Internal to the
// library.
#ifndef ZOUNDATA_STORE_UNDEFPRIVATE_H_
#define ZOUNDATA_STORE_UNDEFPRIVATE_H_

#include "FileKeep.h"
#include "StdAfx.h"
#include "UndefIndex.h"
#include "UndefPool.h"

struct CUndefPrivate {
  ZO_DECLARE_ALLOC()
  CUndefPool m_pool;    // the entries' memory
  CUndefIndex m_index;  // the name index
  CFileKeep m_keep;     // the data file as the last load or save read or wrote it
};

#endif  // ZOUNDATA_STORE_UNDEFPRIVATE_H_
