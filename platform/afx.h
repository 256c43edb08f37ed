// platform/afx.h — the class-library and run-time subset, in one include.
#ifndef ZOUNDATA_PLATFORM_AFX_H_
#define ZOUNDATA_PLATFORM_AFX_H_

#include "WinTypes.h"
#include "AfxException.h"
#include "AfxString.h"
#include "AfxColl.h"
#include "AfxTime.h"
#include "AfxFileFind.h"
#include "Mbcs.h"
#include "Direct.h"
#include "Profile.h"

#endif  // ZOUNDATA_PLATFORM_AFX_H_
