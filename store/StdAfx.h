// store/StdAfx.h — what every source of this folder includes first: the
// class-library and run-time subset the library is written against.
#ifndef ZOUNDATA_STORE_STDAFX_H_
#define ZOUNDATA_STORE_STDAFX_H_

#include "afx.h"

#endif  // ZOUNDATA_STORE_STDAFX_H_
