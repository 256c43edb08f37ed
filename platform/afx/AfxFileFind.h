// platform/afx/AfxFileFind.h — CFileFind: does this path exist?
//
// FindFile tests whether exactly that path exists (a folder counts; there
// are no wildcards here). The path is in the library's Windows form and is
// translated at this boundary ('\\' becomes '/').
#ifndef ZOUNDATA_PLATFORM_AFX_AFXFILEFIND_H_
#define ZOUNDATA_PLATFORM_AFX_AFXFILEFIND_H_

#include "AfxString.h"

class ZOPLATFORM_API CFileFind {
 public:
  CFileFind();
  virtual ~CFileFind();
  // TRUE when the path exists (a symbolic link counts when its target does).
  // NULL or an empty path finds nothing.
  virtual BOOL FindFile(LPCTSTR pstrName = NULL, DWORD dwUnused = 0);
  void Close();

 protected:
  CString m_strFound;  // the path last found, or empty
};

#endif  // ZOUNDATA_PLATFORM_AFX_AFXFILEFIND_H_
