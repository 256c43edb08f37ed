// fuzz/FuzzSupport.h — what the fuzz targets share: a private folder for the
// files they write, the bytes of a file, and a check that stops the run with
// a message when an invariant does not hold.
#ifndef ZOUNDATA_FUZZ_FUZZSUPPORT_H_
#define ZOUNDATA_FUZZ_FUZZSUPPORT_H_

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>

#include "FileBytes.h"
#include "Mbcs.h"
#include "NameHash.h"  // XXH3, inline

// The code page a target runs under: 0 for the default (65001); a variant
// of a target is built with another (its name then ends in _cp<number>), so
// that names whose trail bytes look like ASCII are taken apart as the
// double-byte characters they are.
#ifndef ZO_FUZZ_CODE_PAGE
#define ZO_FUZZ_CODE_PAGE 0
#endif

namespace zofuzz {

// Makes the target's code page the active one, on the first call.
inline void UseCodePage() {
  static const bool s_bSet = [] {
    if (ZO_FUZZ_CODE_PAGE != 0 && _setmbcp(ZO_FUZZ_CODE_PAGE) != 0) abort();
    return true;
  }();
  (void)s_bSet;
}

// A folder of this process's own, made on first use and kept for the run.
inline const std::string& Folder() {
  static std::string s_strFolder = [] {
#ifdef _WIN32
    // No mkdtemp: a random name under the system's temporary folder.
    std::random_device random;
    for (int i = 0; i < 100; i++) {
      std::filesystem::path path = std::filesystem::temp_directory_path() / ("zofuzz." + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(path, ec)) return path.generic_string();
    }
    abort();
#else
    const char* pszRoot = getenv("TMPDIR");
    std::string str = std::string(pszRoot != nullptr && pszRoot[0] != '\0' ? pszRoot : "/tmp") + "/zofuzz.XXXXXX";
    if (mkdtemp(&str[0]) == nullptr) abort();
    return str;
#endif
  }();
  return s_strFolder;
}

using zotest::ReadBytes;
// A fresh file (a new one, never the old one rewritten) holding the n bytes at p.
inline void WriteBytes(const std::string& strPath, const uint8_t* p, size_t n) {
  unlink(strPath.c_str());
  zotest::WriteBytes(strPath, std::string(reinterpret_cast<const char*>(p), n));
}

// The bytes p[0..n) with the container format's trailing checksum (the
// XXH3-64 of every byte before it, least significant byte first) made right,
// when they open with the container's magic and are long enough to hold a
// header and a checksum; otherwise the bytes as they are. Random bytes
// almost never carry a right checksum, so without this the parser behind
// the check would hardly ever run.
inline std::string ChecksumFixed(const uint8_t* p, size_t n) {
  std::string str(reinterpret_cast<const char*>(p), n);
  if (n < 24 || memcmp(p, "ZOSSFILE", 8) != 0) return str;
  uint64_t nSum = XXH3_64bits(p, n - 8);
  for (int i = 0; i < 8; i++) str[n - 8 + i] = static_cast<char>((nSum >> (8 * i)) & 0xFF);
  return str;
}

// Reads the input from the front, a byte or a run at a time; zeros when spent.
class CInput {
 public:
  CInput(const uint8_t* p, size_t n) : m_p(p), m_n(n) {}
  bool Empty() const { return m_n == 0; }
  uint8_t Byte() {
    if (m_n == 0) return 0;
    m_n--;
    return *m_p++;
  }
  // Up to nMax bytes.
  std::string Bytes(size_t nMax) {
    size_t n = nMax < m_n ? nMax : m_n;
    std::string str(reinterpret_cast<const char*>(m_p), n);
    m_p += n;
    m_n -= n;
    return str;
  }

 private:
  const uint8_t* m_p;  // the next byte
  size_t m_n;          // bytes left
};

}  // namespace zofuzz

// Stops the run (a crash libFuzzer records) when the invariant is false.
#define FUZZ_CHECK(cond, what)                                                                                     \
  do {                                                                                                             \
    if (!(cond)) {                                                                                                 \
      fprintf(stderr, "%s:%d: invariant failed: %s (%s)\n", __FILE__, __LINE__, #cond, std::string(what).c_str()); \
      abort();                                                                                                     \
    }                                                                                                              \
  } while (0)

#endif  // ZOUNDATA_FUZZ_FUZZSUPPORT_H_
