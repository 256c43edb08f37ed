// platform/ini/IniScan.h — the byte scanning under the INI model: counting
// and finding line ends sixteen bytes at a time, eight-byte name tricks,
// and the case-folded hash and equality of names.
//
// Each vector or bit-trick helper has a plain, byte-at-a-time counterpart
// here (the ...Plain functions) that gives the same answer for every input;
// the fast one is what the model calls, the plain one is its definition
// (tests compare the two). SSE2 is used where the compiler targets it
// (every x86-64), eight-byte words otherwise. All inline: they sit in the
// model's innermost loops, where a call would cost more than the work.
//
// Names match without regard to the case of the ASCII letters that are
// characters of their own under the active code page: the two bytes of a
// double-byte character are compared as they are (zoMbcsFold). Under a code
// page without lead bytes every byte is a character of its own and the
// word-wide fold is exact; under one with lead bytes the hash and the
// equality take the character walk of Mbcs.h. The byte-wise fold is coarser
// than the character one (names equal by characters are equal byte-wise), so
// it stays a valid first filter under every code page.
#ifndef ZOUNDATA_PLATFORM_INI_INISCAN_H_
#define ZOUNDATA_PLATFORM_INI_INISCAN_H_

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string_view>

#include "Bytes.h"
#include "Compiler.h"
#include "Mbcs.h"
#include "NameHash.h"

namespace zoini {

// --- Plain definitions ------------------------------------------------------

// A-Z as a-z; every other byte as it is.
inline unsigned char fnFold(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
// Count of the bytes c among the n at p.
inline size_t fnCountPlain(const char* p, size_t n, char c) {
  size_t nCount = 0;
  for (size_t i = 0; i < n; ++i) nCount += (p[i] == c) ? 1 : 0;
  return nCount;
}
// The first LF or CR in [p, pEnd), or pEnd.
inline const char* fnLineEndPlain(const char* p, const char* pEnd) {
  while (p < pEnd && *p != '\n' && *p != '\r') ++p;
  return p;
}
// The n bytes at p (n at most 8) as a little-endian number, the rest zero.
inline uint64_t fnLoadPlain(const char* p, size_t n) {
  uint64_t x = 0;
  for (size_t i = 0; i < n; ++i) x |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  return x;
}
// The eight bytes of x, each folded.
inline uint64_t fnFold8Plain(uint64_t x) {
  uint64_t y = 0;
  for (int i = 0; i < 8; ++i) y |= static_cast<uint64_t>(fnFold(static_cast<unsigned char>(x >> (8 * i)))) << (8 * i);
  return y;
}

// --- Fast forms ---------------------------------------------------------------

// fnFold8Plain without a loop: five word operations fold eight bytes.
inline uint64_t fnFold8(uint64_t x) {
  uint64_t nLow7 = x & ~kByteHighs;
  uint64_t nAtLeastA = nLow7 + (0x80 - 'A') * kByteOnes;     // high bit: byte >= 'A'
  uint64_t nAboveZ = nLow7 + (0x80 - 'Z' - 1) * kByteOnes;   // high bit: byte > 'Z'
  uint64_t nUpper = nAtLeastA & ~nAboveZ & ~x & kByteHighs;  // ASCII A-Z only
  return x | (nUpper >> 2);                                  // 0x80 >> 2 is 0x20
}

// fnLoadPlain with whole loads only (two overlapping ones for 4 to 7
// bytes), never a copy of a variable length, whose bytes a following load
// would have to wait for.
inline uint64_t fnLoad(const char* p, size_t n) {
  if (n >= 8) {
    uint64_t x;
    memcpy(&x, p, 8);
    return x;
  }
  if (n >= 4) {
    uint32_t nLow, nHigh;
    memcpy(&nLow, p, 4);
    memcpy(&nHigh, p + n - 4, 4);
    return static_cast<uint64_t>(nLow) | static_cast<uint64_t>(nHigh) << (8 * (n - 4));
  }
  if (n == 0) return 0;
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(p);
  return static_cast<uint64_t>(pb[0]) | static_cast<uint64_t>(pb[n / 2]) << (8 * (n / 2)) |
         static_cast<uint64_t>(pb[n - 1]) << (8 * (n - 1));
}

// fnCountPlain sixteen bytes at a time with SSE2: the count sizes a file's
// line records once (no regrowth of them); byte sums added up every 255
// blocks cost less than the population count per block they replaced.
inline size_t fnCount(const char* p, size_t n, char c) {
  size_t nCount = 0;
  size_t i = 0;
#if defined(ZO_HAVE_SSE2)
  // Each match subtracts -1 from its byte of the sums; the sums are added
  // up before any of them can pass 255.
  const __m128i vC = _mm_set1_epi8(c), vZero = _mm_setzero_si128();
  while (i + 16 <= n) {
    __m128i vSums = vZero;
    for (int nRound = 0; nRound < 255 && i + 16 <= n; ++nRound, i += 16)
      vSums = _mm_sub_epi8(vSums, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), vC));
    __m128i vTotal = _mm_sad_epu8(vSums, vZero);
    nCount += static_cast<size_t>(_mm_cvtsi128_si32(vTotal)) + static_cast<size_t>(_mm_extract_epi16(vTotal, 4));
  }
#endif
  return nCount + fnCountPlain(p + i, n - i, c);
}

// fnCount of two bytes in one pass: *pn1 gets the count of c1, *pn2 that of
// c2 (the line ends and the headers' '[' of a file). Thirty-two bytes a
// round: both counts cost fewer instructions than one count sixteen bytes a
// round.
inline void fnCountTwo(const char* p, size_t n, char c1, char c2, size_t* pn1, size_t* pn2) {
  size_t n1 = 0, n2 = 0;
  size_t i = 0;
#if defined(ZO_HAVE_SSE2)
  const __m128i v1 = _mm_set1_epi8(c1), v2 = _mm_set1_epi8(c2), vZero = _mm_setzero_si128();
  // Each round adds at most 2 to a byte of the sums: 127 rounds stay below 256.
  auto fnTotal = [&](__m128i vSums) {
    const __m128i vTotal = _mm_sad_epu8(vSums, vZero);
    return static_cast<size_t>(_mm_cvtsi128_si32(vTotal)) + static_cast<size_t>(_mm_extract_epi16(vTotal, 4));
  };
  while (i + 32 <= n) {
    __m128i vSums1 = vZero, vSums2 = vZero;
    for (int nRound = 0; nRound < 127 && i + 32 <= n; ++nRound, i += 32) {
      const __m128i vA = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i vB = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
      vSums1 = _mm_sub_epi8(vSums1, _mm_add_epi8(_mm_cmpeq_epi8(vA, v1), _mm_cmpeq_epi8(vB, v1)));
      vSums2 = _mm_sub_epi8(vSums2, _mm_add_epi8(_mm_cmpeq_epi8(vA, v2), _mm_cmpeq_epi8(vB, v2)));
    }
    n1 += fnTotal(vSums1);
    n2 += fnTotal(vSums2);
  }
#endif
  *pn1 = n1 + fnCountPlain(p + i, n - i, c1);
  *pn2 = n2 + fnCountPlain(p + i, n - i, c2);
}

// fnLineEndPlain eight bytes at a time, with a word trick: for processors
// without SSE2, and for the tail of the SSE2 form.
inline const char* fnLineEndWords(const char* p, const char* pEnd) {
  while (pEnd - p >= 8) {
    uint64_t x;
    memcpy(&x, p, 8);
    uint64_t nHits = zoWordBytesEqual(x, kByteOnes * '\n') | zoWordBytesEqual(x, kByteOnes * '\r');
    if (nHits != 0) return p + (zoTrailingZeros64(nHits) >> 3);
    p += 8;
  }
  return fnLineEndPlain(p, pEnd);
}

// fnLineEndPlain sixteen bytes at a time with SSE2: splitting the lines is
// most of a parse, and this takes two compares per sixteen bytes where the
// byte loop takes two per byte.
inline const char* fnLineEnd(const char* p, const char* pEnd) {
#if defined(ZO_HAVE_SSE2)
  const __m128i vLf = _mm_set1_epi8('\n'), vCr = _mm_set1_epi8('\r');
  while (pEnd - p >= 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    unsigned nHits =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, vLf), _mm_cmpeq_epi8(v, vCr))));
    if (nHits != 0) return p + zoTrailingZeros32(nHits);
    p += 16;
  }
#endif
  return fnLineEndWords(p, pEnd);
}

// --- Names --------------------------------------------------------------------

// The keyed hash of a name without regard to letter case: the name's bytes
// folded, eight at a time, then hashed with the process's key (NameHash.h),
// so that a file cannot choose keys or sections that collide. With lead
// bytes set (the code page has double-byte characters) the name is folded
// character by character, as zoNameHashNoCase does.
class CIniFoldHash {
 public:
  CIniFoldHash() : m_pKey(zoNameHashKey()), m_bLeadBytes(false) {}
  void fnSetLeadBytes(bool bLeadBytes) { m_bLeadBytes = bLeadBytes; }
  uint64_t operator()(std::string_view sv) const {
    const char* p = sv.data();
    const size_t n = sv.size();
    if (m_bLeadBytes) return zoNameHashNoCase(p, n);
    if (n > 16) return fnHashLong(p, n);
    // Most names: at most two folded words, hashed in place of the call
    // (inlined into the loops that hash every line of a section).
    alignas(8) char arrFolded[16];
    const uint64_t nLow = fnFold8(fnLoad(p, n < 8 ? n : 8));
    memcpy(arrFolded, &nLow, 8);
    if (n > 8) {
      const uint64_t nHigh = fnFold8(fnLoad(p + 8, n - 8));
      memcpy(arrFolded + 8, &nHigh, 8);
    }
    return zoHashBytes(m_pKey, arrFolded, n);
  }

 private:
  static const size_t kBuffer = 128;
  // Names of more than 16 bytes: folded into a buffer and hashed at once,
  // or, past a buffer, a buffer at a time. Out of line: rare, and long.
  ZO_NOINLINE uint64_t fnHashLong(const char* p, size_t n) const {
    alignas(8) char arrFolded[kBuffer + 8];
    if (n <= kBuffer) {
      fnFoldInto(arrFolded, p, n);
      return zoHashBytes(m_pKey, arrFolded, n);
    }
    XXH3_state_t state;
    XXH3_64bits_reset_withSecret(&state, m_pKey, ZO_NAME_HASH_KEY_SIZE);
    for (size_t i = 0; i < n; i += kBuffer) {
      const size_t nTake = n - i < kBuffer ? n - i : kBuffer;
      fnFoldInto(arrFolded, p + i, nTake);
      XXH3_64bits_update(&state, arrFolded, nTake);
    }
    return XXH3_64bits_digest(&state);
  }
  // Folds the n bytes at p into pOut, which has room for n rounded up to 8.
  static void fnFoldInto(char* pOut, const char* p, size_t n) {
    for (size_t i = 0; i < n; i += 8) {
      const uint64_t x = fnFold8(fnLoad(p + i, n - i < 8 ? n - i : 8));
      memcpy(pOut + i, &x, 8);
    }
  }
  const unsigned char* m_pKey;  // zoNameHashKey(), fetched once
  bool m_bLeadBytes;            // fold by characters of the active code page
};

// Equality of names without regard to letter case, under the same rule as
// CIniFoldHash.
struct CIniFoldEq {
  bool m_bLeadBytes = false;  // compare by characters of the active code page
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;
    if (memcmp(a.data(), b.data(), a.size()) == 0) return true;
    if (m_bLeadBytes) return zoMbcsEqualNoCase(a.data(), a.size(), b.data(), b.size()) != FALSE;
    for (size_t i = 0; i < a.size(); ++i)
      if (fnFold(static_cast<unsigned char>(a[i])) != fnFold(static_cast<unsigned char>(b[i]))) return false;
    return true;
  }
};

}  // namespace zoini

#endif  // ZOUNDATA_PLATFORM_INI_INISCAN_H_
