// tests/platform/Bytes_test.cpp — the byte questions' fast forms against
// their plain definitions, at every length up to past the word loops and
// every alignment, with the bytes they look for at every place.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bytes.h"

namespace {

const size_t kMaxLength = 70;  // past the 32-byte word paths and two tails
const size_t kAlignments = 8;

// A buffer of text with room to start it at any alignment.
struct CBuffer {
  std::vector<char> m_arrBytes = std::vector<char>(kMaxLength + kAlignments + 16, 'a');
  char* At(size_t nAlign) { return m_arrBytes.data() + nAlign; }
};

// The bytes that the questions look for, and some near them that they
// must not take for them.
const char kProbes[] = {'\r', '\n', '\0', '=', ']', ' ', '\x0B', '\x0E', '\x8D', '\x8A', '\xFF'};

TEST(BytesTest, HasLineBreakOrAgreesWithItsDefinition) {
  CBuffer buffer;
  for (char chAlso : {'\0', '=', ']', ' ', '\r'})
    for (size_t nAlign = 0; nAlign < kAlignments; nAlign++)
      for (size_t n = 0; n <= kMaxLength; n++)
        for (size_t nAt = 0; nAt <= n; nAt++)  // nAt == n: no probe inside the text
          for (char chProbe : kProbes) {
            char* p = buffer.At(nAlign);
            memset(p, 'a', n + 8);
            if (nAt < n) p[nAt] = chProbe;
            p[n] = '\n';  // a line break just past the end must not count
            ASSERT_EQ(zoHasLineBreakOr(p, n, chAlso), zoHasLineBreakOrPlain(p, n, chAlso))
                << "length " << n << ", alignment " << nAlign << ", byte " << static_cast<int>(chProbe) << " at " << nAt
                << ", also " << static_cast<int>(chAlso);
          }
}

TEST(BytesTest, TextLengthAgreesWithItsDefinition) {
  CBuffer buffer;
  for (size_t nAlign = 0; nAlign < kAlignments; nAlign++)
    for (size_t n = 0; n <= kMaxLength; n++)
      for (size_t nAt = 0; nAt <= n; nAt++) {
        char* p = buffer.At(nAlign);
        memset(p, 'b', n + 8);
        if (nAt < n) p[nAt] = '\0';
        p[n] = '\0';
        ASSERT_EQ(zoTextLength(p, n), zoTextLengthPlain(p, n))
            << "length " << n << ", alignment " << nAlign << ", zero at " << nAt;
      }
}

TEST(BytesTest, SameBytesAndCopyAgreeWithTheirDefinitions) {
  CBuffer a, b;
  for (size_t nAlign = 0; nAlign < kAlignments; nAlign++)
    for (size_t n = 0; n <= kMaxLength; n++) {
      char* pA = a.At(nAlign);
      char* pB = b.At(kAlignments - 1 - nAlign);
      for (size_t i = 0; i < n; i++) pA[i] = static_cast<char>('A' + (i * 7 + nAlign) % 50);
      memset(pB, '#', n + 8);
      zoCopyBytes(pB, pA, n);
      ASSERT_TRUE(zoSameBytesPlain(pA, pB, n)) << "the copy of " << n << " bytes, alignment " << nAlign;
      ASSERT_EQ(pB[n], '#') << "the copy of " << n << " bytes wrote past them";
      ASSERT_TRUE(zoSameBytes(pA, pB, n)) << "length " << n << ", alignment " << nAlign;
      for (size_t nAt = 0; nAt < n; nAt++) {
        pB[nAt] ^= 0x20;
        ASSERT_EQ(zoSameBytes(pA, pB, n), zoSameBytesPlain(pA, pB, n))
            << "length " << n << ", alignment " << nAlign << ", differing at " << nAt;
        ASSERT_FALSE(zoSameBytes(pA, pB, n));
        pB[nAt] ^= 0x20;
      }
    }
}

}  // namespace
