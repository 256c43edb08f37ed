// tests/support/HostileFiles.h — data files crafted to make a load slow or
// large, of about a chosen size, and genuine stores to compare them with:
// for the hostile-load benchmark (1 MB, 10 MB) and the reliability suite's
// hostile tests (smaller sizes).
//
// The colliding shapes hold names that all share the low 32 bits of their
// hash under XXH3 with its published secret: the names an attacker who
// reads this code would make if the tables' hash had no key of the
// process. Eight-byte inputs of XXH3 can be inverted (every step of its
// 4-to-8-byte path is a bijection), so such names are computed, not searched.
#ifndef ZOUNDATA_TESTS_SUPPORT_HOSTILEFILES_H_
#define ZOUNDATA_TESTS_SUPPORT_HOSTILEFILES_H_

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "NameHash.h"  // XXH3 inline, with its published secret

namespace zotest {

// --- Names that collide under XXH3 without a key ------------------------------

inline uint64_t HostileRotl(uint64_t n, int nBits) { return (n << nBits) | (n >> (64 - nBits)); }

// The 8-byte input whose unkeyed XXH3-64 is nHash.
inline std::string HostileInvertXxh3(uint64_t nHash) {
  const uint64_t kPrime = 0x9FB21C651E98DF25ull;
  // The inverse of kPrime modulo 2^64, by Newton's iteration.
  uint64_t nInverse = kPrime;
  for (int i = 0; i < 6; i++) nInverse *= 2 - kPrime * nInverse;
  uint64_t h = nHash;
  h ^= (h >> 28) ^ (h >> 56);  // undoes h ^= h >> 28
  h *= nInverse;
  h ^= (h >> 35) + 8;  // h ^= (h >> 35) + len is its own inverse
  h *= nInverse;
  // h ^= rotl(h, 49) ^ rotl(h, 24) is a linear map L with L^64 = 1 (over
  // GF(2), as R^64 = 1 for the rotation R): its inverse is L^63.
  for (int i = 0; i < 63; i++) h ^= HostileRotl(h, 49) ^ HostileRotl(h, 24);
  uint64_t nFlip1, nFlip2;
  memcpy(&nFlip1, XXH3_kSecret + 8, 8);
  memcpy(&nFlip2, XXH3_kSecret + 16, 8);
  const uint64_t nInput = h ^ (nFlip1 ^ nFlip2);
  // The input's first four bytes are its high half, the last four its low.
  const uint32_t nFirst = static_cast<uint32_t>(nInput >> 32), nLast = static_cast<uint32_t>(nInput);
  std::string strName(8, '\0');
  for (int i = 0; i < 4; i++) {
    strName[i] = static_cast<char>((nFirst >> (8 * i)) & 0xFF);
    strName[4 + i] = static_cast<char>((nLast >> (8 * i)) & 0xFF);
  }
  return strName;
}

// Where the names go: container entries take any bytes but none of the
// store's own names; INI keys and sections take no line break, zero, '='
// (keys), ']' (sections), upper-case letter (the fold would change the
// hash), blank at either end, nor a comment or header opening.
enum class HostileNames { Container, IniKey, IniSection };

inline bool HostileNameFits(const std::string& str, HostileNames where) {
  if (where == HostileNames::Container) return str.find('\0') == std::string::npos && str.compare(0, 1, "m") != 0;
  for (unsigned char ch : str) {
    if (ch == 0 || ch == '\r' || ch == '\n' || (ch >= 'A' && ch <= 'Z')) return false;
    if (where == HostileNames::IniKey && ch == '=') return false;
    if (where == HostileNames::IniSection && ch == ']') return false;
  }
  auto fnBlank = [](unsigned char ch) { return ch == ' ' || ch == '\t' || (ch >= 0x0A && ch <= 0x0D) || ch == 0x1A; };
  return !fnBlank(str.front()) && !fnBlank(str.back()) && str.front() != ';' && str.front() != '[';
}

// nNames distinct 8-byte names whose unkeyed XXH3-64 all end in 32 zero bits.
inline std::vector<std::string> HostileCollidingNames(size_t nNames, HostileNames where) {
  std::vector<std::string> arr;
  arr.reserve(nNames);
  for (uint64_t k = 1; arr.size() < nNames; k++) {
    std::string strName = HostileInvertXxh3(k << 32);
    if (HostileNameFits(strName, where)) arr.push_back(strName);
  }
  return arr;
}

// --- Container images ----------------------------------------------------------

inline void HostilePut32(std::string& str, uint32_t n) {
  for (int i = 0; i < 4; i++) str += static_cast<char>((n >> (8 * i)) & 0xFF);
}

// A container image of these (name, data) entries, checksum included.
inline std::string HostileContainer(const std::vector<std::pair<std::string, std::string>>& arrEntries) {
  std::string str = "ZOSSFILE";
  HostilePut32(str, 1);
  HostilePut32(str, static_cast<uint32_t>(arrEntries.size()));
  for (const auto& entry : arrEntries) {
    HostilePut32(str, static_cast<uint32_t>(entry.first.size()));
    str += entry.first;
    HostilePut32(str, static_cast<uint32_t>(entry.second.size()));
    str += entry.second;
  }
  const uint64_t nSum = XXH3_64bits(str.data(), str.size());
  HostilePut32(str, static_cast<uint32_t>(nSum));
  HostilePut32(str, static_cast<uint32_t>(nSum >> 32));
  return str;
}

inline std::string HostileInt(int n) {
  std::string str;
  HostilePut32(str, static_cast<uint32_t>(n));
  return str;
}

// --- The crafted shapes --------------------------------------------------------

// A crafted file: its name, whether it is an INI file, its bytes, and
// whether a load may succeed (it is within the bound) or must fail.
struct SHostileFile {
  std::string strShape;
  bool bIni;
  std::string strBytes;
  bool bLoads;
};

// The shortest lines in a section the store reads, where its look-ups make
// the INI engine index the section's keys: empty lines, keys of the empty
// name ("=", two bytes a line, all of one name), and keys of two-byte names.
// After a run of the store's own keys in order, the same lines make the
// engine check the section's names for repeats instead. Each about nBytes.
inline std::vector<SHostileFile> HostileShortLineShapes(size_t nBytes) {
  std::vector<SHostileFile> arr;
  std::string strEmpty = "[m]\n";
  strEmpty.append(nBytes - strEmpty.size(), '\n');
  arr.push_back({"empty lines in the count section", true, strEmpty, true});
  std::string strKeys = "[m]\n";
  while (strKeys.size() < nBytes) strKeys += "=\n";
  arr.push_back({"empty keys in the count section", true, strKeys, true});
  // The shortest lines that may each name a key of its own ("xy=", of 676
  // names in turn): the engine's table has room for every one of them.
  std::string strTwo = "[m]\n";
  for (size_t i = 0; strTwo.size() < nBytes; i++) {
    strTwo += static_cast<char>('a' + i % 26);
    strTwo += static_cast<char>('a' + i / 26 % 26);
    strTwo += "=\n";
  }
  arr.push_back({"two-byte keys in the count section", true, strTwo, true});
  std::string strRun = "[m]\ni_c=20\n[i_v]\n";
  for (int i = 0; i < 20; i++) strRun += "n" + std::to_string(i) + "=a\nv" + std::to_string(i) + "=1\n";
  std::string strRunEmpty = strRun;
  while (strRun.size() < nBytes) strRun += "=\n";
  arr.push_back({"empty keys after the store's keys", true, strRun, true});
  strRunEmpty.append(nBytes - strRunEmpty.size(), '\n');
  arr.push_back({"empty lines after the store's keys", true, strRunEmpty, true});
  return arr;
}

// Every crafted shape of about nBytes bytes, in both back ends where the
// shape has a form in each.
inline std::vector<SHostileFile> HostileShapes(size_t nBytes) {
  std::vector<SHostileFile> arr;
  // One list whose name fills the file, counted with as many elements as
  // the file has bytes: each element's key would repeat the whole name.
  {
    const std::string strName(nBytes, 'l');
    const int nCount = static_cast<int>(nBytes);
    arr.push_back({"long list name", true,
                   "[m]\r\nia_c=1\r\n[ia_v]\r\nn0=" + strName + "\r\nc0=" + std::to_string(nCount) + "\r\n", false});
    arr.push_back({"long list name", false,
                   HostileContainer({{"mia_c", HostileInt(1)}, {"ia_vn0", strName}, {"ia_vc0", HostileInt(nCount)}}),
                   false});
  }
  // One long text named as the element of many string lists of the same
  // name: each list would copy it again.
  {
    const std::string strText(nBytes / 2, 't');
    const int nLists = static_cast<int>(nBytes / 40);
    std::string strIni = "[m]\r\nsa_c=" + std::to_string(nLists) + "\r\n[sa_v]\r\nsv_l_0=" + strText + "\r\n";
    std::vector<std::pair<std::string, std::string>> arrEntries = {{"msa_c", HostileInt(nLists)},
                                                                   {"sa_vsv_l_0", strText}};
    for (int i = 0; i < nLists; i++) {
      strIni += "n" + std::to_string(i) + "=l\r\nc" + std::to_string(i) + "=1\r\n";
      arrEntries.push_back({"sa_vn" + std::to_string(i), "l"});
      arrEntries.push_back({"sa_vc" + std::to_string(i), HostileInt(1)});
    }
    arr.push_back({"one text named by many lists", true, strIni, false});
    arr.push_back({"one text named by many lists", false, HostileContainer(arrEntries), false});
  }
  // Keys and sections and container names that would all fall into one
  // chain of an unkeyed table. The store's own keys come last, so that a
  // look-up must index the section (or the container) to find them.
  {
    const size_t nNames = nBytes / 11;
    std::string strKeys = "[m]\r\ni_c=1\r\n[i_v]\r\n";
    for (const std::string& strName : HostileCollidingNames(nNames, HostileNames::IniKey))
      strKeys += strName + "=1\r\n";
    strKeys += "n0=x\r\nv0=5\r\n";
    arr.push_back({"colliding INI keys", true, strKeys, true});
    std::string strSections = "[m]\r\ni_c=1\r\n";
    for (const std::string& strName : HostileCollidingNames(nNames, HostileNames::IniSection))
      strSections += "[" + strName + "]\r\n";
    strSections += "[i_v]\r\nn0=x\r\nv0=5\r\n";
    arr.push_back({"colliding INI sections", true, strSections, true});
    std::vector<std::pair<std::string, std::string>> arrEntries;
    for (const std::string& strName : HostileCollidingNames(nBytes / 16, HostileNames::Container))
      arrEntries.push_back({strName, ""});
    arrEntries.push_back({"mi_c", HostileInt(1)});
    arrEntries.push_back({"i_vn0", "x"});
    arrEntries.push_back({"i_vv0", HostileInt(5)});
    arr.push_back({"colliding container names", false, HostileContainer(arrEntries), true});
  }
  // As many entries as the bound allows, every key missing: the most
  // entries a file of this size can make.
  {
    const int nCount = static_cast<int>(nBytes / 15);
    const std::string strHead = "[m]\r\ni_c=" + std::to_string(nCount) + "\r\n;";
    arr.push_back({"most entries the bound allows", true, strHead + std::string(nBytes - strHead.size(), 'p'), true});
    arr.push_back({"most entries the bound allows", false,
                   HostileContainer({{"mi_c", HostileInt(nCount)}, {"pad", std::string(nBytes, 'p')}}), true});
    const int nElements = static_cast<int>(nBytes / 12);
    const std::string strList = "[m]\r\nsa_c=1\r\n[sa_v]\r\nc0=" + std::to_string(nElements) + "\r\n;";
    arr.push_back({"most elements the bound allows", true, strList + std::string(nBytes - strList.size(), 'p'), true});
    arr.push_back(
        {"most elements the bound allows", false,
         HostileContainer(
             {{"msa_c", HostileInt(1)}, {"sa_vc0", HostileInt(nElements)}, {"pad", std::string(nBytes, 'p')}}),
         true});
  }
  // Lines and sections as short as they come: what the INI engine keeps
  // per line and per section.
  arr.push_back({"empty lines", true, std::string(nBytes, '\n'), true});
  {
    std::string str;
    for (size_t i = 0; str.size() < nBytes; i++) str += "[" + std::to_string(i) + "]\n";
    arr.push_back({"short sections", true, str, true});
    // Headers as short as they come: "[" alone, every section of the one
    // empty name; and names of a few bytes, all different, without the ']'
    // a header does without.
    std::string strBare;
    while (strBare.size() < nBytes) strBare += "[\n";
    arr.push_back({"bare headers", true, strBare, true});
    const std::string strDigits = "0123456789abcdefghijklmnopqrstuvwxyz!#$%&()*+,-./:<>?@^_{|}~";
    std::string strShort;
    for (size_t i = 0; strShort.size() < nBytes; i++) {
      strShort += '[';
      for (size_t k = i;; k /= strDigits.size()) {
        strShort += strDigits[k % strDigits.size()];
        if (k < strDigits.size()) break;
      }
      strShort += '\n';
    }
    arr.push_back({"short headers", true, strShort, true});
    std::string strKeys = "[s]\n";
    for (size_t i = 0; strKeys.size() < nBytes; i++) strKeys += std::to_string(i) + "=\n";
    arr.push_back({"short keys", true, strKeys, true});
  }
  // The shortest lines where the store looks keys up.
  for (SHostileFile& file : HostileShortLineShapes(nBytes)) arr.push_back(std::move(file));
  // The smallest container entries.
  {
    std::vector<std::pair<std::string, std::string>> arrEntries;
    for (size_t i = 0; arrEntries.size() * 13 < nBytes; i++) arrEntries.push_back({std::to_string(i), ""});
    arr.push_back({"short container entries", false, HostileContainer(arrEntries), true});
  }
  return arr;
}

}  // namespace zotest

#endif  // ZOUNDATA_TESTS_SUPPORT_HOSTILEFILES_H_
