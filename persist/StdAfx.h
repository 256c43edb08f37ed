// persist/StdAfx.h — what every source of this folder includes first: the
// class-library and run-time subset the library is written against.
#ifndef ZOUNDATA_PERSIST_STDAFX_H_
#define ZOUNDATA_PERSIST_STDAFX_H_

#include "afx.h"

#endif  // ZOUNDATA_PERSIST_STDAFX_H_
