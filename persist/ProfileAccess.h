// persist/ProfileAccess.h — the profile access layer: the one place where
// single ints and strings reach a file, under a section and a key.
//
// The gfnIni* operations read and write a plain INI file through the profile
// functions (an int as its "%d" text; a read gives the whole value, of any
// length, up to its first zero byte: it takes a buffer of INI_READ_BUFFER
// bytes, and a larger one while the profile function fills it; an empty
// value reads as the default; ints are read with atoi). The container-aware
// gfn* operations take an open ISSFile: the entry name is the section followed directly by the key, an
// int is 4 bytes least significant first, a string its bytes with no
// terminator; a missing entry, a failed size query, a wrong size (not 4 for
// an int, 0 for a string) or a failed read gives the default. A NULL
// container hands the call to the plain-INI twin. Writes report nothing.
// Stateless; CMemoryException* passes through. What an INI file carries,
// the rule of every INI write of the layers above, is in IniCarry.h.
#ifndef ZOUNDATA_PERSIST_PROFILEACCESS_H_
#define ZOUNDATA_PERSIST_PROFILEACCESS_H_

#include "IniCarry.h"
#include "StdAfx.h"
#include "zoSSFile.h"

void gfnIniWriteInt(const CString& strSection, const CString& strKey, int nValue, const CString& strFile);
int gfnIniReadInt(const CString& strSection, const CString& strKey, int nDefault, const CString& strFile);
void gfnIniWriteString(const CString& strSection, const CString& strKey, const CString& strValue,
                       const CString& strFile);
CString gfnIniReadString(const CString& strSection, const CString& strKey, const CString& strDefault,
                         const CString& strFile);
// The names of section strSection's keys in strFile, in file order, each
// ended by a zero byte (comments left out); empty when there are none.
CString gfnIniReadKeyNames(const CString& strSection, const CString& strFile);

void gfnWriteInt(const CString& strSection, const CString& strKey, int nValue, const CString& strFile, ISSFile* pFile);
int gfnReadInt(const CString& strSection, const CString& strKey, int nDefault, const CString& strFile, ISSFile* pFile);
void gfnWriteString(const CString& strSection, const CString& strKey, const CString& strValue, const CString& strFile,
                    ISSFile* pFile);
CString gfnReadString(const CString& strSection, const CString& strKey, const CString& strDefault,
                      const CString& strFile, ISSFile* pFile);
// A count a writer of this layer wrote (the store's counts of entries and
// of elements), read strictly: an int read as above would give 0 for one
// that is there but damaged, and a writer that trusts it would lose what it
// counts. TRUE with nOut the count, or 0 when the key or entry is missing
// (or, in an INI file, its value is empty, which every read takes for a
// missing key); FALSE, with nOut 0, when it is present but does not read as
// a count: a container entry whose size is not 4 (or that cannot be read),
// INI text that is not a decimal number within int (the read trims blanks
// around it and drops a pair of quotes; then one optional sign, then only
// digits). A NUL byte in an INI value ends the text the read sees, as for
// every INI read (CProfileBatch::HasCutValue).
BOOL gfnReadCount(const CString& strSection, const CString& strKey, const CString& strFile, ISSFile* pFile, int& nOut);
// gfnReadCount for a caller that holds the entry name already (pFile not
// NULL), and its INI half.
BOOL gfnReadEntryCount(LPCSTR pszEntry, ISSFile* pFile, int& nOut);
BOOL gfnIniReadCount(const CString& strSection, const CString& strKey, const CString& strFile, int& nOut);
// TRUE with nOut the number when the n bytes at pch are a decimal number
// within int as gfnReadCount takes it: one optional sign, then one or more
// digits and nothing else.
BOOL gfnParseCount(const char* pch, size_t n, int& nOut);

class CTextRoom;
// gfnReadString with its result left in strOut (which must not be
// strDefault): the same calls in the same order, but the value's bytes go
// straight into the caller's string, so a load makes no copy of them. A
// text of more bytes than a CString keeps inside itself goes into room that
// pRoom lends (see CTextRoom), when it gives some.
void gfnReadStringInto(const CString& strSection, const CString& strKey, const CString& strDefault,
                       const CString& strFile, ISSFile* pFile, CString& strOut, CTextRoom* pRoom = NULL);
// The container reads of gfnReadInt and gfnReadStringInto for a caller
// that holds the entry name (the section and the key joined) already: the
// same calls to pFile, which must not be NULL, in the same order.
int gfnReadEntryInt(LPCSTR pszEntry, int nDefault, ISSFile* pFile);
void gfnReadEntryStringInto(LPCSTR pszEntry, const CString& strDefault, ISSFile* pFile, CString& strOut,
                            CTextRoom* pRoom = NULL);

// Memory that a caller lends to the strings a read makes, for as long as
// they live (the platform's zoStringBufferIn, StringRoom.h): a load that
// makes many strings at once keeps their texts in blocks of its own instead
// of a heap buffer each, where the class library's strings take lent room.
// fnRoomFor gives nBytes, or NULL when it lends none that large (the
// string then takes a heap buffer of its own); it may throw
// CMemoryException*.
class CTextRoom {
 public:
  virtual char* fnRoomFor(size_t nBytes) = 0;

 protected:
  ~CTextRoom() {}
};

#endif  // ZOUNDATA_PERSIST_PROFILEACCESS_H_
