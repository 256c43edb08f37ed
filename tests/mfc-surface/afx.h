// tests/mfc-surface/afx.h — the part of MFC's afx.h the library may use,
// declared from MFC's public reference (the class and function pages of
// the Visual C++ reference for MFC), with MFC's signatures and nothing more:
// no definitions, no member the library does not call.
//
// The library's sources are compiled against this set instead of the
// stand-in (tests/mfc-surface/check.sh): a call of a member MFC does not
// document, or a call with another signature than MFC's, fails to compile.
// And a build with ZO_CLASS_LIBRARY=MFC takes this folder for MFC's headers
// (ZO_MFC_HEADERS), so that its CMake logic and every source's compilation
// run here; on Windows (MinGW) it brings <windows.h> first, as MFC's afx.h
// does, so that the library meets the Windows declarations MFC's headers
// would bring along.
//
// The signatures are those of the current reference (MFC of Visual Studio
// 2008 and later: indexes of the arrays are INT_PTR, CString is CStringT's
// MBCS form, CTime::GetLocalTm takes its buffer); where the MFC 6.0
// reference differs, the library's calls compile against both (an int
// where INT_PTR is taken or given, a buffer always passed). Classes are
// declared as classes (CString is a class here, a typedef of a template
// there), which changes no call. A member added here must be a documented
// one, with its reference page, and called by the library.
#ifndef ZOUNDATA_TESTS_MFC_SURFACE_AFX_H_
#define ZOUNDATA_TESTS_MFC_SURFACE_AFX_H_

// MFC refuses a file that includes <windows.h> before afx.h.
#ifdef _WINDOWS_
#error "WINDOWS.H already included: MFC's afx.h comes first"
#endif

#include <stddef.h>
#include <stdint.h>
#include <time.h>

#ifdef _WIN32
#include <windows.h>
#else
// The Windows types afx.h brings, on a machine without windows.h: sized as
// on Windows (BOOL and DWORD 32 bits, INT_PTR a pointer's width).
typedef int BOOL;
typedef unsigned int DWORD;
typedef unsigned int UINT;
typedef unsigned char BYTE;
typedef char CHAR;
typedef char TCHAR;
typedef const char* LPCSTR;
typedef char* LPSTR;
typedef const char* LPCTSTR;
typedef char* LPTSTR;
typedef void* LPVOID;
typedef intptr_t INT_PTR;
typedef struct HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef int64_t __time64_t;
#define TRUE 1
#define FALSE 0
#define WINAPI
#define APIENTRY
#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#endif

// windows.h makes GetCurrentTime a macro; in an MFC program the name is
// CTime's member.
#ifdef GetCurrentTime
#undef GetCurrentTime
#endif

#define AFXAPI
#define AFX_CDECL
// AFX_EXT_CLASS: exported while an extension DLL is built (_AFXEXT with
// _AFXDLL), imported by the programs that use it (_AFXDLL alone).
#if defined(_AFXDLL) && defined(_AFXEXT)
#define AFX_EXT_CLASS __declspec(dllexport)
#elif defined(_AFXDLL)
#define AFX_EXT_CLASS __declspec(dllimport)
#else
#define AFX_EXT_CLASS
#endif

// CObject: the root of the classes below; the library calls none of its
// members.
class CObject {
 public:
  virtual ~CObject();

 protected:
  CObject();

 private:
  CObject(const CObject& objectSrc);
  void operator=(const CObject& objectSrc);
};

// CException, CSimpleException, CMemoryException: thrown by pointer; the
// catcher calls Delete.
class CException : public CObject {
 public:
  void Delete();
};
class CSimpleException : public CException {};
class CMemoryException : public CSimpleException {};
void AFXAPI AfxThrowMemoryException();

// CString: the MBCS string (CStringT<char>).
class CString {
 public:
  CString();
  CString(const CString& stringSrc);
  CString(LPCTSTR pszSrc);
  ~CString();

  CString& operator=(const CString& strSrc);
  CString& operator=(LPCTSTR pszSrc);
  CString& operator+=(const CString& strSrc);
  CString& operator+=(LPCTSTR pszSrc);

  int GetLength() const;
  bool IsEmpty() const;
  operator LPCTSTR() const;

  CString Left(int nCount) const;
  int ReverseFind(TCHAR ch) const;
  int Replace(LPCTSTR pszOld, LPCTSTR pszNew);
  int Replace(TCHAR chOld, TCHAR chNew);
  void AFX_CDECL Format(LPCTSTR pszFormat, ...);

  LPTSTR GetBuffer(int nMinBufferLength);
  void ReleaseBuffer(int nNewLength = -1);

  friend CString operator+(const CString& str1, const CString& str2);
  friend CString operator+(const CString& str1, LPCTSTR psz2);
  friend CString operator+(LPCTSTR psz1, const CString& str2);
};

// CStringArray, CPtrArray, CArray: growable arrays.
class CStringArray : public CObject {
 public:
  CStringArray();
  ~CStringArray();

  INT_PTR GetSize() const;
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
  void RemoveAll();
  CString GetAt(INT_PTR nIndex) const;
  CString& ElementAt(INT_PTR nIndex);
  const CString* GetData() const;
  void SetAtGrow(INT_PTR nIndex, LPCTSTR newElement);
  INT_PTR Add(LPCTSTR newElement);
  INT_PTR Add(const CString& newElement);
  CString operator[](INT_PTR nIndex) const;
  CString& operator[](INT_PTR nIndex);
};

class CPtrArray : public CObject {
 public:
  CPtrArray();
  ~CPtrArray();

  INT_PTR GetSize() const;
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
  void RemoveAll();
  void* GetAt(INT_PTR nIndex) const;
  const void** GetData() const;
  INT_PTR Add(void* newElement);
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
  void*& operator[](INT_PTR nIndex);
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray();
  ~CArray();

  INT_PTR GetSize() const;
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
  TYPE& GetAt(INT_PTR nIndex);
  const TYPE& GetAt(INT_PTR nIndex) const;
  INT_PTR Add(ARG_TYPE newElement);
};

// CTimeSpan and CTime: a count of seconds, and an instant.
class CTimeSpan {
 public:
  CTimeSpan(__time64_t time);
};

class CTime {
 public:
  static CTime WINAPI GetCurrentTime();

  CTime();
  CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);

  struct tm* GetLocalTm(struct tm* ptm) const;

  CTime operator+(CTimeSpan timeSpan) const;
  bool operator!=(CTime time) const;
  bool operator>(CTime time) const;
  bool operator<=(CTime time) const;
};

// CFileFind: the search for files; the library asks whether a path exists.
class CFileFind : public CObject {
 public:
  CFileFind();
  virtual ~CFileFind();
  virtual BOOL FindFile(LPCTSTR pstrName = NULL, DWORD dwUnused = 0);
};

#endif  // ZOUNDATA_TESTS_MFC_SURFACE_AFX_H_
