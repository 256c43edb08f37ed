// store/UndefPrivate.h — what a store keeps beside its entry lists: the
// memory its entries live in and the index of their names. Made on first
// need and deleted with the last entry (fnRelease). Internal to the library.
#ifndef ZOUNDATA_STORE_UNDEFPRIVATE_H_
#define ZOUNDATA_STORE_UNDEFPRIVATE_H_

#include "StdAfx.h"
#include "UndefIndex.h"
#include "UndefPool.h"

struct CUndefPrivate {
  ZO_DECLARE_ALLOC()
  CUndefPool m_pool;    // the entries' memory
  CUndefIndex m_index;  // the name index
};

#endif  // ZOUNDATA_STORE_UNDEFPRIVATE_H_
