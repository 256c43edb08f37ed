// tests/platform/ini_test_support.h — the INI engine's and the file
// service's fixture: the shared temporary folder with an INI file named in
// it, one write and one read of that file, the shared file-bytes pair
// under the names these suites use, and the UTF-16 LE form of a file.
#ifndef ZOUNDATA_TESTS_PLATFORM_INI_TEST_SUPPORT_H_
#define ZOUNDATA_TESTS_PLATFORM_INI_TEST_SUPPORT_H_

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileBytes.h"
#include "Profile.h"
#include "TempDir.h"

class CIniTempDir : public ::testing::Test {
 protected:
  // One write and one read of m_strFile; a missing key reads "<default>".
  BOOL Write(const char* pszSection, const char* pszKey, const char* pszValue) {
    return WritePrivateProfileStringA(pszSection, pszKey, pszValue, m_strFile.c_str());
  }
  std::string Read(const char* pszSection, const char* pszKey) {
    char szBuf[1024];
    GetPrivateProfileStringA(pszSection, pszKey, "<default>", szBuf, sizeof szBuf, m_strFile.c_str());
    return szBuf;
  }
  static void Put(const std::string& strPath, const std::string& strData) { zotest::WriteBytes(strPath, strData); }
  // The file's bytes; "<missing>" when there is none.
  static std::string Get(const std::string& strPath) { return zotest::ReadBytes(strPath); }
  static bool Exists(const std::string& strPath) { return zotest::FileExists(strPath); }
  static ino_t Inode(const std::string& strPath) {
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Names in the folder, sorted, so that a leftover temporary file shows.
  std::vector<std::string> List() const { return m_dir.Names(); }

  zotest::CTempDir m_dir;                       // a fresh folder for each test, removed after it
  const std::string m_strDir = m_dir.Path();    // its path
  std::string m_strFile = m_dir.File("t.ini");  // the INI file in it (a test may point it elsewhere)
};

// UTF-16 LE text of ASCII text, behind the byte-order mark unless bMark is
// false.
inline std::string Utf16(const std::string& strAscii, bool bMark = true) {
  std::string str = bMark ? "\xFF\xFE" : "";
  for (char ch : strAscii) {
    str += ch;
    str += '\0';
  }
  return str;
}

#endif  // ZOUNDATA_TESTS_PLATFORM_INI_TEST_SUPPORT_H_
