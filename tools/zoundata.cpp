// tools/zoundata.cpp — the zoundata command-line tool: its command line.
//
//   zoundata dump FILE [--json]
//   zoundata get FILE KIND NAME [--index N] [--json | -0]
//   zoundata set|add FILE KIND NAME VALUE [NAME VALUE ...]   (or - for pairs on standard input)
//   zoundata remove FILE KIND NAME
//   zoundata import FILE [INPUT] [--json]
//   zoundata compact FILE
//   zoundata convert SRC DST --to ini|container
//   zoundata check FILE
//   zoundata journal FOLDER NAME [--delay S]
//   zoundata journal-show FILE [--json]
//   zoundata demo [DIR]
//
// Every command that takes a store FILE also takes --ini or --container; a
// FILE that is only read may be "-" for standard input. Exit statuses: 0
// success, 1 the operation failed or the name is absent, 2 usage, 3 the file
// cannot be read as a store. Errors are one line on standard error, and the
// process never ends in an abort: running out of memory anywhere, argument
// parsing included, is one message and status 1.
#include <string.h>
#include <unistd.h>

#include <exception>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <zoUnData/zoUnData.h>

#include "Commands.h"
#include "ToolIo.h"

namespace {

const char s_szOutOfMemory[] = "zoundata: out of memory\n";

// An allocation that fails where no handler can catch it (in the
// constructors of the command-line library's constants, before main, or at
// a boundary that throws nothing) ends in std::terminate: the same message
// and status as any other, instead of an abort. Anything else that gets
// there is a fault of the program and still aborts.
[[noreturn]] void fnOnTerminate() {
  bool bMemory = false;
  if (std::exception_ptr pError = std::current_exception()) {
    try {
      std::rethrow_exception(pError);
    } catch (const std::bad_alloc&) {
      bMemory = true;
    } catch (CException* e) {
      bMemory = true;
    } catch (...) {
    }
  }
  if (bMemory) {
    gfnWriteStderr(s_szOutOfMemory);
    _exit(ZO_EXIT_FAILED);
  }
  gfnWriteStderr("zoundata: internal error\n");
  abort();
}

// Installs the handler before any other constructor of the program runs.
struct SEarlyStart {
  SEarlyStart() { std::set_terminate(fnOnTerminate); }
};
__attribute__((init_priority(101))) SEarlyStart s_earlyStart;

// The --ini / --container pair of one subcommand.
struct SBackEndFlags {
  bool bIni = false;        // --ini given
  bool bContainer = false;  // --container given
  EBackEnd fnGet() const { return bIni ? BACKEND_INI : bContainer ? BACKEND_CONTAINER : BACKEND_DETECT; }
};

void fnAddBackEndFlags(CLI::App* pCommand, SBackEndFlags& flags) {
  pCommand->add_flag("--ini", flags.bIni, "the file is a plain INI file (never a container)");
  pCommand->add_flag("--container", flags.bContainer, "the file is a container file");
}

// The subcommands, for the closest match of a misspelt one.
const char* const s_apszCommands[] = {"dump",    "get",     "set",   "add",     "remove",       "import",
                                      "compact", "convert", "check", "journal", "journal-show", "demo"};

// Edit distance (insertions, deletions, substitutions, swaps of neighbours).
size_t fnDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    for (size_t j = 1; j <= b.size(); j++) {
      const size_t nCost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + nCost});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// What a word that is no subcommand most likely meant, or empty.
std::string fnClosestCommand(const std::string& strWord) {
  if (strWord == "help") return "--help";
  if (strWord == "version") return "--version";
  std::string strBest;
  size_t nBest = 0;
  for (const char* psz : s_apszCommands) {
    const std::string strCommand = psz;
    size_t n = fnDistance(strWord, strCommand);
    if (strCommand.compare(0, strWord.size(), strWord) == 0) n = 1;  // a prefix
    if (strBest.empty() || n < nBest) {
      strBest = strCommand;
      nBest = n;
    }
  }
  return nBest <= 2 && nBest < strWord.size() ? strBest : std::string();
}

// Writes the command's output, then its message. The output counts: when
// not all of it could be written the command failed.
int fnReport(const SToolResult& result) {
  std::string strWhy;
  if (!gfnWriteStdout(result.strOut, strWhy)) {
    gfnWriteStderr("zoundata: the output could not be written: " + strWhy + "\n");
    return ZO_EXIT_FAILED;
  }
  gfnWriteStderr(result.strErrorReport);
  if (!result.strError.empty()) gfnWriteStderr("zoundata: " + result.strError + "\n");
  return result.nStatus;
}

// Replaces every occurrence of strFrom in str by strTo.
void fnReplaceAll(std::string& str, const std::string& strFrom, const std::string& strTo) {
  if (strFrom.empty()) return;
  for (size_t n = str.find(strFrom); n != std::string::npos; n = str.find(strFrom, n + strTo.size()))
    str.replace(n, strFrom.size(), strTo);
}

// The file a command reads: the path given, or standard input copied into
// a temporary file for "-". Messages and output name "-" again.
class CInputFile {
 public:
  explicit CInputFile(const std::string& strFile) : m_strFile(strFile) {}
  const std::string& fnOpen() {
    if (m_strFile != "-") return m_strFile;
    m_stdin.fnCopy();
    return m_stdin.fnPath();
  }
  void fnRename(std::string& str) const {
    if (m_strFile == "-") fnReplaceAll(str, m_stdin.fnPath(), "-");
  }

 private:
  std::string m_strFile;  // as given
  CStdinFile m_stdin;     // its copy, for "-"
};

int fnMain(int argc, char** argv) {
  // The first word that is no option is the subcommand.
  std::string strCommand;
  for (int i = 1; i < argc; i++) {
    if (argv[i][0] == '-' && argv[i][1] != '\0') continue;
    strCommand = argv[i];
    bool bKnown = false;
    for (const char* psz : s_apszCommands) bKnown = bKnown || strCommand == psz;
    if (!bKnown) {
      const std::string strClosest = fnClosestCommand(strCommand);
      gfnWriteStderr("zoundata: \"" + strCommand + "\" is not a zoundata command" +
                     (strClosest.empty() ? std::string() : "; did you mean \"" + strClosest + "\"?") +
                     " (see zoundata --help)\n");
      return ZO_EXIT_USAGE;
    }
    break;
  }
  const std::string strSeeHelp = " (see zoundata " + (strCommand.empty() ? "" : strCommand + " ") + "--help)";

  CLI::App app{
      "zoundata: looks into and changes the data files and journals of zoUnData.\n"
      "Exit status: 0 success, 1 the operation failed or the name is absent, 2 usage,\n"
      "3 the file cannot be read as a store (missing, damaged, not a store)."};
  app.name("zoundata");
  app.footer(
      "Every command that takes a store FILE also takes --ini or --container; without them the back end\n"
      "is found from the file's content, and a new file's from its name (.ini: INI, anything else: a\n"
      "container). A FILE that is only read may be - for standard input. A command that changes a file\n"
      "holds its lock from its load to its save. See zoundata COMMAND --help for each command.");
  app.require_subcommand(1, 1);
  bool bVersion = false;
  app.add_flag("--version", bVersion, "print the version and exit");

  std::string strFile, strTarget, strKind, strName, strTo, strFolder, strDir, strInput = "-";
  std::vector<std::string> arrPairs;
  bool bJson = false, bNul = false;
  int nIndex = -1;
  int nDelay = 10;
  SBackEndFlags flags;
  const std::vector<std::string> arrKinds = {"int", "string", "int-list", "string-list"};
  const char* const pszFile = "the store's data file (- for standard input)";

  CLI::App* pDump = app.add_subcommand("dump", "show every entry of every kind, in file order");
  pDump->add_option("FILE", strFile, pszFile)->required();
  pDump->add_flag("--json", bJson, "as JSON, with the file, its back end and its size");
  fnAddBackEndFlags(pDump, flags);

  CLI::App* pGet = app.add_subcommand("get", "print a value (a list: every element, or the one at --index)");
  pGet->add_option("FILE", strFile, pszFile)->required();
  pGet->add_option("KIND", strKind, "int, string, int-list or string-list")->required()->check(CLI::IsMember(arrKinds));
  pGet->add_option("NAME", strName, "the entry's name")->required();
  pGet->add_option("--index", nIndex, "only the element at this index of a list");
  CLI::Option* pGetJson = pGet->add_flag("--json", bJson, "as JSON: a number, a text or a list of them");
  CLI::Option* pGetNul = pGet->add_flag("-0,--null", bNul, "each value or element followed by a NUL byte");
  fnAddBackEndFlags(pGet, flags);

  struct SChangeCommand {
    const char* pszName;  // the subcommand
    const char* pszHelp;  // its one-line description
    EValueOp eOp;         // what it does
  };
  const SChangeCommand aChangeCommands[] = {
      {"set", "set ints or strings (making the file when there is none)", OP_SET},
      {"add", "append elements to int-lists or string-lists (making the file when there is none)", OP_ADD},
  };
  std::vector<std::pair<CLI::App*, EValueOp>> arrChangeApps;
  for (const SChangeCommand& command : aChangeCommands) {
    CLI::App* pCommand = app.add_subcommand(command.pszName, command.pszHelp);
    pCommand->add_option("FILE", strFile, "the store's data file")->required();
    pCommand->add_option("KIND", strKind, "int, string, int-list or string-list")
        ->required()
        ->check(CLI::IsMember(arrKinds));
    pCommand->add_option("PAIRS", arrPairs,
                         "NAME VALUE [NAME VALUE ...], or - to read one NAME<tab>VALUE pair per line of "
                         "standard input; a NAME or VALUE that begins with '-' goes after --");
    fnAddBackEndFlags(pCommand, flags);
    arrChangeApps.push_back({pCommand, command.eOp});
  }

  CLI::App* pRemove = app.add_subcommand("remove", "remove an entry of any kind");
  pRemove->add_option("FILE", strFile, "the store's data file")->required();
  pRemove->add_option("KIND", strKind, "int, string, int-list or string-list")
      ->required()
      ->check(CLI::IsMember(arrKinds));
  pRemove->add_option("NAME", strName, "the entry's name")->required();
  fnAddBackEndFlags(pRemove, flags);

  CLI::App* pImport = app.add_subcommand("import", "apply what dump --json prints, in one load and one save");
  pImport->add_option("FILE", strFile, "the store's data file (made when there is none)")->required();
  pImport->add_option("INPUT", strInput, "the JSON to apply (- or left out: standard input)");
  pImport->add_flag("--json", bJson, "INPUT is JSON (the only form there is)");
  fnAddBackEndFlags(pImport, flags);

  CLI::App* pCompact = app.add_subcommand(
      "compact", "rewrite a store file without the stale keys that removed entries left, atomically");
  pCompact->add_option("FILE", strFile, "the store's data file")->required();
  fnAddBackEndFlags(pCompact, flags);

  CLI::App* pConvert = app.add_subcommand("convert", "copy a store file into the other back end, entry by entry");
  pConvert->add_option("SRC", strFile, "the store file to copy (- for standard input)")->required();
  pConvert->add_option("DST", strTarget, "the new file (must not exist)")->required();
  pConvert->add_option("--to", strTo, "the back end of DST")->required()->check(CLI::IsMember({"ini", "container"}));
  fnAddBackEndFlags(pConvert, flags);

  CLI::App* pCheck = app.add_subcommand("check", "say whether a store file loads, and what is wrong with it");
  pCheck->add_option("FILE", strFile, pszFile)->required();
  fnAddBackEndFlags(pCheck, flags);

  CLI::App* pJournal =
      app.add_subcommand("journal", "add the lines of standard input to a journal, with the current time");
  pJournal->add_option("FOLDER", strFolder, "the journal's folder (made when missing)")->required();
  pJournal->add_option("NAME", strName, "the journal's name: the file is FOLDER/NNAME")->required();
  pJournal->add_option("--delay", nDelay, "seconds a batch may wait before it is written (default 10)");

  CLI::App* pJournalShow = app.add_subcommand("journal-show", "list a journal's sections with their lines");
  pJournalShow->add_option("FILE", strFile, "the journal's INI file (- for standard input)")->required();
  pJournalShow->add_flag("--json", bJson, "as JSON");
  pJournalShow->add_flag("--ini", flags.bIni, "the file is a plain INI file (a journal always is)");

  CLI::App* pDemo = app.add_subcommand("demo", "show the library at work: a store in each back end and a journal");
  pDemo->add_option("DIR", strDir, "folder for the demo's files (default: a new folder under the temporary folder)");

  // --version stands on its own, without a subcommand.
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--version") != 0) continue;
    return fnReport(
        SToolResult{std::string("zoundata ") + zoUnDataVersion() + "\n", ZO_EXIT_OK, std::string(), std::string()});
  }

  // Everything after "--" is a NAME or VALUE even when it begins with '-'.
  // set and add take those words themselves: the parser does not give a
  // list of positionals its words after "--" once the list has begun.
  std::vector<std::string> arrArgs(argv, argv + argc);
  std::vector<std::string> arrAfterMark;
  if (strCommand == "set" || strCommand == "add") {
    for (size_t i = 1; i < arrArgs.size(); i++) {
      if (arrArgs[i] != "--") continue;
      arrAfterMark.assign(arrArgs.begin() + static_cast<long>(i) + 1, arrArgs.end());
      arrArgs.resize(i);
      break;
    }
  }
  try {
    std::vector<std::string> arrReversed(arrArgs.rbegin(), arrArgs.rend() - 1);
    app.parse(arrReversed);
  } catch (const CLI::CallForHelp&) {
    return fnReport(SToolResult{app.help(), ZO_EXIT_OK, std::string(), std::string()});
  } catch (const CLI::ParseError& e) {
    // A word that begins with '-' and is none of the subcommand's options
    // was most likely meant as a NAME or VALUE.
    std::string strHint;
    CLI::App* pCommand = strCommand.empty() ? nullptr : app.get_subcommand(strCommand);
    for (size_t i = 2; pCommand != nullptr && i < arrArgs.size(); i++) {
      const std::string& strArg = arrArgs[i];
      if (strArg == "--") break;
      if (strArg.size() < 2 || strArg[0] != '-' || strArg == "-0") continue;
      bool bOption = false;
      for (const CLI::Option* pOption : pCommand->get_options())
        bOption = bOption || pOption->check_name(strArg.substr(0, strArg.find('=')));
      if (bOption) continue;
      strHint = "; a NAME or VALUE that begins with '-' goes after --, as in: zoundata " + strCommand +
                " FILE KIND -- " + strArg;
      break;
    }
    gfnWriteStderr("zoundata: " + (strCommand.empty() ? "" : strCommand + ": ") + e.what() + strHint + strSeeHelp +
                   "\n");
    return ZO_EXIT_USAGE;
  }
  arrPairs.insert(arrPairs.end(), arrAfterMark.begin(), arrAfterMark.end());

  try {
    if (flags.bIni && flags.bContainer) throw CToolError(ZO_EXIT_USAGE, "--ini and --container exclude each other");
    CInputFile input(strFile);
    SToolResult result;
    try {
      if (pDump->parsed()) {
        result = gfnCmdDump(input.fnOpen(), flags.fnGet(), bJson);
      } else if (pGet->parsed()) {
        if (pGetJson->count() > 0 && pGetNul->count() > 0)
          throw CToolError(ZO_EXIT_USAGE, "--json and -0 exclude each other");
        SGetOptions options;
        options.bHasIndex = pGet->count("--index") > 0;
        options.nIndex = nIndex;
        options.eFormat = bJson ? GET_JSON : bNul ? GET_NUL : GET_LINES;
        result = gfnCmdGet(input.fnOpen(), flags.fnGet(), strKind, strName, options);
      } else if (pRemove->parsed()) {
        result = gfnCmdRemove(strFile, flags.fnGet(), strKind, strName);
      } else if (pImport->parsed()) {
        result = gfnCmdImport(strFile, flags.fnGet(), strInput);
      } else if (pCompact->parsed()) {
        result = gfnCmdCompact(strFile, flags.fnGet());
      } else if (pConvert->parsed()) {
        result =
            gfnCmdConvert(input.fnOpen(), flags.fnGet(), strTarget, strTo == "ini" ? BACKEND_INI : BACKEND_CONTAINER);
      } else if (pCheck->parsed()) {
        result = gfnCmdCheck(input.fnOpen(), flags.fnGet());
      } else if (pJournal->parsed()) {
        result = gfnCmdJournal(strFolder, strName, nDelay);
      } else if (pJournalShow->parsed()) {
        result = gfnCmdJournalShow(input.fnOpen(), bJson);
      } else if (pDemo->parsed()) {
        result = gfnCmdDemo(strDir);
      } else {
        for (const auto& command : arrChangeApps) {
          if (command.first->parsed()) result = gfnCmdChange(command.second, strFile, flags.fnGet(), strKind, arrPairs);
        }
      }
    } catch (CToolError& error) {
      input.fnRename(error.m_strMessage);
      throw;
    }
    input.fnRename(result.strOut);
    input.fnRename(result.strError);
    input.fnRename(result.strErrorReport);
    return fnReport(result);
  } catch (const CToolError& error) {
    gfnWriteStderr("zoundata: " + error.m_strMessage + (error.m_nStatus == ZO_EXIT_USAGE ? strSeeHelp : "") + "\n");
    return error.m_nStatus;
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    gfnWriteStderr(std::string("zoundata: ") + e.what() + "\n");
    return ZO_EXIT_FAILED;
  }
}

}  // namespace

int main(int argc, char** argv) {
  gfnGuardStandardStreams();
  // Whatever runs out of memory, from the command line's parsing to the
  // last write, ends here with one message instead of an abort.
  try {
    return fnMain(argc, argv);
  } catch (const std::bad_alloc&) {
  } catch (CException* e) {
    e->Delete();
  }
  gfnWriteStderr(s_szOutOfMemory);
  return ZO_EXIT_FAILED;
}
