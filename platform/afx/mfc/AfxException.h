// platform/afx/mfc/AfxException.h — the class library's exceptions when it
// is MFC (ZO_CLASS_LIBRARY=MFC): MFC's own CException, CMemoryException and
// AfxThrowMemoryException, from its afx.h, and the platform allocator
// (Allocator.h), which throws MFC's memory exception when it fails.
//
// The twin of the stand-in's platform/afx/AfxException.h: the platform's
// files that catch the class library's exceptions or throw its memory
// exception include this header by that name, whichever class library the
// build takes. MFC's afx.h comes first in every file that includes it (MFC
// refuses a file that included windows.h before it).
#ifndef ZOUNDATA_PLATFORM_AFX_AFXEXCEPTION_H_
#define ZOUNDATA_PLATFORM_AFX_AFXEXCEPTION_H_

#include <afx.h>

#include "Allocator.h"

#endif  // ZOUNDATA_PLATFORM_AFX_AFXEXCEPTION_H_
