// util/zoBuildFolders.cpp — gfnBuildFolders, the exported folder builder.
//
// The folder chain is made outermost first: each folder in front of a
// separator, then the whole path. A backslash separates, and so does a
// single '/', since a path here may hold either and the platform takes both
// for separators. Written as one pass over one buffer rather
// than as one call per folder, so neither the stack nor the copies grow with
// the depth of the path: each prefix is handed to _mkdir by putting a zero at
// its backslash for the length of the call.
#include "StdAfx.h"

#include "zoBuildFolders.h"

void gfnBuildFolders(CString strPath) {
  // Every "//" becomes one backslash, left to right, without overlap.
  strPath.Replace("//", "\\");

  int nLength = strPath.GetLength();
  if (nLength == 0) {
    _mkdir(strPath);  // the empty name: fails, ignored
    return;
  }
  LPTSTR pchPath = strPath.GetBuffer(nLength);
  // Character by character under the active code page, so that a
  // separator byte that is the trail byte of a double-byte character is no
  // separator. The empty text before a leading separator is not tried.
  for (int i = 0; i < nLength;) {
    int nCharLen = zoCharLen(pchPath + i, nLength - i);
    const char chSeparator = pchPath[i];
    if (nCharLen == 1 && (chSeparator == '\\' || chSeparator == '/') && i > 0) {
      pchPath[i] = '\0';
      _mkdir(pchPath);  // result ignored: it may exist, or be a drive name
      pchPath[i] = chSeparator;
    }
    i += nCharLen;
  }
  _mkdir(pchPath);
  strPath.ReleaseBuffer(nLength);
}
