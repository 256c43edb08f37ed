// platform/crt/posix/Atoi.h — zoAtoi: what the C library's atoi gives, made
// inline (not installed). The C library's atoi is strtol in base 10 cast
// to int, so blanks (as isspace says) are skipped, one sign is taken,
// decimal digits are read and a number beyond the range of long is held at
// LONG_MAX or LONG_MIN before the cast; this form gives the same without a
// call through strtol and its locale, for the loads that read every int.
#ifndef ZOUNDATA_PLATFORM_CRT_ATOI_H_
#define ZOUNDATA_PLATFORM_CRT_ATOI_H_

#include <ctype.h>
#include <limits.h>

#include "WinTypes.h"

inline int zoAtoi(LPCSTR psz) {
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(psz);
  // A digit or a sign is never a blank, so most texts ask isspace nothing.
  while (!(*pb >= '0' && *pb <= '9') && *pb != '-' && *pb != '+' && isspace(*pb)) pb++;
  BOOL bNegative = FALSE;
  if (*pb == '-' || *pb == '+') bNegative = (*pb++ == '-');
  // The magnitude's limit: LONG_MAX, or one more for a negative number;
  // a digit is refused once the value would pass it.
  const unsigned long nLimit = static_cast<unsigned long>(LONG_MAX) + (bNegative ? 1u : 0u);
  const unsigned long nLimitTens = nLimit / 10, nLimitLast = nLimit % 10;
  unsigned long nValue = 0;
  BOOL bOver = FALSE;
  for (; *pb >= '0' && *pb <= '9'; pb++) {
    unsigned long nDigit = *pb - '0';
    if (bOver || nValue > nLimitTens || (nValue == nLimitTens && nDigit > nLimitLast)) {
      bOver = TRUE;
      continue;
    }
    nValue = nValue * 10 + nDigit;
  }
  long nLong;
  if (bOver) {
    nLong = bNegative ? LONG_MIN : LONG_MAX;
  } else if (bNegative) {
    nLong = (nValue == nLimit) ? LONG_MIN : -static_cast<long>(nValue);
  } else {
    nLong = static_cast<long>(nValue);
  }
  return static_cast<int>(nLong);
}

#endif  // ZOUNDATA_PLATFORM_CRT_ATOI_H_
