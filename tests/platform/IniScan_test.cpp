// tests/platform/IniScan_test.cpp — the INI model's vector and bit-trick
// helpers against their plain definitions, over buffers of every length
// and alignment that reaches their block loops and tails.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "IniScan.h"

namespace {

using namespace zoini;

// Bytes drawn from a small alphabet, so that line ends, letters and high
// bytes all turn up often, with a run of plain text now and then.
std::string fnRandomBytes(std::mt19937& rng, size_t n, int nLineEndPercent) {
  static const char s_arrOther[] = {'a', 'Z', 'A',  'z',    '@',    '[',    '`',    '{',
                                    '=', ' ', '\0', '\x80', '\xC1', '\xDA', '\xFF', '\x0B'};
  std::uniform_int_distribution<int> percent(0, 99), other(0, sizeof s_arrOther - 1);
  std::string str(n, 'x');
  for (char& c : str) {
    int n100 = percent(rng);
    if (n100 < nLineEndPercent / 2)
      c = '\n';
    else if (n100 < nLineEndPercent)
      c = '\r';
    else
      c = s_arrOther[other(rng)];
  }
  return str;
}

TEST(IniScanTest, CountAgreesWithTheByteLoop) {
  std::mt19937 rng(1);
  // Lengths around the 16- and 32-byte blocks and past the 255 (127) blocks
  // after which the byte sums are added up; every start offset within a block.
  for (size_t n : {0, 1, 15, 16, 17, 31, 32, 33, 127 * 32 + 1, 255 * 16 - 1, 255 * 16, 255 * 16 + 17, 10000}) {
    for (int nDensity : {0, 3, 50, 100}) {
      const std::string str = fnRandomBytes(rng, n + 16, nDensity);
      for (size_t nOffset = 0; nOffset < 16; ++nOffset) {
        for (char c : {'\n', '\r', '\0', '\xFF'}) {
          SCOPED_TRACE(testing::Message() << "n " << n << " density " << nDensity << " offset " << nOffset << " byte "
                                          << static_cast<int>(static_cast<unsigned char>(c)));
          EXPECT_EQ(fnCount(str.data() + nOffset, n, c), fnCountPlain(str.data() + nOffset, n, c));
          size_t nFirst = 0, nSecond = 0;
          fnCountTwo(str.data() + nOffset, n, c, '[', &nFirst, &nSecond);
          EXPECT_EQ(nFirst, fnCountPlain(str.data() + nOffset, n, c));
          EXPECT_EQ(nSecond, fnCountPlain(str.data() + nOffset, n, '['));
        }
      }
    }
  }
  // Every byte a match: the sums come closest to overflowing.
  const std::string strAll(255 * 16 * 3 + 5, '\n');
  EXPECT_EQ(fnCount(strAll.data(), strAll.size(), '\n'), strAll.size());
  size_t nFirst = 0, nSecond = 0;
  fnCountTwo(strAll.data(), strAll.size(), '\n', '\n', &nFirst, &nSecond);
  EXPECT_EQ(nFirst, strAll.size());
  EXPECT_EQ(nSecond, strAll.size());
}

TEST(IniScanTest, LineEndAgreesWithTheByteLoopFromEveryStart) {
  std::mt19937 rng(2);
  for (int nDensity : {0, 1, 10, 60}) {
    for (size_t n : {0, 7, 8, 9, 16, 40, 300}) {
      const std::string str = fnRandomBytes(rng, n, nDensity);
      const char* pEnd = str.data() + str.size();
      for (size_t i = 0; i <= n; ++i) {
        SCOPED_TRACE(testing::Message() << "density " << nDensity << " n " << n << " start " << i);
        const char* p = str.data() + i;
        const char* pWant = fnLineEndPlain(p, pEnd);
        EXPECT_EQ(fnLineEnd(p, pEnd), pWant);
        EXPECT_EQ(fnLineEndWords(p, pEnd), pWant);
      }
    }
  }
}

TEST(IniScanTest, LoadAndFoldAgreeWithTheirDefinitions) {
  std::mt19937 rng(3);
  // Every byte value in every lane, the neighbours random: the carries of
  // the word trick must not reach another byte.
  for (int nLane = 0; nLane < 8; ++nLane) {
    for (int c = 0; c < 256; ++c) {
      uint64_t x = (static_cast<uint64_t>(rng()) << 32 | rng()) & ~(0xFFULL << (8 * nLane));
      x |= static_cast<uint64_t>(c) << (8 * nLane);
      ASSERT_EQ(fnFold8(x), fnFold8Plain(x)) << std::hex << x;
    }
  }
  const std::string str = fnRandomBytes(rng, 64, 10);
  for (size_t nOffset = 0; nOffset < 8; ++nOffset)
    for (size_t n = 0; n <= 8; ++n)
      EXPECT_EQ(fnLoad(str.data() + nOffset, n), fnLoadPlain(str.data() + nOffset, n)) << nOffset << " " << n;
}

// The folded hash and equality: names that differ only in the case of A-Z
// are one name; any other difference makes two (bytes 0xC0-0xDA, which fold
// A-Z's low bits, included). Lengths cross the hash's folding buffer.
TEST(IniScanTest, FoldedNamesHashAndCompareAlike) {
  CIniFoldHash hash;
  CIniFoldEq eq;
  std::mt19937 rng(4);
  for (size_t n : {0, 1, 3, 4, 7, 8, 9, 16, 17, 127, 128, 129, 256, 300, 1000}) {
    std::string strName = fnRandomBytes(rng, n, 0);
    std::string strUpper = strName, strLower = strName;
    for (char& c : strUpper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    for (char& c : strLower) c = static_cast<char>(fnFold(static_cast<unsigned char>(c)));
    SCOPED_TRACE(testing::Message() << "length " << n);
    EXPECT_TRUE(eq(strUpper, strLower));
    EXPECT_EQ(hash(strUpper), hash(strLower));
    EXPECT_EQ(hash(strName), hash(strLower));
    if (n == 0) continue;
    for (size_t i : {static_cast<size_t>(0), n / 2, n - 1}) {
      std::string strOther = strLower;
      strOther[i] = strOther[i] == '\xC1' ? '\xE1' : '\xC1';  // 0xC1 and 0xE1 differ in the fold bit only
      EXPECT_FALSE(eq(strOther, strLower)) << i;
      EXPECT_NE(hash(strOther), hash(strLower)) << i;
    }
    EXPECT_FALSE(eq(strLower, strLower + "a"));
    EXPECT_NE(hash(strLower), hash(strLower + "a"));
  }
}

}  // namespace
