// tools/ToolSupport.cpp — exit statuses, kind names, quoting and JSON text.
#include "ToolSupport.h"

#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "IniCarry.h"

// Holds the small helpers the commands build on: kind names to numbers, bytes to quoted or JSON
// text, text to integers, and checks on paths and INI text. A kind's number is its position in the
// table below, so reordering the names renumbers the kinds. The path check reports a refusal by
// throwing CToolError; the other helpers give their answer in the return value and leave the
// caller to act on it.
const char* const g_apszKindNames[4] = {"int", "string", "int-list", "string-list"};

int gfnKindFromName(const std::string& strKind) {
  for (int nKind = 0; nKind < 4; nKind++) {
    if (strKind == g_apszKindNames[nKind]) return nKind;
  }
  return -1;
}

const char* gfnBackEndName(EBackEnd eBackEnd) { return eBackEnd == BACKEND_INI ? "INI" : "container"; }

std::string gfnQuote(const std::string& str) {
  std::string strOut = "\"";
  // Read as unsigned, so bytes of 0x80 and above do not compare as negative and fall under the
  // control-byte test.
  for (unsigned char ch : str) {
    switch (ch) {
      case '"':
        strOut += "\\\"";
        break;
      case '\\':
        strOut += "\\\\";
        break;
      case '\n':
        strOut += "\\n";
        break;
      case '\r':
        strOut += "\\r";
        break;
      case '\t':
        strOut += "\\t";
        break;
      default:
        if (ch < 0x20 || ch == 0x7F) {
          char szHex[8];
          snprintf(szHex, sizeof szHex, "\\x%02X", ch);
          strOut += szHex;
        } else {
          strOut += static_cast<char>(ch);
        }
    }
  }
  return strOut + "\"";
}

// True when the bytes are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), which is what JSON text must be.
static bool fnIsUtf8(const std::string& str) {
  size_t n = 0;
  const size_t nLen = str.size();
  while (n < nLen) {
    unsigned char ch = static_cast<unsigned char>(str[n]);
    size_t nMore;
    unsigned int uCode;
    if (ch < 0x80) {
      n++;
      continue;
    }
    // 0xC0 and 0xC1 could only begin overlong forms and 0x80 to 0xBF only continue a character, so
    // none of them is accepted as a lead byte.
    if (ch >= 0xC2 && ch <= 0xDF) {
      nMore = 1;
      uCode = ch & 0x1F;
    } else if (ch >= 0xE0 && ch <= 0xEF) {
      nMore = 2;
      uCode = ch & 0x0F;
    } else if (ch >= 0xF0 && ch <= 0xF4) {
      nMore = 3;
      uCode = ch & 0x07;
    } else
      return false;
    // The remaining length includes the lead byte, so it must exceed nMore; a character cut off at
    // the end is refused before its missing bytes are read.
    if (nLen - n <= nMore) return false;
    for (size_t k = 1; k <= nMore; k++) {
      unsigned char chNext = static_cast<unsigned char>(str[n + k]);
      if ((chNext & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
      uCode = (uCode << 6) | (chNext & 0x3F);
    }
    // E0 80 80 decodes to 0 and fails as overlong; ED A0 80 decodes to 0xD800 and fails as a
    // surrogate.
    if ((nMore == 2 && uCode < 0x800) || (nMore == 3 && uCode < 0x10000) || uCode > 0x10FFFF ||
        (uCode >= 0xD800 && uCode <= 0xDFFF))
      return false;
    n += nMore + 1;
  }
  return true;
}

nlohmann::ordered_json gfnJsonText(const std::string& str) {
  if (fnIsUtf8(str)) return nlohmann::ordered_json(str);
  static const char s_szDigits[] = "0123456789abcdef";
  std::string strHex;
  for (unsigned char ch : str) {
    // High half first, so byte 0x0A becomes "0a".
    strHex += s_szDigits[ch >> 4];
    strHex += s_szDigits[ch & 15];
  }
  return nlohmann::ordered_json{{"hex", strHex}};
}

void gfnCheckToolPath(const std::string& strPath) {
  if (strPath.empty()) throw CToolError(ZO_EXIT_USAGE, "the file name is empty");
#ifdef _WIN32
  // Both separate folders there and nothing is translated; a wildcard is
  // no part of a file name, and the store's search for its file would
  // match others with it.
  if (strPath.find_first_of("*?") != std::string::npos)
    throw CToolError(ZO_EXIT_USAGE, strPath,
                     "a path holding '*' or '?' is not supported (no Windows file name holds one)");
#else
  if (strPath.find('\\') != std::string::npos || strPath.find('*') != std::string::npos)
    throw CToolError(ZO_EXIT_USAGE, strPath,
                     "a path holding '\\' or '*' is not supported (the library reads '\\' as '/' and '*' as '_')");
#endif
}

bool gfnParseInt(const std::string& strText, int& nValue) {
  // strtol skips leading blanks and stops at a NUL, so both are refused beforehand.
  if (strText.empty() || isspace(static_cast<unsigned char>(strText[0])) || strText.find('\0') != std::string::npos)
    return false;
  // strtol sets errno on overflow but does not clear it on success.
  errno = 0;
  char* pszEnd = NULL;
  const long lValue = strtol(strText.c_str(), &pszEnd, 10);
  // "12x" stops at 'x' and a lone "-" at its start, so both fail; nValue is written only on
  // success.
  if (errno != 0 || *pszEnd != '\0' || lValue < INT_MIN || lValue > INT_MAX) return false;
  nValue = static_cast<int>(lValue);
  return true;
}

std::string gfnLowerAscii(std::string str) {
  // Compares byte ranges rather than calling tolower, so the locale has no influence.
  for (char& ch : str) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return str;
}

std::string gfnIniCannotCarry(const std::string& strText, bool bListName) {
  switch (gfnIniCarryFault(strText.data(), strText.size())) {
    case INI_LINE_BREAK:
      return "holds a line break";
    case INI_NUL:
      return "holds a NUL byte";
    case INI_BLANK_END:
      return "begins or ends with a blank, which an INI file trims";
    case INI_QUOTED:
      return "is wrapped in quotes, which an INI file strips";
    default:
      break;
  }
  // "a=b" passes as a value but not as a list name.
  if (bListName && strText.find('=') != std::string::npos) return "holds '=', which a key cannot";
  return std::string();
}

bool gfnPathExists(const std::string& strPath) {
  struct stat st;
  // Any stat failure counts as absent, including a folder that may not be searched.
  return stat(strPath.c_str(), &st) == 0;
}

long long gfnFileSize(const std::string& strPath) {
  struct stat st;
  // An empty file gives 0, which stays distinct from the failure value.
  if (stat(strPath.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}
