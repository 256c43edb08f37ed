// tests/support/TempDir.h — a unique folder for one test, under $TMPDIR (or
// /tmp), removed with everything in it when the object goes (a folder that
// cannot be made or removed fails the test); its paths in POSIX and Windows
// form and its listing. Brings the file-bytes pair along.
#ifndef ZOUNDATA_TESTS_SUPPORT_TEMPDIR_H_
#define ZOUNDATA_TESTS_SUPPORT_TEMPDIR_H_

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FileBytes.h"

namespace zotest {

class CTempDir {
 public:
  CTempDir() {
#ifdef _WIN32
    // No mkdtemp: a random name under the system's temporary folder, made
    // with the first free one.
    std::random_device random;
    const std::filesystem::path root = std::filesystem::temp_directory_path();
    for (int i = 0; i < 100 && m_strPath.empty(); i++) {
      std::filesystem::path path = root / ("zotest." + std::to_string(random()));
      std::error_code ec;
      if (std::filesystem::create_directory(path, ec)) m_strPath = path.generic_string();
    }
    if (m_strPath.empty()) throw std::runtime_error("no temporary folder under " + root.string());
#else
    const char* pszRoot = getenv("TMPDIR");
    std::string strTemplate = (pszRoot != nullptr && pszRoot[0] != '\0') ? pszRoot : "/tmp";
    strTemplate += "/zotest.XXXXXX";
    std::vector<char> buf(strTemplate.begin(), strTemplate.end());
    buf.push_back('\0');
    // Without a folder no path of the test may be used (they would name
    // files at the root): the test stops here with the reason.
    if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + strTemplate);
    m_strPath = buf.data();
#endif
  }
  ~CTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_strPath, ec);
    EXPECT_FALSE(ec) << "could not remove " << m_strPath << ": " << ec.message();
  }
  CTempDir(const CTempDir&) = delete;
  CTempDir& operator=(const CTempDir&) = delete;

  // The folder's POSIX path.
  const std::string& Path() const { return m_strPath; }
  // The folder with a trailing '/', the way fnLoad takes it: fnLoad(Dir(),
  // "x") names Dir() + "Nx".
  std::string Dir() const { return m_strPath + "/"; }
  // The POSIX path of a name inside the folder.
  std::string File(const std::string& strName) const { return m_strPath + "/" + strName; }
  // The same in Windows form ('\\' separators), as the library builds paths.
  std::string WinFile(const std::string& strName) const { return ToWin(File(strName)); }
  static std::string ToWin(std::string str) {
    for (char& ch : str)
      if (ch == '/') ch = '\\';
    return str;
  }

  // The names inside the folder, sorted (empty when it holds nothing).
  std::vector<std::string> Names() const {
    std::vector<std::string> arr;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_strPath, ec))
      arr.push_back(entry.path().filename().string());
    std::sort(arr.begin(), arr.end());
    return arr;
  }

 private:
  std::string m_strPath;  // the folder
};

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_TEMPDIR_H_
