// journal/StdAfx.h — what every source of this folder includes first: the
// class-library and run-time subset the library is written against.
#ifndef ZOUNDATA_JOURNAL_STDAFX_H_
#define ZOUNDATA_JOURNAL_STDAFX_H_

#include "afx.h"

#endif  // ZOUNDATA_JOURNAL_STDAFX_H_
