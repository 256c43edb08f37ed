// platform/afx/plain/StringRoom.h — room that a holder of many strings lends them
// for their texts: the plain form, written against the class library's
// documented members alone (the build for MFC takes it; the tests run it on
// the stand-in too). A documented CString keeps its text in a buffer of its
// own, so no text takes lent room.
//
// zoStringTakesRoom is always FALSE; zoStringBufferIn gives str's own
// buffer for a text of nLength bytes (GetBuffer), to write and close with
// ReleaseBuffer(nLength). CMemoryException* may pass from GetBuffer.
#ifndef ZOUNDATA_PLATFORM_AFX_PLAIN_STRINGROOM_H_
#define ZOUNDATA_PLATFORM_AFX_PLAIN_STRINGROOM_H_

#include <afx.h>  // the class library: MFC's, or the stand-in's platform/afx.h

inline BOOL zoStringTakesRoom(int /*nLength*/) { return FALSE; }

inline LPTSTR zoStringBufferIn(CString& str, LPTSTR /*pRoom*/, int nLength) { return str.GetBuffer(nLength); }

#endif  // ZOUNDATA_PLATFORM_AFX_PLAIN_STRINGROOM_H_
