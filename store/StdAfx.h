// store/StdAfx.h — what every source of this folder includes first: the
// class library (afx.h: the stand-in's, or MFC's own), then the platform's
// allocator and the run-time and profile functions the library is
// written against.
#ifndef ZOUNDATA_STORE_STDAFX_H_
#define ZOUNDATA_STORE_STDAFX_H_

#include "afx.h"

#include "Allocator.h"
#include "Direct.h"
#include "Mbcs.h"
#include "Profile.h"

#endif  // ZOUNDATA_STORE_STDAFX_H_
