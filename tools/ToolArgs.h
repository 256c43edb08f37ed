// tools/ToolArgs.h — a subcommand's words, split into its options and its
// positionals by the options the subcommand declares.
//
// Every word reaches the command byte for byte. The command-line library
// would read a bracketed word as a list, take "a,b" apart, and see "--" as
// a mark only before a list of positionals has begun; so it only declares
// the options and makes the help, and the words are split here instead:
//   - a word is an option only when the subcommand declares it (--name,
//     --name=VALUE, -x); an option that takes a value takes the next word
//     whole, whatever it holds, or the text after '=' (which may be empty);
//   - "--" makes every word after it a positional;
//   - "-", words that do not begin with '-', and words of '-' and a digit
//     (negative numbers) are positionals;
//   - any other word that begins with '-' is a usage error that says how to
//     pass it as a NAME or VALUE.
#ifndef ZOUNDATA_TOOLS_TOOLARGS_H_
#define ZOUNDATA_TOOLS_TOOLARGS_H_

#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

class CToolArgs {
 public:
  // Splits arrWords (the words after the subcommand strCommand) by the
  // options command declares. Throws CToolError (usage) for a word that
  // looks like an option and is none, an option without its value, and a
  // value given to a flag.
  CToolArgs(const CLI::App& command, const std::string& strCommand, const std::vector<std::string>& arrWords);

  // -h or --help was given (before any "--").
  bool fnHelp() const { return m_bHelp; }
  const std::vector<std::string>& fnPositionals() const { return m_arrPositionals; }
  // The option named by its main name ("--json", "--null") was given.
  bool fnHas(const std::string& strOption) const { return m_mapValues.count(strOption) > 0; }
  // Its value (the last one given); empty when it was not given.
  std::string fnValue(const std::string& strOption) const;

  // Ends the command with a usage error unless there are nMin to nMax
  // positionals; pszNames names them all, in order ("FILE KIND NAME"), for
  // the message. nMax -1: no limit.
  void fnExpect(size_t nMin, long nMax, const char* pszNames) const;

 private:
  std::string m_strCommand;                                     // the subcommand, for messages
  bool m_bHelp = false;                                         // -h or --help given
  std::vector<std::string> m_arrPositionals;                    // in order
  std::map<std::string, std::vector<std::string>> m_mapValues;  // by the option's main name ("" for a flag)
};

#endif  // ZOUNDATA_TOOLS_TOOLARGS_H_
