// platform/crt/Bytes.h — the byte questions that the profile functions, the
// store's access layer and the container ask of every short text they pass:
// does it hold a line break, how long is it up to its first zero byte, are
// two runs of bytes the same, and a copy of a few bytes.
//
// Each question has one fast form, which every layer that asks it calls, and
// beside it its plain definition (the ...Plain function: the C library's
// memchr, memcmp or memcpy, or a byte loop); tests compare the two at every
// length and alignment. The fast forms read a text eight bytes at a time
// (two overlapping words for short ones) and make no call for the texts of
// up to 32 bytes that a store holds most of: a save asks these questions of
// every name and value, and a call per question cost more than its answer.
// All inline; none allocates or fails. Not installed.
#ifndef ZOUNDATA_PLATFORM_CRT_BYTES_H_
#define ZOUNDATA_PLATFORM_CRT_BYTES_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

// --- Eight bytes at a time ----------------------------------------------------

// Every byte of a word 0x01, and every byte's high bit.
const uint64_t kByteOnes = 0x0101010101010101ULL;
const uint64_t kByteHighs = 0x8080808080808080ULL;

// The eight bytes at p as one word.
inline uint64_t zoWordAt(const char* p) {
  uint64_t x;
  memcpy(&x, p, 8);
  return x;
}

// The high bit of each byte of x that equals its byte of nPattern; exact for
// the lowest such byte (a borrow may mark bytes above it), and zero only
// when no byte is equal.
inline uint64_t zoWordBytesEqual(uint64_t x, uint64_t nPattern) {
  uint64_t y = x ^ nPattern;
  return (y - kByteOnes) & ~y & kByteHighs;
}

// Non-zero when a byte of x is below nBound (at most 128), zero when none is.
inline uint64_t zoWordBytesBelow(uint64_t x, unsigned nBound) { return (x - kByteOnes * nBound) & ~x & kByteHighs; }

// --- Plain definitions --------------------------------------------------------

// TRUE when one of the n bytes at p is CR, LF or chAlso (which may be the
// zero byte).
inline bool zoHasLineBreakOrPlain(const char* p, size_t n, char chAlso) {
  for (size_t i = 0; i < n; i++)
    if (p[i] == '\r' || p[i] == '\n' || p[i] == chAlso) return true;
  return false;
}

// The count of the n bytes at p before the first zero byte (n when none is).
inline size_t zoTextLengthPlain(const char* p, size_t n) {
  const void* pZero = memchr(p, 0, n);
  return pZero != NULL ? static_cast<size_t>(static_cast<const char*>(pZero) - p) : n;
}

// TRUE when the n bytes at pA and at pB are the same.
inline bool zoSameBytesPlain(const char* pA, const char* pB, size_t n) { return n == 0 || memcmp(pA, pB, n) == 0; }

// Copies n bytes from pSrc to pDst (which do not overlap).
inline void zoCopyBytesPlain(char* pDst, const char* pSrc, size_t n) {
  if (n > 0) memcpy(pDst, pSrc, n);
}

// --- The fast forms -------------------------------------------------------------

// zoHasLineBreakOrPlain a word at a time: a word with no byte below 14 (CR
// and LF are 13 and 10) holds no line break, so most words cost one test;
// texts of 4 to 7 bytes are two overlapping halves padded with blanks (no
// byte the question asks about).
inline bool zoHasLineBreakOr(const char* p, size_t n, char chAlso) {
  const uint64_t nAlso = kByteOnes * static_cast<unsigned char>(chAlso);
  auto fnHit = [nAlso](uint64_t v) {
    uint64_t nHit = zoWordBytesEqual(v, nAlso);
    if (zoWordBytesBelow(v, 14) != 0)
      nHit |= zoWordBytesEqual(v, kByteOnes * '\r') | zoWordBytesEqual(v, kByteOnes * '\n');
    return nHit;
  };
  if (n < 8) {
    if (n < 4 || chAlso == ' ') return zoHasLineBreakOrPlain(p, n, chAlso);
    const uint64_t kPad = 0x2020202000000000ULL;
    uint32_t nHead, nTail;
    memcpy(&nHead, p, 4);
    memcpy(&nTail, p + n - 4, 4);
    return (fnHit(nHead | kPad) | fnHit(nTail | kPad)) != 0;
  }
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (fnHit(zoWordAt(p + i)) != 0) return true;
  // The last bytes, in one word that ends with the text.
  return i < n && fnHit(zoWordAt(p + n - 8)) != 0;
}

// zoTextLengthPlain with no call for 8 to 32 bytes that hold no zero byte:
// bytes just copied there are read as words that each lie within one store
// of a short copy (zoCopyBytes: its two ends, or the two ends of each half),
// so the test waits for no store to land. A zero, or another length, goes
// to memchr.
inline size_t zoTextLength(const char* p, size_t n) {
  if (n >= 8 && n <= 32) {
    uint64_t nZero = zoWordBytesEqual(zoWordAt(p), 0) | zoWordBytesEqual(zoWordAt(p + n - 8), 0);
    if (n > 16) nZero |= zoWordBytesEqual(zoWordAt(p + 8), 0) | zoWordBytesEqual(zoWordAt(p + n - 16), 0);
    if (nZero == 0) return n;
  }
  return zoTextLengthPlain(p, n);
}

// zoSameBytesPlain with overlapping word loads for up to 32 bytes; longer
// runs go to memcmp.
inline bool zoSameBytes(const char* pA, const char* pB, size_t n) {
  if (n >= 8) {
    if (n > 32) return memcmp(pA, pB, n) == 0;
    uint64_t nDiff = (zoWordAt(pA) ^ zoWordAt(pB)) | (zoWordAt(pA + n - 8) ^ zoWordAt(pB + n - 8));
    if (n > 16) nDiff |= (zoWordAt(pA + 8) ^ zoWordAt(pB + 8)) | (zoWordAt(pA + n - 16) ^ zoWordAt(pB + n - 16));
    return nDiff == 0;
  }
  if (n >= 4) {
    uint32_t a0, b0, a1, b1;
    memcpy(&a0, pA, 4);
    memcpy(&b0, pB, 4);
    memcpy(&a1, pA + n - 4, 4);
    memcpy(&b1, pB + n - 4, 4);
    return ((a0 ^ b0) | (a1 ^ b1)) == 0;
  }
  for (size_t i = 0; i < n; i++)
    if (pA[i] != pB[i]) return false;
  return true;
}

// zoCopyBytesPlain with no call for up to 16 bytes: two words (or halves)
// that may overlap; longer runs go to memcpy.
inline void zoCopyBytes(char* pDst, const char* pSrc, size_t n) {
  if (n > 16) {
    memcpy(pDst, pSrc, n);
  } else if (n >= 8) {
    const uint64_t nHead = zoWordAt(pSrc), nTail = zoWordAt(pSrc + n - 8);
    memcpy(pDst, &nHead, 8);
    memcpy(pDst + n - 8, &nTail, 8);
  } else if (n >= 4) {
    uint32_t nHead, nTail;
    memcpy(&nHead, pSrc, 4);
    memcpy(&nTail, pSrc + n - 4, 4);
    memcpy(pDst, &nHead, 4);
    memcpy(pDst + n - 4, &nTail, 4);
  } else {
    for (size_t i = 0; i < n; i++) pDst[i] = pSrc[i];
  }
}

#endif  // ZOUNDATA_PLATFORM_CRT_BYTES_H_
