// tools/zoundata.cpp — the zoundata command-line tool: its command line.
//
//   zoundata dump FILE [--json]
//   zoundata get|set|add|remove FILE KIND NAME [VALUE] [--index N]
//   zoundata convert SRC DST --to ini|container
//   zoundata check FILE
//   zoundata journal FOLDER NAME [--delay S]
//   zoundata journal-show FILE [--json]
//   zoundata demo [DIR]
//
// Every command that takes a FILE also takes --ini or --container. Exit
// statuses: 0 success, 1 the operation failed or the name is absent, 2 usage,
// 3 the file cannot be read. Errors are one line on standard error.
#include <stdio.h>

#include <new>
#include <string>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "zoUnData.h"

namespace {

// The --ini / --container pair of one subcommand.
struct SBackEndFlags {
  bool bIni = false;        // --ini given
  bool bContainer = false;  // --container given
  EBackEnd fnGet() const { return bIni ? BACKEND_INI : bContainer ? BACKEND_CONTAINER : BACKEND_DETECT; }
};

void fnAddBackEndFlags(CLI::App* pCommand, SBackEndFlags& flags) {
  CLI::Option* pIni = pCommand->add_flag("--ini", flags.bIni, "the file is a plain INI file");
  CLI::Option* pContainer = pCommand->add_flag("--container", flags.bContainer, "the file is a container file");
  pIni->excludes(pContainer);
}

int fnReport(const SToolResult& result) {
  fwrite(result.strOut.data(), 1, result.strOut.size(), stdout);
  if (fflush(stdout) != 0) {
    fprintf(stderr, "zoundata: could not write the output\n");
    return ZO_EXIT_FAILED;
  }
  if (!result.strError.empty()) fprintf(stderr, "zoundata: %s\n", result.strError.c_str());
  return result.nStatus;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"zoundata: looks into and changes the data files and journals of zoUnData.\n"
               "Exit status: 0 success, 1 the operation failed or the name is absent, 2 usage, 3 the file cannot be read."};
  app.name("zoundata");
  app.require_subcommand(1, 1);

  std::string strFile, strTarget, strKind, strName, strValue, strTo, strFolder, strDir;
  bool bJson = false;
  int nIndex = -1;
  int nDelay = 10;
  SBackEndFlags flags;
  const std::vector<std::string> arrKinds = {"int", "string", "int-list", "string-list"};

  CLI::App* pDump = app.add_subcommand("dump", "show every entry of every kind, in file order");
  pDump->add_option("FILE", strFile, "the store's data file")->required();
  pDump->add_flag("--json", bJson, "as JSON");
  fnAddBackEndFlags(pDump, flags);

  struct SValueCommand {
    const char* pszName;  // the subcommand
    const char* pszHelp;  // its one-line description
    EValueOp eOp;         // what it does
  };
  const SValueCommand aValueCommands[] = {
      {"get", "print a value (a list: every element, or the one at --index)", OP_GET},
      {"set", "set an int or a string", OP_SET},
      {"add", "append an element to an int-list or a string-list", OP_ADD},
      {"remove", "remove an entry of any kind", OP_REMOVE},
  };
  std::vector<std::pair<CLI::App*, EValueOp>> arrValueApps;
  CLI::Option* pValue = nullptr;
  std::vector<CLI::Option*> arrValueOptions, arrIndexOptions;
  for (const SValueCommand& command : aValueCommands) {
    CLI::App* pCommand = app.add_subcommand(command.pszName, command.pszHelp);
    pCommand->add_option("FILE", strFile, "the store's data file")->required();
    pCommand->add_option("KIND", strKind, "int, string, int-list or string-list")
        ->required()
        ->check(CLI::IsMember(arrKinds));
    pCommand->add_option("NAME", strName, "the entry's name")->required();
    if (command.eOp == OP_SET || command.eOp == OP_ADD) {
      pValue = pCommand->add_option("VALUE", strValue, "the value")->required();
      arrValueOptions.push_back(pValue);
    }
    if (command.eOp == OP_GET) arrIndexOptions.push_back(pCommand->add_option("--index", nIndex, "element of a list"));
    fnAddBackEndFlags(pCommand, flags);
    arrValueApps.push_back({pCommand, command.eOp});
  }

  CLI::App* pConvert = app.add_subcommand("convert", "copy a store file into the other back end, entry by entry");
  pConvert->add_option("SRC", strFile, "the store file to copy")->required();
  pConvert->add_option("DST", strTarget, "the new file (must not exist)")->required();
  pConvert->add_option("--to", strTo, "the back end of DST")->required()->check(CLI::IsMember({"ini", "container"}));
  fnAddBackEndFlags(pConvert, flags);

  CLI::App* pCheck = app.add_subcommand("check", "say whether a store file loads, and what is wrong with it");
  pCheck->add_option("FILE", strFile, "the store's data file")->required();
  fnAddBackEndFlags(pCheck, flags);

  CLI::App* pJournal = app.add_subcommand("journal", "add the lines of standard input to a journal, with the current time");
  pJournal->add_option("FOLDER", strFolder, "first text of the journal's path (the file is FOLDER + \"N\" + NAME)")
      ->required();
  pJournal->add_option("NAME", strName, "second text of the journal's path")->required();
  pJournal->add_option("--delay", nDelay, "seconds a batch may wait before it is written (default 10)");

  CLI::App* pJournalShow = app.add_subcommand("journal-show", "list a journal's sections with their lines");
  pJournalShow->add_option("FILE", strFile, "the journal's INI file")->required();
  pJournalShow->add_flag("--json", bJson, "as JSON");
  fnAddBackEndFlags(pJournalShow, flags);

  CLI::App* pDemo = app.add_subcommand("demo", "show the library at work: a store in each back end and a journal");
  pDemo->add_option("DIR", strDir, "folder for the demo's files (default: a new folder here)");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);  // --help
    fprintf(stderr, "zoundata: %s (see zoundata --help)\n", e.what());
    return ZO_EXIT_USAGE;
  }

  try {
    if (pDump->parsed()) return fnReport(gfnCmdDump(strFile, flags.fnGet(), bJson));
    for (const auto& command : arrValueApps) {
      if (!command.first->parsed()) continue;
      const bool bHasValue = command.second == OP_SET || command.second == OP_ADD;
      const bool bHasIndex = command.second == OP_GET && command.first->count("--index") > 0;
      return fnReport(gfnCmdValue(command.second, strFile, flags.fnGet(), strKind, strName, bHasValue, strValue,
                                  bHasIndex, nIndex));
    }
    if (pConvert->parsed())
      return fnReport(
          gfnCmdConvert(strFile, flags.fnGet(), strTarget, strTo == "ini" ? BACKEND_INI : BACKEND_CONTAINER));
    if (pCheck->parsed()) return fnReport(gfnCmdCheck(strFile, flags.fnGet()));
    if (pJournal->parsed()) return fnReport(gfnCmdJournal(strFolder, strName, nDelay));
    if (pJournalShow->parsed()) return fnReport(gfnCmdJournalShow(strFile, flags.fnGet(), bJson));
    if (pDemo->parsed()) return fnReport(gfnCmdDemo(strDir));
  } catch (const CToolError& error) {
    fprintf(stderr, "zoundata: %s\n", error.m_strMessage.c_str());
    return error.m_nStatus;
  } catch (CException* e) {
    e->Delete();
    fprintf(stderr, "zoundata: out of memory\n");
    return ZO_EXIT_FAILED;
  } catch (const std::bad_alloc&) {
    fprintf(stderr, "zoundata: out of memory\n");
    return ZO_EXIT_FAILED;
  } catch (const std::exception& e) {
    fprintf(stderr, "zoundata: %s\n", e.what());
    return ZO_EXIT_FAILED;
  }
  return ZO_EXIT_USAGE;
}
