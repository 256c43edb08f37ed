// tests/support/Portable.h — what the suites need that POSIX and Windows
// spell differently: setting the environment, and skipping a test that is
// POSIX-only by nature (symbolic links, permission bits, path translation)
// with the reason.
#ifndef ZOUNDATA_TESTS_SUPPORT_PORTABLE_H_
#define ZOUNDATA_TESTS_SUPPORT_PORTABLE_H_

#include <stdlib.h>

#include <gtest/gtest.h>

namespace zotest {

// Sets (or with pszValue NULL removes) an environment variable.
inline void SetEnv(const char* pszName, const char* pszValue) {
#ifdef _WIN32
  _putenv_s(pszName, pszValue != nullptr ? pszValue : "");
#else
  if (pszValue != nullptr)
    setenv(pszName, pszValue, 1);
  else
    unsetenv(pszName);
#endif
}

}  // namespace zotest

// Skips the rest of the test on Windows, saying why it holds on POSIX only.
#ifdef _WIN32
#define ZO_POSIX_ONLY(reason) GTEST_SKIP() << "POSIX only: " << (reason)
#else
#define ZO_POSIX_ONLY(reason) static_cast<void>(0)
#endif

#endif  // ZOUNDATA_TESTS_SUPPORT_PORTABLE_H_
