// tests/platform/Compiler_test.cpp — what Compiler.h gives in this
// compiler's form: the trailing zeros of every single bit and of mixed
// words, and the high half of 64-bit products, each against its plain
// definition.
#include <gtest/gtest.h>

#include <stdint.h>

#include <random>

#include "Compiler.h"

namespace {

// The plain definitions.
unsigned PlainTrailingZeros(uint64_t n) {
  unsigned nCount = 0;
  while ((n & 1u) == 0) {
    n >>= 1;
    nCount++;
  }
  return nCount;
}

uint64_t PlainMulHigh(uint64_t a, uint64_t b) {
  // Schoolbook multiplication of 32-bit digits.
  const uint64_t arrA[2] = {a & 0xFFFFFFFFu, a >> 32}, arrB[2] = {b & 0xFFFFFFFFu, b >> 32};
  uint64_t arrOut[4] = {0, 0, 0, 0};
  for (int i = 0; i < 2; i++) {
    uint64_t nCarry = 0;
    for (int j = 0; j < 2; j++) {
      const uint64_t n = arrA[i] * arrB[j] + arrOut[i + j] + nCarry;
      arrOut[i + j] = n & 0xFFFFFFFFu;
      nCarry = n >> 32;
    }
    arrOut[i + 2] += nCarry;
  }
  return (arrOut[3] << 32) | arrOut[2];
}

TEST(CompilerTest, TrailingZerosOfEveryBitAndOfMixedWords) {
  for (unsigned nBit = 0; nBit < 64; nBit++) {
    const uint64_t n = uint64_t{1} << nBit;
    EXPECT_EQ(nBit, zoTrailingZeros64(n)) << nBit;
    EXPECT_EQ(nBit, zoTrailingZeros64(n | (n << 1) | (uint64_t{1} << 63))) << nBit;
    if (nBit < 32) {
      EXPECT_EQ(nBit, zoTrailingZeros32(static_cast<uint32_t>(n))) << nBit;
      EXPECT_EQ(nBit, zoTrailingZeros32(static_cast<uint32_t>(n) | 0x80000000u)) << nBit;
    }
  }
  std::mt19937_64 rng(20250105u);
  for (int i = 0; i < 10000; i++) {
    const uint64_t n = rng() | uint64_t{1} << (i % 64);
    ASSERT_EQ(PlainTrailingZeros(n), zoTrailingZeros64(n)) << n;
  }
}

TEST(CompilerTest, HighHalfOfProducts) {
  const uint64_t arrEdges[] = {0, 1, 2, 0xFFFFFFFFu, 0x100000000u, 0x8000000000000000u, ~uint64_t{0}};
  for (uint64_t a : arrEdges)
    for (uint64_t b : arrEdges) EXPECT_EQ(PlainMulHigh(a, b), zoMulHigh64(a, b)) << a << " * " << b;
  std::mt19937_64 rng(20250106u);
  for (int i = 0; i < 100000; i++) {
    const uint64_t a = rng(), b = i % 2 == 0 ? rng() : rng() % 100000;
    ASSERT_EQ(PlainMulHigh(a, b), zoMulHigh64(a, b)) << a << " * " << b;
  }
}

}  // namespace
