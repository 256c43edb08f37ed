// platform/crt/MbcsFold.cpp — the case fold of names under the active code page,
// on every platform.
#include "Mbcs.h"
#include "MbcsInternal.h"

namespace {

inline char sfnLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

}  // namespace

void zoMbcsFold(const char* pSrc, size_t n, char* pDst) {
  BOOL bHasLeadBytes;
  const unsigned char* arrLead = zoMbcsLeadTable(&bHasLeadBytes);
  if (!bHasLeadBytes) {
    for (size_t i = 0; i < n; i++) pDst[i] = sfnLowerAscii(pSrc[i]);
    return;
  }
  for (size_t i = 0; i < n;) {
    if (arrLead[static_cast<unsigned char>(pSrc[i])] && i + 1 < n) {
      pDst[i] = pSrc[i];
      pDst[i + 1] = pSrc[i + 1];
      i += 2;
    } else {
      pDst[i] = sfnLowerAscii(pSrc[i]);
      i++;
    }
  }
}

BOOL zoMbcsEqualNoCase(const char* p1, size_t n1, const char* p2, size_t n2) {
  if (n1 != n2) return FALSE;
  BOOL bHasLeadBytes;
  const unsigned char* arrLead = zoMbcsLeadTable(&bHasLeadBytes);
  // Both texts are walked by their own characters: where one has a double-
  // byte character the other must have the same two bytes.
  for (size_t i = 0; i < n1;) {
    BOOL bLead1 = arrLead[static_cast<unsigned char>(p1[i])] && i + 1 < n1;
    BOOL bLead2 = arrLead[static_cast<unsigned char>(p2[i])] && i + 1 < n2;
    if (bLead1 || bLead2) {
      if (p1[i] != p2[i] || p1[i + 1] != p2[i + 1]) return FALSE;
      i += 2;
    } else {
      if (sfnLowerAscii(p1[i]) != sfnLowerAscii(p2[i])) return FALSE;
      i++;
    }
  }
  return TRUE;
}
