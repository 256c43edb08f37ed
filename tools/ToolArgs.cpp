// tools/ToolArgs.cpp — splitting a subcommand's words.
#include "ToolArgs.h"

#include "ToolSupport.h"

// Splits a subcommand's words in one pass from left to right and keeps the outcome for later
// queries. The constructor puts each word among the positionals or under the main name of a
// declared option, and throws a usage error at the first word it cannot place. The number of
// positionals is not checked there; that takes a separate call of fnExpect on the finished object.
CToolArgs::CToolArgs(const CLI::App& command, const std::string& strCommand, const std::vector<std::string>& arrWords)
    : m_strCommand(strCommand) {
  const std::vector<const CLI::Option*> arrOptions =
      command.get_options([](const CLI::Option* pOption) { return pOption->nonpositional(); });
  bool bMark = false;
  for (size_t i = 0; i < arrWords.size(); i++) {
    const std::string& strWord = arrWords[i];
    const bool bNumber = strWord.size() >= 2 && strWord[0] == '-' && strWord[1] >= '0' && strWord[1] <= '9';
    if (bMark || strWord.size() < 2 || strWord[0] != '-') {
      m_arrPositionals.push_back(strWord);
      continue;
    }
    if (strWord == "--") {
      bMark = true;
      continue;
    }
    // Only a word that begins with "--" is cut at '='. "-x=3" is looked up whole and so does not
    // match an option -x.
    const size_t nEquals = strWord.compare(0, 2, "--") == 0 ? strWord.find('=') : std::string::npos;
    const std::string strName = strWord.substr(0, nEquals);
    const CLI::Option* pFound = nullptr;
    for (const CLI::Option* pOption : arrOptions) {
      if (pOption->check_name(strName)) pFound = pOption;
    }
    // Declared options are tried first, so "-5" is a positional only when no option has that name.
    if (pFound == nullptr && bNumber) {
      m_arrPositionals.push_back(strWord);
      continue;
    }
    if (pFound == nullptr)
      throw CToolError(ZO_EXIT_USAGE, m_strCommand + ": " + strName + " is no option of " + m_strCommand +
                                          "; a NAME or VALUE that begins with '-' goes after --, as in: zoundata " +
                                          m_strCommand + " ... -- " + strWord);
    if (pFound->check_name("--help")) {
      m_bHelp = true;
      continue;
    }
    // The key is the main name, so a short and a long spelling of one option gather in the same
    // list.
    std::vector<std::string>& arrValues = m_mapValues[pFound->get_name()];
    if (pFound->get_expected_min() == 0) {
      if (nEquals != std::string::npos)
        throw CToolError(ZO_EXIT_USAGE, m_strCommand + ": " + strName + " takes no value");
      // The empty text makes fnHas true for a flag, while fnValue still gives an empty string.
      arrValues.push_back(std::string());
    } else if (nEquals != std::string::npos) {
      arrValues.push_back(strWord.substr(nEquals + 1));
    } else if (i + 1 < arrWords.size()) {
      // Steps past the value, so even "--" or "-5" is taken here and not examined as a word of its
      // own.
      arrValues.push_back(arrWords[++i]);
    } else {
      throw CToolError(ZO_EXIT_USAGE, m_strCommand + ": " + strName + " needs a value (" + strName + " " +
                                          pFound->get_option_text() + ")");
    }
  }
}

std::string CToolArgs::fnValue(const std::string& strOption) const {
  const auto it = m_mapValues.find(strOption);
  return it == m_mapValues.end() || it->second.empty() ? std::string() : it->second.back();
}

void CToolArgs::fnExpect(size_t nMin, long nMax, const char* pszNames) const {
  const size_t nGiven = m_arrPositionals.size();
  if (nGiven < nMin) {
    // The first name that has no word.
    std::string strNames = pszNames;
    size_t nStart = 0;
    // With "FILE KIND NAME" and one word given, nStart moves to 5 and the name cut out below is
    // "KIND".
    for (size_t k = 0; k < nGiven; k++) {
      const size_t nBlank = strNames.find(' ', nStart);
      nStart = nBlank == std::string::npos ? strNames.size() : nBlank + 1;
    }
    const std::string strMissing = strNames.substr(nStart, strNames.find(' ', nStart) - nStart);
    throw CToolError(ZO_EXIT_USAGE,
                     m_strCommand + ": " + strMissing + " is required (" + m_strCommand + " " + pszNames + ")");
  }
  if (nMax >= 0 && nGiven > static_cast<size_t>(nMax))
    throw CToolError(ZO_EXIT_USAGE, m_strCommand + ": " + gfnQuote(m_arrPositionals[static_cast<size_t>(nMax)]) +
                                        " is one word more than " + m_strCommand + " takes (" + m_strCommand + " " +
                                        pszNames + ")");
}
