// platform/afx/StringRoom.h — room that a holder of many strings lends them
// for their texts: the stand-in's form, where a CString takes lent room
// (CString::GetBufferAt) and never frees it.
//
// zoStringTakesRoom tells whether a text of nLength bytes is worth lending
// room to: not one that the string keeps inside itself. zoStringBufferIn
// gives str's buffer for a text of nLength bytes, to write and close with
// ReleaseBuffer(nLength): the nLength bytes and the NUL behind them at
// pRoom, which the caller then keeps for as long as the string lives, or,
// with pRoom NULL, a buffer of the string's own (GetBuffer). The plain form
// (platform/afx/plain/StringRoom.h), which the build for MFC takes, lends
// nothing. CMemoryException* may pass from GetBuffer.
#ifndef ZOUNDATA_PLATFORM_AFX_STRINGROOM_H_
#define ZOUNDATA_PLATFORM_AFX_STRINGROOM_H_

#include "AfxString.h"

inline BOOL zoStringTakesRoom(int nLength) { return !CString::IsShort(nLength); }

inline LPTSTR zoStringBufferIn(CString& str, LPTSTR pRoom, int nLength) {
  return pRoom != NULL ? str.GetBufferAt(pRoom, nLength) : str.GetBuffer(nLength);
}

#endif  // ZOUNDATA_PLATFORM_AFX_STRINGROOM_H_
