// fuzz/ini_fuzz.cpp — the INI engine on an arbitrary file with a sequence of
// reads and writes. Invariants: a read never copies more than it may and
// always ends the buffer, and a key the file would hold as a comment is
// never found; a write of text that would change the file's structure or
// that the file would not give back (a line break, a section name holding
// ']', a key holding '=' or beginning with '[' or ';') fails and changes no
// byte; an accepted write reads back, and every byte outside the changed
// line is kept.
//
// Input: two bytes of file length, the file, then operations of four bytes
// (kind, section, key, value). Built for code page 932 (ini_fuzz_cp932), the
// names and values also hold double-byte characters whose trail bytes look
// like '[', ']', '\\' or an ASCII letter that must not fold.
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "Profile.h"

namespace {

// Names a write may use: plain ones, and ones the engine must refuse.
const char* const kNames[] = {"a",   "A",     "sec", "Key", "x y", "k",     "count", "0001",
                              "a]b", "[b",    "=",   "k=v", "k\r", "k\nx",  "\r\n",  "é",
                              ";c",  " \t;c", "#c",  "k;c", "\tk", "k\x0B", " k ",   ""};
// Values: plain ones, and ones the engine must refuse.
const char* const kValues[] = {"1", "value", "two words", "x=y",   "[s]",     ";not a comment",
                               "",  "a\nb",  "a\rb",      " lead", "trail\t", "\"q\""};
// Under code page 932, names and values of double-byte characters too: trail
// bytes '[', ']', '\\', '@', 'A' and 'a' (the last two must not fold into
// one another), a full-width space before a key, '=' and ']' between them.
const char* const kWideNames[] = {"\x81[",    "\x81]x",   "\x83\\",   "\x83\x41",
                                  "\x83\x61", "\x82\x60", "\x82\x81", "\x81\x40k"};
const char* const kWideValues[] = {"\x83\\", "\x81\x40", "\x82\x60=\x81]"};
const bool kDoubleByte = ZO_FUZZ_CODE_PAGE == 932;

// The text n picks from arr, then (under a double-byte code page) arrWide.
template <size_t N, size_t M>
const char* Pick(const char* const (&arr)[N], const char* const (&arrWide)[M], uint8_t n) {
  const size_t i = n % (kDoubleByte ? N + M : N);
  return i < N ? arr[i] : arrWide[i - N];
}

const char kBlanks[] = " \t\v\f\x1a";  // what reads trim around names and values in the file

bool Breaks(const std::string& str) { return str.find_first_of("\r\n") != std::string::npos; }
// The first byte that is no blank, or 0.
char FirstNonBlank(const std::string& str) {
  size_t n = str.find_first_not_of(kBlanks);
  return n == std::string::npos ? '\0' : str[n];
}
bool KeyOk(const std::string& str) {
  if (Breaks(str) || str.find('=') != std::string::npos) return false;
  return FirstNonBlank(str) != '[' && FirstNonBlank(str) != ';';
}
bool SectionOk(const std::string& str) { return !Breaks(str) && str.find(']') == std::string::npos; }
// Plain names and values: no blanks at either end, no quotes, so that they
// read back exactly as written.
bool Plain(const std::string& str) {
  if (str.empty()) return true;
  if (strchr(kBlanks, str.front()) != nullptr || strchr(kBlanks, str.back()) != nullptr) return false;
  if (str.front() == '"' || str.front() == '\'') return false;
  return str.find_first_of("\r\n") == std::string::npos;
}

// The file cut into lines at every CR and LF: at its bytes, or, behind the
// UTF-16 little-endian mark, at its 16-bit units (there a byte 0x0D or 0x0A
// may be half of another character).
std::vector<std::string> Lines(const std::string& str) {
  const size_t nUnit = str.size() >= 2 && str[0] == '\xff' && str[1] == '\xfe' ? 2 : 1;
  std::vector<std::string> arr(1);
  for (size_t i = 0; i < str.size(); i += nUnit) {
    const std::string strUnit = str.substr(i, nUnit);
    const bool bBreak =
        (strUnit[0] == '\r' || strUnit[0] == '\n') && (nUnit == 1 || strUnit == std::string(1, strUnit[0]) + '\0');
    if (bBreak)
      arr.emplace_back();
    else
      arr.back() += strUnit;
  }
  return arr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize) {
  zofuzz::UseCodePage();
  zofuzz::CInput in(pData, nSize);
  size_t nFile = in.Byte();
  nFile |= static_cast<size_t>(in.Byte()) << 8;
  std::string strFile = in.Bytes(nFile);
  std::string strPath = zofuzz::Folder() + "/f.ini";
  zofuzz::WriteBytes(strPath, reinterpret_cast<const uint8_t*>(strFile.data()), strFile.size());

  for (int nOps = 0; !in.Empty() && nOps < 64; nOps++) {
    uint8_t nKind = in.Byte();
    std::string strSection = Pick(kNames, kWideNames, in.Byte());
    std::string strKey = Pick(kNames, kWideNames, in.Byte());
    uint8_t nValue = in.Byte();
    std::string strValue = nValue < 200 ? Pick(kValues, kWideValues, nValue) : in.Bytes(nValue - 200);
    strValue = strValue.substr(0, strValue.find('\0'));  // the write sees it up to its NUL
    if (nKind % 2 == 0) {
      // A read into a buffer of a chosen size, with a guard byte past it.
      DWORD nBuf = nKind % 3 == 0 ? 4096 : nKind % 9;
      std::vector<char> buf(nBuf + 1, '\x7f');
      bool bList = nKind % 5 == 0;
      DWORD n = GetPrivateProfileStringA(bList ? nullptr : strSection.c_str(),
                                         bList || nKind % 7 == 0 ? nullptr : strKey.c_str(), "dflt", buf.data(), nBuf,
                                         strPath.c_str());
      FUZZ_CHECK(buf[nBuf] == '\x7f', "read wrote past its buffer");
      if (!bList && nKind % 7 != 0 && FirstNonBlank(strKey) == ';' && nBuf >= 5) {
        FUZZ_CHECK(std::string(buf.data(), n) == "dflt", "a comment was found as a key: " + strKey);
      }
      if (nBuf > 0) {
        FUZZ_CHECK(n <= nBuf - 1, "read copied too much");
        FUZZ_CHECK(buf[n] == '\0', "read did not end the buffer");
      } else {
        FUZZ_CHECK(n == 0, "read into no buffer");
      }
      continue;
    }
    std::string strBefore = zofuzz::ReadBytes(strPath);
    BOOL bWritten = WritePrivateProfileStringA(strSection.c_str(), strKey.c_str(), strValue.c_str(), strPath.c_str());
    std::string strAfter = zofuzz::ReadBytes(strPath);
    std::string strWhat = "[" + strSection + "] " + strKey + "=" + strValue;
    bool bStructure = !SectionOk(strSection) || !KeyOk(strKey) || Breaks(strValue);
    if (bStructure) {
      FUZZ_CHECK(!bWritten, "text that changes the structure was written: " + strWhat);
    }
    if (!bWritten) {
      FUZZ_CHECK(strBefore == strAfter, "a failed write changed the file: " + strWhat);
      continue;
    }
    // The value reads back.
    const std::string& strExpect = strValue;
    if (Plain(strSection) && Plain(strKey) && !strKey.empty() && Plain(strExpect)) {
      std::vector<char> buf(4096);
      DWORD n = GetPrivateProfileStringA(strSection.c_str(), strKey.c_str(), "\x01", buf.data(), 4096, strPath.c_str());
      FUZZ_CHECK(std::string(buf.data(), n) == strExpect, "written key reads back otherwise: " + strWhat);
    }
    // Only one line changed, or a few added (a key, a section and its key).
    std::vector<std::string> arrBefore = Lines(strBefore), arrAfter = Lines(strAfter);
    size_t nHead = 0;
    while (nHead < arrBefore.size() && nHead < arrAfter.size() && arrBefore[nHead] == arrAfter[nHead]) nHead++;
    size_t nTail = 0;
    while (nTail < arrBefore.size() - nHead && nTail < arrAfter.size() - nHead &&
           arrBefore[arrBefore.size() - 1 - nTail] == arrAfter[arrAfter.size() - 1 - nTail])
      nTail++;
    FUZZ_CHECK(arrBefore.size() - nHead - nTail <= 1, "more than one line changed: " + strWhat);
    FUZZ_CHECK(arrAfter.size() - nHead - nTail <= 7, "too much text added: " + strWhat);
  }
  return 0;
}
