// ssfile/SSTestSeam.h — the storage library's one setting, for tests.
//
// A write open waits a bounded time for another writer's lock before it
// gives SSFILE_E_BUSY: 5000 milliseconds unless changed here. Tests shorten
// the wait so that a busy open is seen quickly. Not installed; hosts and the
// library never call it.
#ifndef ZOUNDATA_SSFILE_SSTESTSEAM_H_
#define ZOUNDATA_SSFILE_SSTESTSEAM_H_

#include "WinTypes.h"
#include "zoSSFileExport.h"

extern "C" {
// Sets the lock wait of later write opens, in milliseconds (-1: as long as
// it takes); returns the previous wait. Thread-safe.
ZOSSFILE_API int ssFileSetLockWait(int nWaitMs);
}

#endif  // ZOUNDATA_SSFILE_SSTESTSEAM_H_
