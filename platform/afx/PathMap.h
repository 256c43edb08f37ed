// platform/afx/PathMap.h — the Windows-form path translation at the file-system
// boundary: every '\\' that starts a character (multibyte-aware under the
// active code page) becomes '/'. Nothing else is rewritten; "D:" is an
// ordinary path component here.
#ifndef ZOUNDATA_PLATFORM_AFX_PATHMAP_H_
#define ZOUNDATA_PLATFORM_AFX_PATHMAP_H_

#include "AfxString.h"

// The POSIX form of pszPath (NULL gives ""). Throws CMemoryException*.
ZOPLATFORM_API CString zoTranslatePath(LPCSTR pszPath);

#endif  // ZOUNDATA_PLATFORM_AFX_PATHMAP_H_
