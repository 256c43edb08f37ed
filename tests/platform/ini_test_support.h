// tests/platform/ini_test_support.h — a fresh folder per test and whole-file
// helpers for the INI engine's suites.
#ifndef ZOUNDATA_TESTS_PLATFORM_INI_TEST_SUPPORT_H_
#define ZOUNDATA_TESTS_PLATFORM_INI_TEST_SUPPORT_H_

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class CIniTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char szTemplate[] = "/tmp/zo_ini_XXXXXX";
    ASSERT_NE(mkdtemp(szTemplate), nullptr);
    m_strDir = szTemplate;
    m_strFile = m_strDir + "/t.ini";
  }
  void TearDown() override {
    std::string strCmd = "rm -rf '" + m_strDir + "'";
    ASSERT_EQ(system(strCmd.c_str()), 0);
  }
  static void Put(const std::string& strPath, const std::string& strData) {
    std::ofstream(strPath, std::ios::binary) << strData;
  }
  static std::string Get(const std::string& strPath) {
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static bool Exists(const std::string& strPath) {
    struct stat st;
    return stat(strPath.c_str(), &st) == 0;
  }
  static ino_t Inode(const std::string& strPath) {
    struct stat st;
    return stat(strPath.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  // Names in the folder, so that a leftover temporary file shows.
  std::vector<std::string> List() const {
    std::vector<std::string> arr;
    DIR* pDir = opendir(m_strDir.c_str());
    while (struct dirent* p = readdir(pDir))
      if (std::string(p->d_name) != "." && std::string(p->d_name) != "..") arr.push_back(p->d_name);
    closedir(pDir);
    return arr;
  }

  std::string m_strDir;   // a fresh folder for each test
  std::string m_strFile;  // the INI file in it
};

#endif  // ZOUNDATA_TESTS_PLATFORM_INI_TEST_SUPPORT_H_
