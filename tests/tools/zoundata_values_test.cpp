// tests/tools/zoundata_values_test.cpp — every NAME and VALUE reaches the
// store byte for byte, in every command that takes them: a table of hostile
// texts through set, add, apply, import and journal in both back ends, read
// back with get and dump --json; random byte strings through the real
// argument vector; and the NUL byte a container would cut, refused by place.
#include <random>

#include "ToolTestSupport.h"

namespace {

// The bytes dump --json gives for a text: a string, or {"hex": "..."}.
std::string fnJsonBytes(const nlohmann::json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (!j.is_object()) return "not a text: " + j.dump();
  std::string strBytes;
  const std::string strHex = j.value("hex", std::string());
  for (size_t i = 0; i + 1 < strHex.size(); i += 2)
    strBytes += static_cast<char>(std::stoi(strHex.substr(i, 2), nullptr, 16));
  return strBytes;
}

// A text as JSON the way dump --json writes it.
nlohmann::json fnTextJson(const std::string& str) {
  nlohmann::json j = str;
  try {
    (void)j.dump();
    return j;
  } catch (const nlohmann::json::type_error&) {
    std::string strHex;
    static const char s_szDigits[] = "0123456789abcdef";
    for (unsigned char ch : str) {
      strHex += s_szDigits[ch >> 4];
      strHex += s_szDigits[ch & 15];
    }
    return nlohmann::json{{"hex", strHex}};
  }
}

// A text in the quoted form of apply's change lines.
std::string fnQuoted(const std::string& str) {
  std::string strOut = "\"";
  for (unsigned char ch : str) {
    if (ch == '"' || ch == '\\') {
      strOut += '\\';
      strOut += static_cast<char>(ch);
    } else if (ch < 0x20 || ch == 0x7F) {
      char sz[8];
      snprintf(sz, sizeof sz, "\\x%02x", ch);
      strOut += sz;
    } else {
      strOut += static_cast<char>(ch);
    }
  }
  return strOut + "\"";
}

// Texts the command line and the change lines must not read as anything
// but themselves; bIni: an INI file carries it as written.
struct SHostile {
  std::string strText;
  bool bIni;
};
const SHostile s_aHostile[] = {
    {"[a,b]", true},     {"[v]", true},         {"[]", true},           {"[", true},           {"a,b", true},
    {",", true},         {"=", true},           {"a=b", true},          {"k=v,w=x", true},     {"{\"a\":1}", true},
    {"[\"a\",1]", true}, {"-x", true},          {"--", true},           {"--ini", true},       {"-", true},
    {"-0", true},        {"--help", true},      {"-5", true},           {"--default=x", true}, {"dump", true},
    {"", true},          {"two words", true},   {"tab\there", true},    {"\\", true},          {"%s%n", true},
    {"*?", true},        {"#hash", true},       {";semi", true},        {"[section]", true},   {"caf\xC3\xA9", true},
    {"\xFF\xFE", true},  {"x\"y", true},        {"line\nbreak", false}, {"cr\r", false},       {" lead", false},
    {"trail ", false},   {"\"quoted\"", false}, {"'quoted'", false},
};

class ZoundataValuesTest : public ZoundataTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The texts of the table the file's back end carries.
  std::vector<std::string> fnCarried() const {
    std::vector<std::string> arr;
    for (const SHostile& h : s_aHostile) {
      if (h.bIni || std::string(GetParam()) == "dat") arr.push_back(h.strText);
    }
    return arr;
  }
  std::string fnFile(const std::string& strStem) const { return strStem + "." + GetParam(); }
};

TEST_P(ZoundataValuesTest, HostileTextsRoundTripThroughEveryCommand) {
  const std::vector<std::string> arrTexts = fnCarried();
  const std::string strSet = fnFile("set"), strApply = fnFile("apply"), strImport = fnFile("import");

  // set and add on the command line, after -- and (where no '-' leads) without.
  std::vector<std::string> arrSet = {"set", strSet, "string", "--"};
  std::vector<std::string> arrAdd = {"add", strSet, "string-list", "--", "list"};
  for (size_t i = 0; i < arrTexts.size(); i++) {
    arrSet.push_back("k" + std::to_string(i));
    arrSet.push_back(arrTexts[i]);
    arrAdd.push_back(arrTexts[i]);
  }
  fnOk(arrSet);
  fnOk(arrAdd);
  for (size_t i = 0; i < arrTexts.size(); i++) {
    const std::string& strText = arrTexts[i];
    SCOPED_TRACE(fnQuoted(strText));
    EXPECT_EQ(fnOk({"get", strSet, "string", "k" + std::to_string(i), "-0"}), strText + '\0');
    // A NAME is a text too (an INI list's name becomes part of keys, which
    // cannot hold '=').
    if (strText.empty() || strText[0] == '-') continue;
    fnOk({"set", strSet, "string", strText, strText});
    EXPECT_EQ(fnOk({"get", strSet, "string", strText, "-0"}), strText + '\0');
    if (std::string(GetParam()) == "ini" && strText.find('=') != std::string::npos) continue;
    fnOk({"add", strSet, "string-list", strText, strText, "second"});
    EXPECT_EQ(fnOk({"get", strSet, "string-list", strText, "-0"}), strText + '\0' + "second" + '\0');
  }
  nlohmann::json jSet = fnParseJson(fnOk({"dump", strSet, "--json"}));
  ASSERT_EQ(jSet["string-list"][0]["elements"].size(), arrTexts.size());
  for (size_t i = 0; i < arrTexts.size(); i++) {
    EXPECT_EQ(fnJsonBytes(jSet["string"][i]["value"]), arrTexts[i]) << i;
    EXPECT_EQ(fnJsonBytes(jSet["string-list"][0]["elements"][i]), arrTexts[i]) << i;
  }

  // apply, in the quoted form and as JSON lines; import.
  std::string strLines;
  nlohmann::json jImport = {{"string", nlohmann::json::array()}};
  for (size_t i = 0; i < arrTexts.size(); i++) {
    strLines += "set string q" + std::to_string(i) + " " + fnQuoted(arrTexts[i]) + "\n";
    strLines += nlohmann::json::array({"add", "string-list", "json", fnTextJson(arrTexts[i])}).dump() + "\n";
    jImport["string"].push_back({{"name", fnTextJson(arrTexts[i])}, {"value", fnTextJson(arrTexts[i])}});
  }
  fnOk({"apply", strApply}, strLines);
  fnOk({"import", strImport}, jImport.dump());
  nlohmann::json jApply = fnParseJson(fnOk({"dump", strApply, "--json"}));
  nlohmann::json jImported = fnParseJson(fnOk({"dump", strImport, "--json"}));
  for (size_t i = 0; i < arrTexts.size(); i++) {
    EXPECT_EQ(fnJsonBytes(jApply["string"][i]["value"]), arrTexts[i]) << i;
    EXPECT_EQ(fnJsonBytes(jApply["string-list"][0]["elements"][i]), arrTexts[i]) << i;
    EXPECT_EQ(fnJsonBytes(jImported["string"][i]["name"]), arrTexts[i]) << i;
    EXPECT_EQ(fnJsonBytes(jImported["string"][i]["value"]), arrTexts[i]) << i;
  }

  // What the INI back end cannot carry is refused, and nothing changes.
  if (std::string(GetParam()) == "ini") {
    const std::string strBefore = zotest::ReadBytes(fnPath(strSet));
    for (const SHostile& h : s_aHostile) {
      if (h.bIni) continue;
      for (const std::vector<std::string>& arr :
           std::vector<std::vector<std::string>>{{"set", strSet, "string", "--", "k", h.strText},
                                                 {"add", strSet, "string-list", "--", "list", h.strText}}) {
        SRun run = fnRun(arr);
        EXPECT_EQ(run.nStatus, 5) << fnQuoted(h.strText) << "\n" << run.strErr;
        EXPECT_NE(run.strErr.find("the INI back end cannot carry"), std::string::npos) << run.strErr;
      }
    }
    EXPECT_EQ(zotest::ReadBytes(fnPath(strSet)), strBefore);
  }
}

// A journal is an INI file, whatever its name: its lines are the texts an
// INI file carries.
TEST_P(ZoundataValuesTest, JournalLinesGoInAsRead) {
  std::string strInput;
  std::vector<std::string> arrLines;
  for (const SHostile& h : s_aHostile) {
    if (!h.bIni) continue;
    arrLines.push_back(h.strText);
    strInput += h.strText + "\n";
  }
  fnOk({"journal", ".", fnFile("journal")}, strInput);
  nlohmann::json j = fnParseJson(fnOk({"journal-show", ".", fnFile("journal"), "--json"}));
  ASSERT_EQ(j.size(), 1u);
  ASSERT_EQ(j[0]["lines"].size(), arrLines.size());
  for (size_t i = 0; i < arrLines.size(); i++) EXPECT_EQ(fnJsonBytes(j[0]["lines"][i]), arrLines[i]) << i;
}

TEST_P(ZoundataValuesTest, RandomBytesPassThroughTheArgumentVector) {
  const bool bIni = std::string(GetParam()) == "ini";
  std::mt19937 random(20240611);
  // Any byte but NUL, which no argument can hold; an INI file's texts keep
  // no line break and no blank or quote at either end, so those get an 'x'
  // on each side there.
  auto fnText = [&](size_t nMax) {
    std::string str(std::uniform_int_distribution<size_t>(0, nMax)(random), ' ');
    for (char& ch : str) {
      do {
        ch = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
      } while (bIni && (ch == '\r' || ch == '\n'));
    }
    return bIni ? "x" + str + "x" : str;
  };
  for (int nRound = 0; nRound < 8; nRound++) {
    const std::string strFile = "random" + std::to_string(nRound) + "." + GetParam();
    std::vector<std::string> arrNames, arrValues;
    std::vector<std::string> arrSet = {"set", strFile, "string", "--"};
    std::vector<std::string> arrAdd = {"add", strFile, "string-list", "--", bIni ? "list" : fnText(12)};
    for (int i = 0; i < 24; i++) {
      arrNames.push_back(std::to_string(i) + ":" + fnText(12));
      arrValues.push_back(fnText(40));
      arrSet.push_back(arrNames.back());
      arrSet.push_back(arrValues.back());
      arrAdd.push_back(arrValues.back());
    }
    fnOk(arrSet);
    fnOk(arrAdd);
    nlohmann::json j = fnParseJson(fnOk({"dump", strFile, "--json"}));
    ASSERT_EQ(j["string"].size(), arrNames.size()) << strFile;
    EXPECT_EQ(fnJsonBytes(j["string-list"][0]["name"]), arrAdd[4]) << strFile;
    for (size_t i = 0; i < arrNames.size(); i++) {
      EXPECT_EQ(fnJsonBytes(j["string"][i]["name"]), arrNames[i]) << strFile << " " << i;
      EXPECT_EQ(fnJsonBytes(j["string"][i]["value"]), arrValues[i]) << strFile << " " << i;
      EXPECT_EQ(fnJsonBytes(j["string-list"][0]["elements"][i]), arrValues[i]) << strFile << " " << i;
    }
  }
}

// A NUL byte: the container would cut the text there, the INI file too; both
// refuse it, naming where it is, and the file stays as it was.
TEST_P(ZoundataValuesTest, NulBytesAreRefusedByPlace) {
  const std::string strFile = fnFile("zero");  // not "nul": a device name on Windows
  fnOk({"set", strFile, "int", "keep", "1"});
  const std::string strBefore = zotest::ReadBytes(fnPath(strFile));
  const struct {
    std::vector<std::string> arrArgs;
    std::string strInput;
    const char* pszNamed;
  } aCases[] = {
      {{"set", strFile, "string", "-"}, std::string("key\tab\0cd\n", 10), "its value holds a NUL byte at offset 2"},
      {{"set", strFile, "string", "-"}, std::string("na\0me\tv\n", 8), "its name holds a NUL byte at offset 2"},
      {{"add", strFile, "string-list", "-"}, std::string("l\t\0\n", 4), "the element holds a NUL byte at offset 0"},
      {{"apply", strFile}, "add string-list l ok \"x\\x00\"\n", "standard input, line 1: the "},
      {{"import", strFile},
       "{\"string\": [{\"name\": \"k\", \"value\": \"a\\u0000\"}]}",
       "its value holds a NUL byte at offset 1"},
  };
  for (const auto& c : aCases) {
    SRun run = fnRun(c.arrArgs, c.strInput);
    EXPECT_EQ(run.nStatus, 5) << c.pszNamed << "\n" << run.strErr;
    EXPECT_NE(run.strErr.find(c.pszNamed), std::string::npos) << run.strErr;
    EXPECT_NE(run.strErr.find("holds a NUL byte"), std::string::npos) << run.strErr;
    EXPECT_EQ(zotest::ReadBytes(fnPath(strFile)), strBefore) << c.pszNamed;
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ZoundataValuesTest, ::testing::Values("dat", "ini"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
