// tests/platform/IniModel_test.cpp — the INI model against a plain
// reference model, over random files and random reads and edits.
//
// The reference keeps a list of lines per section and answers every
// question by scanning it, the slow, obvious way. The files have sections
// that repeat (in other letter cases too), keys that repeat, and sections
// both shorter and far longer than the run after which the model stops
// comparing lines and checks a section's names instead; the reads walk
// sections in file order (the model's guess), skip around and go backwards
// (its index), and edits come in between.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "IniModel.h"

namespace {

// --- The reference ----------------------------------------------------------

bool fnBlank(unsigned char c) { return c == ' ' || c == '\t' || (c >= 0x0A && c <= 0x0D) || c == 0x1A; }

std::string fnTrim(std::string_view sv) {
  size_t b = 0, e = sv.size();
  while (b < e && fnBlank(static_cast<unsigned char>(sv[b]))) ++b;
  while (e > b && fnBlank(static_cast<unsigned char>(sv[e - 1]))) --e;
  return std::string(sv.substr(b, e - b));
}

// A name passed in loses spaces only.
std::string fnTrimSpaces(std::string_view sv) {
  size_t b = 0, e = sv.size();
  while (b < e && sv[b] == ' ') ++b;
  while (e > b && sv[e - 1] == ' ') --e;
  return std::string(sv.substr(b, e - b));
}

std::string fnLower(std::string_view sv) {
  std::string str(sv);
  for (char& c : str)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return str;
}

const char* const g_arrEol[] = {"", "\n", "\r\n", "\r"};

class CRefModel {
 public:
  explicit CRefModel(const std::string& strFile) {
    m_arrSections.push_back(CSection{-1, "", {}, false});
    size_t i = 0;
    while (i < strFile.size()) {
      size_t e = i;
      while (e < strFile.size() && strFile[e] != '\n' && strFile[e] != '\r') ++e;
      CLine line{strFile.substr(i, e - i), 0, false, false};
      if (e < strFile.size()) {
        if (strFile[e] == '\n')
          line.m_nEol = 1;
        else if (e + 1 < strFile.size() && strFile[e + 1] == '\n')
          line.m_nEol = 2;
        else
          line.m_nEol = 3;
        if (m_nEol == 0) m_nEol = line.m_nEol;
      }
      i = e + (line.m_nEol == 2 ? 2 : line.m_nEol == 0 ? 0 : 1);
      m_arrLines.push_back(line);
      std::string strName;
      const int iLine = static_cast<int>(m_arrLines.size() - 1);
      if (fnHeader(m_arrLines.back(), &strName))
        m_arrSections.push_back(CSection{iLine, strName, {}, false});
      else
        m_arrSections.back().m_arrLines.push_back(iLine);
    }
    if (m_nEol == 0) m_nEol = 2;
  }

  bool FindValue(std::string_view svSection, std::string_view svKey, std::string* pstrValue) const {
    const int iSection = fnSection(svSection);
    if (iSection < 0) return false;
    const int iLine = fnKey(iSection, svKey);
    if (iLine < 0) return false;
    std::string strName, strRaw;
    fnSplit(m_arrLines[iLine], &strName, &strRaw);
    strRaw = fnTrim(strRaw.substr(0, strRaw.find('\0')));
    if (strRaw.size() >= 2 && (strRaw[0] == '"' || strRaw[0] == '\'') && strRaw.back() == strRaw[0])
      strRaw = strRaw.substr(1, strRaw.size() - 2);
    *pstrValue = strRaw;
    return true;
  }
  // Every live section, repeats included.
  std::string ListSections() const {
    std::string strOut;
    for (size_t i = 1; i < m_arrSections.size(); ++i)
      if (!m_arrSections[i].m_bDeleted) strOut += m_arrSections[i].m_strName + '\0';
    return strOut;
  }
  // Every key line of the section, repeats included.
  std::string ListKeys(std::string_view svSection) const {
    std::string strOut;
    const int iSection = fnSection(svSection);
    if (iSection < 0) return strOut;
    for (int iLine : m_arrSections[iSection].m_arrLines) {
      std::string strName, strRaw;
      if (fnSplit(m_arrLines[iLine], &strName, &strRaw)) strOut += strName + '\0';
    }
    return strOut;
  }
  bool SetValue(std::string_view svSection, std::string_view svKey, std::string_view svValue) {
    const std::string strSection = fnTrimSpaces(svSection), strKey = fnTrimSpaces(svKey);
    const std::string strValue(svValue);
    bool bChanged = false;
    int iSection = fnSection(strSection);
    if (iSection < 0) {
      m_arrLines.push_back(CLine{"[" + strSection + "]", m_nEol, false, false});
      m_arrSections.push_back(CSection{static_cast<int>(m_arrLines.size() - 1), fnTrim(strSection), {}, false});
      iSection = static_cast<int>(m_arrSections.size() - 1);
      bChanged = true;
    }
    const int iLine = fnKey(iSection, strKey);
    if (iLine >= 0) {
      CLine& line = m_arrLines[iLine];
      line.m_bWritten = true;
      const size_t nEq = line.m_strText.find('=');
      const std::string strRaw = line.m_strText.substr(nEq + 1);
      if (strRaw == strValue || (fnTrim(strRaw) == strValue && fnTrim(strValue) == strValue)) return bChanged;
      line.m_strText = line.m_strText.substr(0, nEq + 1) + strValue;
      if (line.m_nEol == 0) line.m_nEol = m_nEol;
      return true;
    }
    // Directly after the section's last key line.
    std::vector<int>& arrBody = m_arrSections[iSection].m_arrLines;
    size_t nAt = arrBody.size();
    while (nAt > 0 && !fnIsKey(m_arrLines[arrBody[nAt - 1]])) --nAt;
    m_arrLines.push_back(CLine{strKey + "=" + strValue, m_nEol, false, true});
    arrBody.insert(arrBody.begin() + static_cast<long>(nAt), static_cast<int>(m_arrLines.size() - 1));
    return true;
  }
  bool DropUnwritten(std::string_view svSection, bool (*fnOwn)(std::string_view, void*)) {
    const int iSection = fnSection(svSection);
    if (iSection < 0) return false;
    bool bDropped = false;
    for (int iLine : m_arrSections[iSection].m_arrLines) {
      std::string strName, strRaw;
      CLine& line = m_arrLines[iLine];
      if (!line.m_bWritten && fnSplit(line, &strName, &strRaw) && fnOwn(strName, NULL)) {
        line.m_bDeleted = true;
        bDropped = true;
      }
    }
    // A section left without keys goes.
    bool bKeys = false;
    for (int iLine : m_arrSections[iSection].m_arrLines) bKeys |= fnIsKey(m_arrLines[iLine]);
    if (bDropped && !bKeys) m_arrSections[iSection].m_bDeleted = true;
    return bDropped;
  }
  bool DeleteKey(std::string_view svSection, std::string_view svKey) {
    const int iSection = fnSection(svSection);
    if (iSection < 0) return false;
    const int iLine = fnKey(iSection, svKey);
    if (iLine < 0) return false;
    m_arrLines[iLine].m_bDeleted = true;
    return true;
  }
  bool DeleteSection(std::string_view svSection) {
    const int iSection = fnSection(svSection);
    if (iSection < 0) return false;
    m_arrSections[iSection].m_bDeleted = true;
    return true;
  }
  std::string Serialize() const {
    std::string strOut;
    bool bOpen = false;
    auto fnEmit = [&](const CLine& line) {
      if (line.m_bDeleted) return;
      if (bOpen) strOut += g_arrEol[m_nEol];
      strOut += line.m_strText + g_arrEol[line.m_nEol];
      bOpen = line.m_nEol == 0;
    };
    for (const CSection& section : m_arrSections) {
      // A deleted section leaves the lines that are no keys.
      if (section.m_iHeader >= 0 && !section.m_bDeleted) fnEmit(m_arrLines[section.m_iHeader]);
      for (int iLine : section.m_arrLines)
        if (!section.m_bDeleted || !fnIsKey(m_arrLines[iLine])) fnEmit(m_arrLines[iLine]);
    }
    return strOut;
  }

  // For the walks: the names of a section's key lines, in order, repeats
  // and all.
  std::vector<std::string> KeysInOrder(size_t iSection) const {
    std::vector<std::string> arrKeys;
    for (int iLine : m_arrSections[iSection].m_arrLines) {
      std::string strName, strRaw;
      if (fnSplit(m_arrLines[iLine], &strName, &strRaw)) arrKeys.push_back(strName);
    }
    return arrKeys;
  }
  size_t SectionCount() const { return m_arrSections.size(); }
  // The section reads of that name reach (the first live one), or -1.
  int FirstSectionOf(std::string_view svName) const { return fnSection(svName); }
  const std::string& SectionName(size_t i) const { return m_arrSections[i].m_strName; }

 private:
  struct CLine {
    std::string m_strText;  // without its line end
    int m_nEol;             // 0 none, 1 LF, 2 CRLF, 3 CR
    bool m_bDeleted;
    bool m_bWritten;  // a SetValue wrote it
  };
  struct CSection {
    int m_iHeader;  // -1 for the lines before any header
    std::string m_strName;
    std::vector<int> m_arrLines;  // body lines in file order
    bool m_bDeleted;
  };

  // A header: '[' first (blanks before it), the name up to the first ']'
  // or the line's end.
  static bool fnHeader(const CLine& line, std::string* pstrName) {
    const std::string& str = line.m_strText;
    size_t b = 0;
    while (b < str.size() && fnBlank(static_cast<unsigned char>(str[b]))) ++b;
    if (b >= str.size() || str[b] != '[') return false;
    const size_t nClose = str.find(']', b + 1);
    *pstrName = fnTrim(str.substr(b + 1, nClose == std::string::npos ? std::string::npos : nClose - b - 1));
    return true;
  }
  // A live key line: it holds '=' and its first non-blank byte is no ';'.
  static bool fnSplit(const CLine& line, std::string* pstrName, std::string* pstrRaw) {
    if (line.m_bDeleted) return false;
    const std::string& str = line.m_strText;
    const size_t nEq = str.find('=');
    if (nEq == std::string::npos) return false;
    const std::string strName = fnTrim(str.substr(0, nEq));
    const std::string strLine = fnTrim(str);
    if (!strLine.empty() && strLine[0] == ';') return false;
    *pstrName = strName;
    *pstrRaw = str.substr(nEq + 1);
    return true;
  }
  static bool fnIsKey(const CLine& line) {
    std::string strName, strRaw;
    return fnSplit(line, &strName, &strRaw);
  }
  int fnSection(std::string_view svName) const {
    const std::string strName = fnLower(fnTrimSpaces(svName));
    for (size_t i = 1; i < m_arrSections.size(); ++i)
      if (!m_arrSections[i].m_bDeleted && fnLower(m_arrSections[i].m_strName) == strName) return static_cast<int>(i);
    return -1;
  }
  int fnKey(int iSection, std::string_view svKey) const {
    const std::string strKey = fnLower(fnTrimSpaces(svKey));
    for (int iLine : m_arrSections[iSection].m_arrLines) {
      std::string strName, strRaw;
      if (fnSplit(m_arrLines[iLine], &strName, &strRaw) && fnLower(strName) == strKey) return iLine;
    }
    return -1;
  }

  std::vector<CLine> m_arrLines;
  std::vector<CSection> m_arrSections;
  int m_nEol = 0;  // line end of the lines added
};

// --- Random files ---------------------------------------------------------------

class CGenerator {
 public:
  explicit CGenerator(unsigned nSeed) : m_rng(nSeed) {}

  int fnUniform(int nLow, int nHigh) { return std::uniform_int_distribution<int>(nLow, nHigh)(m_rng); }
  bool fnChance(int nPercent) { return fnUniform(0, 99) < nPercent; }
  template <class T>
  const T& fnPick(const std::vector<T>& arr) {
    return arr[static_cast<size_t>(fnUniform(0, static_cast<int>(arr.size()) - 1))];
  }

  // A name from a small pool, in a random letter case, now and then with
  // blanks around it: repeats are common.
  std::string fnName(const std::vector<std::string>& arrPool) {
    std::string str = fnPick(arrPool);
    for (char& c : str)
      if (c >= 'a' && c <= 'z' && fnChance(20)) c = static_cast<char>(c - 32);
    if (fnChance(10)) str = " " + str;
    if (fnChance(10)) str += "\t";
    return str;
  }
  std::string fnValue() {
    static const std::vector<std::string> s_arr = {
        "1",  "",      "text", " spaced ", "\"quoted\"", "'q'", "\"odd'", "a=b", std::string("nul\0cut", 7),
        "\"", "[not]", "x\x1A"};
    return fnPick(s_arr);
  }
  std::string fnEol() {
    static const std::vector<std::string> s_arr = {"\n", "\r\n", "\r"};
    return m_strEol.empty() || fnChance(5) ? fnPick(s_arr) : m_strEol;
  }

  // A file of sections (repeated names among them), each of 0 to nLongest
  // lines: mostly distinct keys in order, with repeats, comments, blank
  // lines and lines without '='.
  // nPlainPercent of the sections are keys only; in them a key repeats an
  // earlier line's with nRepeatPercent per line.
  std::string fnFile(int nSections, int nLongest, int nPlainPercent, int nRepeatPercent) {
    m_strEol = fnPick(std::vector<std::string>{"\n", "\r\n", "\r"});
    std::string str = fnChance(10) ? "\xEF\xBB\xBF" : "";  // text of the first line, like any other
    const std::vector<std::string> arrSections = {"s", "main", "Data", "x", "", "a]b", "t", "u", "v", "w"};
    if (fnChance(30)) str += "pre=before any header" + fnEol();
    for (int i = 0; i < nSections; ++i) {
      const int nClose = fnUniform(0, 99);  // mostly "]", now and then a tail, another ']' or none
      str += (fnChance(10) ? " [" : "[") + fnName(arrSections) +
             (nClose < 85   ? "]"
              : nClose < 90 ? "] tail"
              : nClose < 95 ? "][b]]"
                            : "") +
             fnEol();
      const int nLines = fnChance(50) ? fnUniform(0, 8) : fnUniform(20, nLongest);
      // Half the sections are keys only, as a store writes them, so that a
      // walk in order stays on the model's guess as long as it can.
      const bool bPlain = fnChance(nPlainPercent);
      for (int j = 0; j < nLines; ++j) {
        const int n100 = bPlain ? 0 : fnUniform(0, 99);
        if (n100 < 80) {
          // Keys in order, now and then one of an earlier line, or of
          // another letter case.
          std::string strKey = fnChance(bPlain ? nRepeatPercent : 8) && j > 0
                                   ? "k" + std::to_string(fnUniform(0, j - 1))
                                   : "k" + std::to_string(j);
          if (!bPlain && fnChance(10)) strKey[0] = 'K';
          if (!bPlain && fnChance(5)) strKey = "  " + strKey + " ";
          // Values of their own line in plain sections: a read that takes
          // a repeat for the first line of its name shows.
          str += strKey + "=" + (bPlain ? "v" + std::to_string(j) : fnValue());
        } else if (n100 < 85) {
          str += (fnChance(30) ? " \t;k" : ";k") + std::to_string(j) + "=commented";
        } else if (n100 < 90) {
          str += "";
        } else if (n100 < 95) {
          str += "no equals sign";
        } else {
          str += std::string("\0\xFF=binary\0", 10);
        }
        str += fnEol();
      }
    }
    if (fnChance(30) && !str.empty()) {  // no line end after the last line
      while (!str.empty() && (str.back() == '\n' || str.back() == '\r')) str.pop_back();
    }
    return str;
  }

 private:
  std::mt19937 m_rng;
  std::string m_strEol;
};

// --- The comparison ---------------------------------------------------------------

class CCompare {
 public:
  CCompare(const std::string& strFile) : m_strFile(strFile), m_ref(strFile) {
    m_model.fnParse(m_strFile.data(), m_strFile.size());
  }

  void fnRead(const std::string& strSection, const std::string& strKey) {
    std::string strWant;
    std::string_view svGot;
    const bool bWant = m_ref.FindValue(strSection, strKey, &strWant);
    ASSERT_EQ(m_model.fnFindValue(strSection, strKey, &svGot), bWant) << "[" << strSection << "] " << strKey;
    if (bWant) {
      ASSERT_EQ(std::string(svGot), strWant) << "[" << strSection << "] " << strKey;
    }
  }
  void fnLists(const std::string& strSection) {
    std::string strSections, strKeys;
    m_model.fnListSections(&strSections);
    ASSERT_EQ(strSections, m_ref.ListSections());
    m_model.fnListKeys(strSection, &strKeys);
    ASSERT_EQ(strKeys, m_ref.ListKeys(strSection)) << "[" << strSection << "]";
  }
  void fnSerialize() {
    std::string strOut;
    m_model.fnSerialize(&strOut);
    ASSERT_EQ(strOut, m_ref.Serialize());
  }

  std::string m_strFile;  // the parsed bytes, kept while the model points into them
  CIniModel m_model;
  CRefModel m_ref;
};

// One random file, then rounds of walks, random reads and edits, each
// answer compared.
struct CShape {
  const char* m_pszName;
  int m_nSections;
  int m_nLongest;
  int m_nPlainPercent;
  int m_nRepeatPercent;
  unsigned m_nSeeds;
};

void fnRun(unsigned nSeed, const CShape& shape) {
  CGenerator gen(nSeed);
  CCompare cmp(gen.fnFile(shape.m_nSections, shape.m_nLongest, shape.m_nPlainPercent, shape.m_nRepeatPercent));
  const std::vector<std::string> arrSections = {"s", "S", "main", "data", "x",   " x ",   "\tx",
                                                "",  "a", "T",    "w",    "new", "absent"};
  const std::vector<std::string> arrKeys = {"k0", "K1", "k2", " k3 ", "k2\t", "k40", "pre", ";k4", "k", "new", "n\x01"};
  bool bChanged = false;  // an edit said it changed the model
  for (int nRound = 0; nRound < 12; ++nRound) {
    SCOPED_TRACE(testing::Message() << "round " << nRound);
    // A walk through one section in file order, as a store's load reads:
    // whole, or broken off and started again elsewhere.
    const int iPicked = gen.fnUniform(1, static_cast<int>(cmp.m_ref.SectionCount()) - 1);
    const std::string strSection =
        iPicked < static_cast<int>(cmp.m_ref.SectionCount()) ? cmp.m_ref.SectionName(static_cast<size_t>(iPicked)) : "";
    const int iSection = cmp.m_ref.FirstSectionOf(strSection);
    const std::vector<std::string> arrInOrder =
        iSection < 0 ? std::vector<std::string>() : cmp.m_ref.KeysInOrder(static_cast<size_t>(iSection));
    size_t i = gen.fnChance(70) ? 0 : static_cast<size_t>(gen.fnUniform(0, static_cast<int>(arrInOrder.size())));
    for (; i < arrInOrder.size(); ++i) {
      if (gen.fnChance(1)) i = static_cast<size_t>(gen.fnUniform(0, static_cast<int>(i)));  // back
      ASSERT_NO_FATAL_FAILURE(cmp.fnRead(strSection, arrInOrder[i]));
    }
    // Reads out of order, which index the sections they reach, every
    // other round.
    for (int n = nRound % 2 == 0 ? 0 : 20; n > 0; --n)
      ASSERT_NO_FATAL_FAILURE(cmp.fnRead(gen.fnPick(arrSections), gen.fnPick(arrKeys)));
    // Edits, each changing the model exactly when it changes the reference.
    for (int n = gen.fnUniform(0, 6); n > 0; --n) {
      const std::string strEditSection = gen.fnChance(50) ? strSection : gen.fnPick(arrSections);
      const std::string strKey = gen.fnChance(50) && !arrInOrder.empty() ? gen.fnPick(arrInOrder) : gen.fnPick(arrKeys);
      const int nOp = gen.fnUniform(0, 9);
      if (nOp < 6 && strKey[0] == ';') {
        // The profile functions refuse to write a key the file would take
        // for a comment; the model is never asked to.
      } else if (nOp < 6) {
        const int nValue = gen.fnUniform(0, 9);
        const std::string strValue = nValue < 2   ? "  lead"
                                     : nValue < 3 ? "trail\t"
                                                  : "v" + std::to_string(gen.fnUniform(0, 3));
        const bool bSet = cmp.m_model.fnSetValue(strEditSection, strKey, strValue);
        ASSERT_EQ(bSet, cmp.m_ref.SetValue(strEditSection, strKey, strValue))
            << "set [" << strEditSection << "] " << strKey;
        bChanged |= bSet;
      } else if (nOp < 8) {
        const bool bDeleted = cmp.m_model.fnDeleteKey(strEditSection, strKey);
        ASSERT_EQ(bDeleted, cmp.m_ref.DeleteKey(strEditSection, strKey))
            << "delete [" << strEditSection << "] " << strKey;
        bChanged |= bDeleted;
      } else if (nOp < 9) {
        // Keys named k... that no write of this model touched.
        bool (*fnOwn)(std::string_view, void*) = [](std::string_view sv, void*) {
          return !sv.empty() && (sv[0] == 'k' || sv[0] == 'K');
        };
        const bool bDropped = cmp.m_model.fnDropUnwritten(strEditSection, fnOwn, NULL);
        ASSERT_EQ(bDropped, cmp.m_ref.DropUnwritten(strEditSection, fnOwn)) << "drop [" << strEditSection << "]";
        bChanged |= bDropped;
      } else {
        const bool bDeleted = cmp.m_model.fnDeleteSection(strEditSection);
        ASSERT_EQ(bDeleted, cmp.m_ref.DeleteSection(strEditSection)) << "delete [" << strEditSection << "]";
        bChanged |= bDeleted;
      }
    }
    ASSERT_NO_FATAL_FAILURE(cmp.fnLists(gen.fnPick(arrSections)));
    if (gen.fnChance(30)) {
      ASSERT_NO_FATAL_FAILURE(cmp.fnSerialize());
    }
  }
  ASSERT_NO_FATAL_FAILURE(cmp.fnSerialize());
  EXPECT_EQ(cmp.m_model.fnIsModified(), bChanged);
}

// Shapes of file: few short sections; many sections of runs up to twice
// the run after which names are checked; sections of keys only whose first
// repeat comes mostly after that run; a few very long sections.
const CShape g_arrShapes[] = {
    {"short sections", 4, 20, 50, 3, 150},
    {"runs around the check", 10, 70, 50, 3, 100},
    {"late repeats", 6, 90, 100, 1, 400},
    {"long sections", 3, 400, 50, 3, 30},
};

TEST(IniModelDifferentialTest, AgreesWithThePlainModel) {
  for (const CShape& shape : g_arrShapes) {
    for (unsigned nSeed = 1; nSeed <= shape.m_nSeeds; ++nSeed) {
      SCOPED_TRACE(testing::Message() << shape.m_pszName << ", seed " << nSeed);
      ASSERT_NO_FATAL_FAILURE(fnRun(nSeed, shape));
    }
  }
}

// A save's writes: every key of a section set in file order (repeats
// included), now and then to the value it holds, now and then a new key
// among them, with reads in between; every answer and the file compared.
TEST(IniModelDifferentialTest, WalksOfWritesAgreeWithThePlainModel) {
  for (const CShape& shape : g_arrShapes) {
    for (unsigned nSeed = 1; nSeed <= shape.m_nSeeds / 4 + 1; ++nSeed) {
      SCOPED_TRACE(testing::Message() << shape.m_pszName << ", seed " << nSeed);
      CGenerator gen(nSeed);
      CCompare cmp(gen.fnFile(shape.m_nSections, shape.m_nLongest, shape.m_nPlainPercent, shape.m_nRepeatPercent));
      for (int nRound = 0; nRound < 4; ++nRound) {
        const int iPicked = gen.fnUniform(1, static_cast<int>(cmp.m_ref.SectionCount()) - 1);
        if (iPicked >= static_cast<int>(cmp.m_ref.SectionCount())) continue;
        const std::string strSection = cmp.m_ref.SectionName(static_cast<size_t>(iPicked));
        const int iSection = cmp.m_ref.FirstSectionOf(strSection);
        if (iSection < 0) continue;
        const std::vector<std::string> arrInOrder = cmp.m_ref.KeysInOrder(static_cast<size_t>(iSection));
        for (size_t i = 0; i < arrInOrder.size(); ++i) {
          const std::string strKey = gen.fnChance(3) ? "new" + std::to_string(i) : arrInOrder[i];
          const std::string strValue = gen.fnChance(50) ? "v" + std::to_string(i) : "w" + std::to_string(nRound);
          ASSERT_EQ(cmp.m_model.fnSetValue(strSection, strKey, strValue),
                    cmp.m_ref.SetValue(strSection, strKey, strValue))
              << "set [" << strSection << "] " << strKey;
          if (gen.fnChance(10)) {
            ASSERT_NO_FATAL_FAILURE(
                cmp.fnRead(strSection,
                           arrInOrder[static_cast<size_t>(gen.fnUniform(0, static_cast<int>(arrInOrder.size()) - 1))]));
          }
        }
        ASSERT_NO_FATAL_FAILURE(cmp.fnLists(strSection));
        ASSERT_NO_FATAL_FAILURE(cmp.fnSerialize());
      }
    }
  }
}

// Fixed files the random ones may miss: no line end at all, only a header,
// a byte-order mark before a header, keys before any header, CR alone,
// headers without ']' or with more than one, comments after blanks, headers
// and nothing else.
TEST(IniModelDifferentialTest, AgreesOnEdgeFiles) {
  const std::vector<std::string> arrFiles = {
      "",
      "k=v",
      "[s]",
      "\xEF\xBB\xBF[s]\r\nk=v",
      "\xEF\xBB\xBFk=v\n[s]\nk=w",
      "pre=1\n[s]\nk=1\n[S]\nk=2",
      "[s]\rk=1\rk=2\r",
      "[]\n=empty name\n k = v \n",
      "[a]b]\nk=1\n[ a]b ]\nk=2\n",
      "\n\n\n[s]\n\n",
      "[s  \nk=1\n",
      "[s][t]]\nk=1",
      "s]\nk=1\n[s]\n;k=c\n\t;k=d\n",
      "[s]\nk=1\n;c\n\n[t]\n",
      "[s]\n;c\nx\n",
      "[\n[\nk=1\n[\n",
      "[s\n[t\n[S\nk=1\n[s\nk=2",
  };
  for (const std::string& strFile : arrFiles) {
    SCOPED_TRACE(testing::Message() << "file \"" << strFile << "\"");
    CCompare cmp(strFile);
    for (const char* pszSection : {"s", "S", "", "a]b", "new"})
      for (const char* pszKey : {"k", "K", "", "pre", "x"}) ASSERT_NO_FATAL_FAILURE(cmp.fnRead(pszSection, pszKey));
    ASSERT_NO_FATAL_FAILURE(cmp.fnLists("s"));
    ASSERT_EQ(cmp.m_model.fnSetValue("s", "added", "1"), cmp.m_ref.SetValue("s", "added", "1"));
    ASSERT_EQ(cmp.m_model.fnSetValue("new", "k", "2"), cmp.m_ref.SetValue("new", "k", "2"));
    ASSERT_EQ(cmp.m_model.fnDeleteKey("s", "k"), cmp.m_ref.DeleteKey("s", "k"));
    ASSERT_NO_FATAL_FAILURE(cmp.fnRead("s", "k"));
    ASSERT_NO_FATAL_FAILURE(cmp.fnSerialize());
  }
}

}  // namespace
