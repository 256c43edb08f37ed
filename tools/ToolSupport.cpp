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

// Gives the commands their shared rules for turning text into values and values into text: kind
// and back-end names, quoting, JSON, numbers, paths and glob patterns. No function keeps state
// between calls, so they can be called in any order. gfnJsonText and gfnBytesFromJson are a pair,
// and what the first writes the second must read back byte for byte. The parsers report failure in
// their result, while gfnBytesFromJson and gfnCheckToolPath throw CToolError. A name's index in
// this table is its kind number, so the order of the entries is fixed.
const char* const g_apszKindNames[4] = {"int", "string", "int-list", "string-list"};

int gfnKindFromName(const std::string& strKind) {
  for (int nKind = 0; nKind < 4; nKind++) {
    if (strKind == g_apszKindNames[nKind]) return nKind;
  }
  return -1;
}

// Anything but BACKEND_INI reads as "container", BACKEND_DETECT included, so callers settle the
// back end first.
const char* gfnBackEndName(EBackEnd eBackEnd) { return eBackEnd == BACKEND_INI ? "INI" : "container"; }

std::string gfnQuote(const std::string& str) {
  std::string strOut = "\"";
  // The loop variable is unsigned because a signed char would make bytes from 0x80 up negative,
  // and the test for control bytes below would then escape them.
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
    // 0xC0 and 0xC1 could only begin overlong two-byte forms, so the range starts at 0xC2 and the
    // check after decoding needs no two-byte case.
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
    // The last continuation byte is at n + nMore, which must lie inside the text. With nLen 3, n 1
    // and nMore 2, 3 - 1 <= 2 refuses it.
    if (nLen - n <= nMore) return false;
    for (size_t k = 1; k <= nMore; k++) {
      unsigned char chNext = static_cast<unsigned char>(str[n + k]);
      if ((chNext & 0xC0) != 0x80) return false;
      uCode = (uCode << 6) | (chNext & 0x3F);
    }
    // E0 80 80 decodes to 0 and is overlong, ED A0 80 gives the surrogate 0xD800, and F4 90 80 80
    // gives 0x110000, past the last code point.
    if ((nMore == 2 && uCode < 0x800) || (nMore == 3 && uCode < 0x10000) || uCode > 0x10FFFF ||
        (uCode >= 0xD800 && uCode <= 0xDFFF))
      return false;
    n += nMore + 1;
  }
  return true;
}

nlohmann::ordered_json gfnJsonText(const std::string& str) {
  // The JSON library throws when it prints a string that is not UTF-8, so such bytes must never
  // get into a string value.
  if (fnIsUtf8(str)) return nlohmann::ordered_json(str);
  static const char s_szDigits[] = "0123456789abcdef";
  std::string strHex;
  for (unsigned char ch : str) {
    strHex += s_szDigits[ch >> 4];
    strHex += s_szDigits[ch & 15];
  }
  return nlohmann::ordered_json{{"hex", strHex}};
}

std::string gfnBytesFromJson(const nlohmann::ordered_json& j, const std::string& strWhere) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_object() && j.size() == 1 && j.contains("hex") && j["hex"].is_string()) {
    const std::string strHex = j["hex"].get<std::string>();
    std::string strBytes;
    auto fnDigit = [](char ch) -> int {
      if (ch >= '0' && ch <= '9') return ch - '0';
      if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
      if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
      return -1;
    };
    for (size_t i = 0; i + 1 < strHex.size(); i += 2) {
      const int nHigh = fnDigit(strHex[i]), nLow = fnDigit(strHex[i + 1]);
      if (nHigh < 0 || nLow < 0) break;
      strBytes += static_cast<char>(nHigh * 16 + nLow);
    }
    // A bad digit or an odd digit left over makes the byte count fall short: "0aF" yields one
    // byte, and 2 is not 3. An empty hex text passes as no bytes.
    if (strBytes.size() * 2 == strHex.size()) return strBytes;
  }
  throw CToolError(ZO_EXIT_USAGE, strWhere + " is neither a text nor {\"hex\": \"...\"} with two hex digits a byte");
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
  const size_t nSign = !strText.empty() && (strText[0] == '+' || strText[0] == '-') ? 1 : 0;
  if (strText.size() == nSign || strText.find_first_not_of("0123456789", nSign) != std::string::npos) return false;
  errno = 0;
  char* pszEnd = NULL;
  const long lValue = strtol(strText.c_str(), &pszEnd, 10);
  // Where long has 64 bits, 2147483648 parses and the INT_MAX test refuses it; where it has 32,
  // strtol sets errno, which is why errno is cleared first. nValue is left alone on failure.
  if (errno != 0 || *pszEnd != '\0' || lValue < INT_MIN || lValue > INT_MAX) return false;
  nValue = static_cast<int>(lValue);
  return true;
}

std::string gfnLowerAscii(std::string str) {
  for (char& ch : str) {
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  }
  return str;
}

std::string gfnCannotCarry(EBackEnd eBackEnd, const std::string& strText, bool bListName) {
  const size_t nNul = strText.find('\0');
  const std::string strNul = nNul == std::string::npos ? std::string()
                                                       : "holds a NUL byte at offset " + std::to_string(nNul) +
                                                             ", where the store would cut it";
  if (eBackEnd != BACKEND_INI) return strNul;
  switch (gfnIniCarryFault(strText.data(), strText.size())) {
    case INI_LINE_BREAK:
      return "holds a line break";
    case INI_NUL:
      return strNul;
    case INI_BLANK_END:
      return "begins or ends with a blank, which an INI file trims";
    case INI_QUOTED:
      return "is wrapped in quotes, which an INI file strips";
    default:
      break;
  }
  // Tested last, so a list name with several faults is reported by the one gfnIniCarryFault finds.
  if (bListName && strText.find('=') != std::string::npos) return "holds '=', which a key cannot";
  return std::string();
}

namespace {

// Whether ch is in the set that begins at strPattern[n] (just after '['),
// and where the set ends (the index after its ']'); npos when no ']' closes
// it, and then '[' is a byte like any other.
bool sfnInSet(const std::string& strPattern, size_t n, unsigned char ch, size_t& nEnd) {
  bool bNegate = false, bIn = false;
  if (n < strPattern.size() && (strPattern[n] == '!' || strPattern[n] == '^')) {
    bNegate = true;
    n++;
  }
  // A ']' in first place, also right after the negation, is a member and not the end: "[]a]" holds
  // ']' and 'a'.
  for (bool bFirst = true; n < strPattern.size(); bFirst = false) {
    if (strPattern[n] == ']' && !bFirst) {
      nEnd = n + 1;
      return bIn != bNegate;
    }
    if (strPattern[n] == '\\' && n + 1 < strPattern.size()) n++;
    const unsigned char chLow = static_cast<unsigned char>(strPattern[n]);
    unsigned char chHigh = chLow;
    // A '-' just before the closing ']' is a member, so "[a-]" holds 'a' and '-'. A range written
    // backwards, such as "[z-a]", holds nothing.
    if (n + 2 < strPattern.size() && strPattern[n + 1] == '-' && strPattern[n + 2] != ']') {
      n += 2;
      if (strPattern[n] == '\\' && n + 1 < strPattern.size()) n++;
      chHigh = static_cast<unsigned char>(strPattern[n]);
    }
    if (ch >= chLow && ch <= chHigh) bIn = true;
    n++;
  }
  nEnd = std::string::npos;
  return false;
}

}  // namespace

bool gfnGlobMatch(const std::string& strPattern, const std::string& strText) {
  // The classic walk with one point to return to: the last '*' and the text
  // position it stands at. A later '*' makes every earlier one settled, so
  // no more than one is ever retried.
  size_t p = 0, t = 0;
  size_t pStar = std::string::npos, tStar = 0;
  while (t < strText.size()) {
    const unsigned char ch = static_cast<unsigned char>(strText[t]);
    if (p < strPattern.size()) {
      const char chPattern = strPattern[p];
      if (chPattern == '*') {
        pStar = ++p;
        tStar = t;
        continue;
      }
      if (chPattern == '?') {
        p++;
        t++;
        continue;
      }
      if (chPattern == '[') {
        size_t nEnd = 0;
        const bool bIn = sfnInSet(strPattern, p + 1, ch, nEnd);
        // A closed set that does not hold ch falls through to the retry at the last '*'; an
        // unclosed one leaves '[' to be matched as itself.
        if (nEnd != std::string::npos) {
          if (bIn) {
            p = nEnd;
            t++;
            continue;
          }
        } else if (ch == '[') {
          p++;
          t++;
          continue;
        }
      } else {
        size_t nAt = p;
        if (chPattern == '\\' && p + 1 < strPattern.size()) nAt++;
        if (static_cast<unsigned char>(strPattern[nAt]) == ch) {
          p = nAt + 1;
          t++;
          continue;
        }
      }
    }
    // On a mismatch the last '*' takes one more byte and matching resumes behind it. For "a*bc" on
    // "abbc", 'c' fails against the second 'b', so t goes back to 2 and "bc" then matches. Without
    // a '*' there is nothing to retry.
    if (pStar == std::string::npos) return false;
    p = pStar;
    t = ++tStar;
  }
  while (p < strPattern.size() && strPattern[p] == '*') p++;
  // The text is used up here, so any pattern byte left over, such as the '?' of "a?" on "a", means
  // no match.
  return p == strPattern.size();
}

bool gfnPathExists(const std::string& strPath) {
  struct stat st;
  // stat follows symbolic links, so a link whose target is gone counts as absent, as does a path
  // that may not be examined.
  return stat(strPath.c_str(), &st) == 0;
}

long long gfnFileSize(const std::string& strPath) {
  struct stat st;
  if (stat(strPath.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_size);
}
