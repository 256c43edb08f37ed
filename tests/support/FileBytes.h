// tests/support/FileBytes.h — whether a file is there, its whole bytes read
// and written, and the CRLF form of a text, for the suites' fixtures and
// checks.
#ifndef ZOUNDATA_TESTS_SUPPORT_FILEBYTES_H_
#define ZOUNDATA_TESTS_SUPPORT_FILEBYTES_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace zotest {

// TRUE when something (a file or a folder) is at the path.
inline bool FileExists(const std::string& strPath) {
  std::error_code ec;
  return std::filesystem::exists(strPath, ec);
}

// The bytes of a file, or "<missing>" when it cannot be opened.
inline std::string ReadBytes(const std::string& strPath) {
  std::ifstream in(strPath, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces the file with exactly these bytes.
inline void WriteBytes(const std::string& strPath, const std::string& strBytes) {
  std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
  out.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
}

// CRLF lines from LF text, as the INI engine writes a new file.
inline std::string Crlf(const std::string& strText) {
  std::string strOut;
  for (char ch : strText) {
    if (ch == '\n') strOut += '\r';
    strOut += ch;
  }
  return strOut;
}

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_FILEBYTES_H_
