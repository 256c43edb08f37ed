// tools/zoundata.cpp — the zoundata command-line tool: its command line.
//
//   zoundata dump FILE [--json]
//   zoundata get FILE KIND NAME [--index N] [--default VALUE] [--json | -0]
//   zoundata list FILE [PATTERN] [--kind KIND] [--json | -0]
//   zoundata set FILE KIND NAME VALUE [NAME VALUE ...]   (or - for pairs on standard input)
//   zoundata add FILE KIND NAME VALUE...                 (or - for pairs on standard input)
//   zoundata remove FILE KIND NAME... [--missing-ok]
//   zoundata apply FILE [INPUT] [--missing-ok]
//   zoundata import FILE [INPUT] [--json]
//   zoundata compact FILE
//   zoundata convert SRC DST --to ini|container
//   zoundata check FILE
//   zoundata journal FOLDER NAME [--delay S]
//   zoundata journal-show FOLDER NAME [--json]            (or FILE, or - for standard input)
//   zoundata demo [DIR]
//
// Every command that takes a store FILE also takes --ini or --container,
// every one that changes a file --wait and (but compact) --parents. A FILE
// that is only read may be "-" for standard input; one that is changed may
// not. The exit statuses are ToolSupport.h's, the same in every command.
// Errors are one line on standard error, and the process never ends in an
// abort: running out of memory anywhere, argument parsing included, is one
// message and status 5.
#include <string.h>
#include <unistd.h>

#include <exception>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include <zoUnData/Compiler.h>
#include <zoUnData/zoUnData.h>

#include "Commands.h"
#include "ToolArgs.h"
#include "ToolIo.h"

namespace {

// Turns the command line into one call of a gfnCmd function, and its result into output and an
// exit status. main calls fnMain, which finds the subcommand, answers help and version requests,
// has CToolArgs split the other words by the options SCommandLine declares, and hands them to
// fnRun. fnRun checks the words, opens the input through CInputFile and returns an SToolResult,
// which fnReport writes. A CToolError ends in fnMain as one message with its status. Running out
// of memory passes through to main, or to the terminate handler where nothing can catch it; both
// print this text.
const char s_szOutOfMemory[] = "zoundata: out of memory\n";

// An allocation that fails where no handler can catch it (in the
// constructors of the command-line library's constants, before main, or at
// a boundary that throws nothing) ends in std::terminate: the same message
// and status as any other, instead of an abort. Anything else that gets
// there is a fault of the program and still aborts.
[[noreturn]] void fnOnTerminate() {
  // Stays false when std::terminate was called with no exception in flight, since
  // current_exception is then null; that case ends as an internal error.
  bool bMemory = false;
  if (std::exception_ptr pError = std::current_exception()) {
    try {
      std::rethrow_exception(pError);
    } catch (const std::bad_alloc&) {
      bMemory = true;
    } catch (CException* e) {
      // A CException, thrown as a pointer, is counted as memory running out, just as main counts
      // it. It is not deleted, because the process ends a few lines on.
      bMemory = true;
    } catch (...) {
    }
  }
  if (bMemory) {
    gfnWriteStderr(s_szOutOfMemory);
    // _exit runs no destructors and no exit handlers, which matters because this can be reached
    // while the program's static objects are only partly constructed.
    _exit(ZO_EXIT_REFUSED);
  }
  gfnWriteStderr("zoundata: internal error\n");
  abort();
}

// Installs the handler before any other constructor of the program runs.
struct SEarlyStart {
  SEarlyStart() { std::set_terminate(fnOnTerminate); }
};
// GCC and Clang keep constructor priorities up to 100 for the implementation, so 101 is the
// earliest a program may ask for. Objects without a priority are constructed after it.
ZO_INIT_PRIORITY(101) SEarlyStart s_earlyStart;

// The subcommands, for the closest match of a misspelt one.
const char* const s_apszCommands[] = {"dump",   "get",     "list",    "set",   "add",     "remove",       "apply",
                                      "import", "compact", "convert", "check", "journal", "journal-show", "demo"};

// Edit distance (insertions, deletions, substitutions, swaps of neighbours).
size_t fnDistance(const std::string& a, const std::string& b) {
  // d[i][j] is the distance between the first i bytes of a and the first j bytes of b. The extra
  // row and column stand for the empty prefix, which costs one edit per byte.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); i++) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); j++) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); i++) {
    for (size_t j = 1; j <= b.size(); j++) {
      const size_t nCost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + nCost});
      // Two neighbours in swapped order cost one edit instead of two: for "dupm" and "dump" the
      // last cell takes d[2][2] + 1 = 1. The guards on i and j keep the indexes from going below
      // 0.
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
    // A shortened command counts as one edit however much is missing: "comp" is three insertions
    // from "compact" but gets 1. On a tie the earlier name in s_apszCommands stays, so "jour"
    // suggests journal and not journal-show.
    if (strCommand.compare(0, strWord.size(), strWord) == 0) n = 1;  // a prefix
    if (strBest.empty() || n < nBest) {
      strBest = strCommand;
      nBest = n;
    }
  }
  // A guess must be within two edits and must keep some of the word. "g" is a prefix of "get" at
  // distance 1, but 1 is not below its length of 1, so nothing is suggested; "ge" does suggest
  // "get".
  return nBest <= 2 && nBest < strWord.size() ? strBest : std::string();
}

// Writes the command's output, then its message. The output counts: when
// not all of it could be written the command failed.
int fnReport(const SToolResult& result) {
  std::string strWhy;
  // The output goes first, so that a failed write replaces the command's own status and messages.
  // A script then never sees status 0 for output that was cut short.
  if (!gfnWriteStdout(result.strOut, strWhy)) {
    gfnWriteStderr("zoundata: the output could not be written: " + strWhy + "\n");
    return ZO_EXIT_REFUSED;
  }
  // strErrorReport is written just as the command built it, while strError gets the program's name
  // in front and a line break behind.
  gfnWriteStderr(result.strErrorReport);
  if (!result.strError.empty()) gfnWriteStderr("zoundata: " + result.strError + "\n");
  return result.nStatus;
}

// Replaces every occurrence of strFrom in str by strTo.
void fnReplaceAll(std::string& str, const std::string& strFrom, const std::string& strTo) {
  // An empty text is found at every position, so the loop below would never end.
  if (strFrom.empty()) return;
  // The search resumes behind the inserted text, so a strTo that itself contains strFrom is not
  // replaced again.
  for (size_t n = str.find(strFrom); n != std::string::npos; n = str.find(strFrom, n + strTo.size()))
    str.replace(n, strFrom.size(), strTo);
}

// The file a command reads: the path given, or standard input copied into
// a temporary file for "-". Messages and output name "-" again.
class CInputFile {
 public:
  CInputFile() {}
  // Remembers the name as given, which fnRename needs later, and returns the path to really open.
  // For a plain path the result refers to this object's own member, so the object has to outlive
  // the command's use of it.
  const std::string& fnOpen(const std::string& strFile) {
    m_strFile = strFile;
    if (m_strFile != "-") return m_strFile;
    // The copy has to be made before its path is asked for and before the command opens it.
    m_stdin.fnCopy();
    return m_stdin.fnPath();
  }
  void fnRename(std::string& str) const {
    // m_strFile is empty until fnOpen has run, so for commands that open no input this changes
    // nothing.
    if (m_strFile == "-") fnReplaceAll(str, m_stdin.fnPath(), "-");
  }

 private:
  std::string m_strFile;  // as given
  CStdinFile m_stdin;     // its copy, for "-"
};

// The help's usage lines: the library's would show every positional of a
// command, and no alternative forms.
class CToolFormatter : public CLI::Formatter {
 public:
  void fnSetUsage(const CLI::App* pCommand, const std::string& strUsage) { m_mapUsage[pCommand] = strUsage; }
  std::string make_usage(const CLI::App* pApp, std::string strName) const override {
    const auto it = m_mapUsage.find(pApp);
    // The program's own help has no entry in the map and keeps the library's usage line; only
    // commands made by fnCommand have one.
    if (it == m_mapUsage.end()) return CLI::Formatter::make_usage(pApp, strName);
    return "Usage: zoundata " + pApp->get_name() + " " + it->second + "\n";
  }

 private:
  std::map<const CLI::App*, std::string> m_mapUsage;
};

// Shared by the help of several commands; the order is that of the kind numbers, as in
// g_apszKindNames.
const char s_szKinds[] = "int, string, int-list or string-list";

// Ends the help of the program as a whole. It repeats in words what the code decides elsewhere:
// the status numbers of ToolSupport.h and the 5 seconds that fnChangeOptions passes as the default
// wait. A change there needs one here.
const char s_szFooter[] =
    "Every command that takes a store FILE also takes --ini or --container; without them the back end\n"
    "is found from the file's content, and a new file's from its name (.ini: INI, anything else: a\n"
    "container). One rule says what a store is, in every command: a container, or an INI file whose\n"
    "section [m] holds the store's counts; an empty or missing file is a new store. Any other file is\n"
    "not a store (status 3) and is never written; a command that changes a file takes a text file\n"
    "without the counts only with --ini, which adds the store's sections beside the file's own.\n"
    "A FILE that is only read may be - for standard input; a FILE that is changed may not (a file named\n"
    "- is ./-). A command that changes a file holds its lock from its load to its save, waiting at most\n"
    "--wait seconds (5) for it, and makes no missing folder unless given --parents. NAMEs and VALUEs\n"
    "reach the file byte for byte: brackets, commas, '=' and JSON text are plain text; one that begins\n"
    "with '-' goes after --.\n"
    "\n"
    "Exit status, the same in every command:\n"
    "  0  done\n"
    "  1  absent: no such NAME or element (for a command that only reads, no such FILE either)\n"
    "  2  usage: the command line, or an input it names, is wrong\n"
    "  3  not a store: the FILE cannot be read as a store (damaged, foreign, text without the store's\n"
    "     counts, unreadable), or check found faults in it\n"
    "  4  busy: another process held the file's lock for all of --wait\n"
    "  5  refused: the change was refused or could not be written (permission, read-only, a text the\n"
    "     back end cannot carry, a missing folder, no space left), or memory ran out, or the output\n"
    "     could not be written\n"
    "  128+N  journal only: stopped by signal N once every line read was written\n"
    "\n"
    "See zoundata COMMAND --help for each command.";

// The help of the commands, with what they share; the words themselves
// are split by CToolArgs.
struct SCommandLine {
  CLI::App app{"zoundata: looks into and changes the data files and journals of zoUnData."};
  // Shared with app, so that fnCommand can still add usage lines after app has been given the
  // formatter.
  std::shared_ptr<CToolFormatter> pFormatter = std::make_shared<CToolFormatter>();
  // The commands by name, for fnMain. The App objects belong to app, so these pointers are good
  // only as long as this object lives.
  std::map<std::string, CLI::App*> mapCommands;

  SCommandLine() {
    app.name("zoundata");
    // Must come before fnMakeCommands, because a subcommand takes over its parent's formatter at
    // the moment it is created.
    app.formatter(pFormatter);
    // Declared for the help text; fnMain recognises the word itself.
    app.add_flag("--version", "print the version and exit");
    app.require_subcommand(1, 1);
    fnMakeCommands();
    app.footer(s_szFooter);
  }

  // Makes one command and enters it both in the formatter's usage map and in mapCommands. A
  // command made without this function would have the library's usage line and could not be found
  // by fnMain.
  CLI::App* fnCommand(const char* pszName, const char* pszHelp, const char* pszUsage, const std::string& strFooter) {
    CLI::App* pCommand = app.add_subcommand(pszName, pszHelp);
    pFormatter->fnSetUsage(pCommand, pszUsage);
    pCommand->footer(strFooter);
    mapCommands[pszName] = pCommand;
    return pCommand;
  }
  static void fnPositional(CLI::App* pCommand, const char* pszName, const std::string& strHelp) {
    // No variable is bound to the positional, so it serves the help and the splitting of words;
    // fnRun reads the values through CToolArgs.
    pCommand->add_option(pszName, strHelp)->type_name("");
  }
  static void fnValueOption(CLI::App* pCommand, const char* pszName, const char* pszValue, const std::string& strHelp) {
    // The text given here stands in the help in place of the library's own description of the
    // value, so --wait is shown as "--wait SECONDS".
    pCommand->add_option(pszName, strHelp)->option_text(pszValue);
  }
  static void fnBackEndFlags(CLI::App* pCommand, const char* pszWhat) {
    pCommand->add_flag("--ini")->description(std::string(pszWhat) + " is a plain INI file (never a container)");
    pCommand->add_flag("--container")->description(std::string(pszWhat) + " is a container file");
  }
  // The options of a command that changes a file.
  static void fnChangeFlags(CLI::App* pCommand, bool bParents) {
    fnBackEndFlags(pCommand, "the file");
    // remove and compact pass false: they change only what a file already holds, so there is no
    // folder for them to make.
    if (bParents) pCommand->add_flag("--parents", "make the missing folders of the file's path");
    fnValueOption(pCommand, "--wait", "SECONDS",
                  "wait at most this long for another process's lock on the file (default 5; 0: do not wait)");
  }

  void fnMakeCommands() {
    // Wording that several commands have in common, kept in one place so that their help texts
    // agree.
    const std::string strRead = "a store's data file (- for standard input)";
    const std::string strChanged = "a store's data file (made when there is none)";
    const std::string strChangeStatus =
        "Exit status: 0 done; 2 usage; 3 FILE is not a store; 4 busy; 5 the change was refused or could not\n"
        "be written (nothing was changed).";

    // p is pointed at each new command in turn, and the calls that follow it add to that command.
    // Positionals are declared in the order in which fnRun reads them by index.
    CLI::App* p = fnCommand("dump", "show every entry of every kind, in file order", "[OPTIONS] FILE",
                            "Exit status: 0 shown; 1 no such FILE; 2 usage; 3 not a store; 5 the output failed.");
    fnPositional(p, "FILE", strRead);
    p->add_flag("--json", "as JSON, with the file, its back end and its size");
    fnBackEndFlags(p, "FILE");

    p = fnCommand("get", "print a value (a list: every element, or the one at --index)", "[OPTIONS] FILE KIND NAME",
                  "Exit status: 0 printed (--default's VALUE too); 1 no such NAME, element or FILE; 2 usage;\n"
                  "3 not a store; 5 the output failed.");
    fnPositional(p, "FILE", strRead);
    fnPositional(p, "KIND", s_szKinds);
    fnPositional(p, "NAME", "the entry's name");
    fnValueOption(p, "--index", "N",
                  "only the element at index N of a list: 0 the first, -1 the last, -2 the one before (decimal)");
    fnValueOption(p, "--default", "VALUE",
                  "when the NAME, the element or the FILE is absent, print VALUE as the value (a whole list: "
                  "as its one element) and succeed");
    p->add_flag("--json", "as JSON: a number, a text or a list of them");
    // One option with two names; fnFormat asks for it as --null.
    p->add_flag("-0,--null", "each value or element followed by a NUL byte");
    fnBackEndFlags(p, "FILE");

    p = fnCommand("list", "print the names of the entries, of every kind or of one", "[OPTIONS] FILE [PATTERN]",
                  "Without --kind each line is KIND<tab>NAME, the kinds in the order int, string, int-list,\n"
                  "string-list, each in file order; with it, NAME alone. A name used twice is listed once.\n"
                  "PATTERN is a glob of bytes: * any run, ? any one, [abc] [a-z] [!abc] one of a set or not,\n"
                  "\\ the next byte as it is (quote it for the shell). Names that hold a line break need -0.\n"
                  "Exit status: 0 listed (also when no name matches); 1 no such FILE; 2 usage; 3 not a store;\n"
                  "5 the output failed.");
    fnPositional(p, "FILE", strRead);
    fnPositional(p, "PATTERN", "only the names that match this glob");
    fnValueOption(p, "--kind", "KIND", std::string("only the names of this kind: ") + s_szKinds);
    p->add_flag("--json", "as JSON: an array of names, or without --kind an object of them by kind");
    p->add_flag("-0,--null", "each line ended by a NUL byte instead of a line break");
    fnBackEndFlags(p, "FILE");

    p = fnCommand("set", "set ints or strings (making the file when there is none)",
                  "[OPTIONS] FILE KIND NAME VALUE [NAME VALUE ...]", strChangeStatus);
    fnPositional(p, "FILE", strChanged);
    fnPositional(p, "KIND", "int or string");
    // One positional stands for all the remaining words, since the number of pairs is open. fnRun
    // passes them on as a list without pairing them.
    fnPositional(p, "PAIRS",
                 "NAME VALUE [NAME VALUE ...], or - to read one NAME<tab>VALUE pair per line of standard input");
    fnChangeFlags(p, true);

    p = fnCommand("add", "append elements to an int-list or a string-list (making the file when there is none)",
                  "[OPTIONS] FILE KIND NAME VALUE...", strChangeStatus);
    fnPositional(p, "FILE", strChanged);
    fnPositional(p, "KIND", "int-list or string-list");
    fnPositional(p, "NAME", "the list's name (made when there is none)");
    fnPositional(p, "VALUES",
                 "the elements to append, in order; or - instead of NAME and VALUEs to read one NAME<tab>VALUE "
                 "pair per line of standard input");
    fnChangeFlags(p, true);

    p = fnCommand("remove", "remove entries of any kind", "[OPTIONS] FILE KIND NAME...",
                  "Exit status: 0 removed (with --missing-ok also when absent); 1 no such NAME or FILE (nothing\n"
                  "was changed); 2 usage; 3 FILE is not a store; 4 busy; 5 the file could not be written.");
    fnPositional(p, "FILE", "a store's data file");
    fnPositional(p, "KIND", s_szKinds);
    fnPositional(p, "NAMES", "the names of the entries to remove");
    p->add_flag("--missing-ok", "an absent NAME or FILE is no failure");
    fnChangeFlags(p, false);

    p = fnCommand(
        "apply", "make the changes of INPUT's lines, of any kind, in one load and one save: all or none",
        "[OPTIONS] FILE [INPUT]",
        "Each line of INPUT is one change:\n"
        "  set KIND NAME VALUE        KIND int or string\n"
        "  add KIND NAME VALUE...     KIND int-list or string-list\n"
        "  remove KIND NAME\n"
        "Words are separated by blanks (spaces, tabs). A word that begins with \" is quoted: it ends at the\n"
        "next \" that no \\ escapes, and \\\" \\\\ \\n \\r \\t \\xHH stand for a quote, a backslash, LF, CR, tab\n"
        "and the byte HH; \"\" is the empty text. Any other word is taken as it is: brackets, commas, '=' and\n"
        "a leading '-' are plain text. A line whose first non-blank byte is [ is a JSON array of the same\n"
        "words instead (an int as a number or a text, a text that is not UTF-8 as {\"hex\": \"...\"}), as in\n"
        "[\"set\", \"string\", \"motd\", \"[a,b]\"]. Blank lines and lines that begin with # are skipped; a CR\n"
        "before a line's LF is dropped. Every line is read and checked before the file is touched; then\n"
        "the changes are made in order under one lock, and a change the store refuses leaves the file as\n"
        "it was, its line named.\n" +
            strChangeStatus + " 1: a remove of an absent NAME (without --missing-ok).");
    fnPositional(p, "FILE", strChanged);
    fnPositional(p, "INPUT", "the change lines (- or left out: standard input)");
    p->add_flag("--missing-ok", "a remove of an absent NAME is no failure");
    fnChangeFlags(p, true);

    p = fnCommand("import", "apply what dump --json prints, in one load and one save", "[OPTIONS] FILE [INPUT]",
                  "Ints and strings are set, lists replaced whole; entries the JSON does not name are kept.\n" +
                      strChangeStatus + " 2: INPUT is not what dump --json prints.");
    fnPositional(p, "FILE", strChanged);
    fnPositional(p, "INPUT", "the JSON to apply (- or left out: standard input)");
    // Declared so that the word is accepted; fnRun does not ask for it, since import has a single
    // input form.
    p->add_flag("--json", "INPUT is JSON (the only form there is)");
    fnChangeFlags(p, true);

    p = fnCommand("compact", "rewrite a store file without the stale keys that removed entries left, atomically",
                  "[OPTIONS] FILE",
                  "This library's saves leave no stale keys: it matters for files written by older writers of\n"
                  "the store, which kept the keys of removed entries (a removed password, a churned list), and\n"
                  "for files edited by hand. check tells whether a file holds any.\n"
                  "Exit status: 0 compacted or nothing stale; 1 no such FILE; 2 usage; 3 not a store; 4 busy;\n"
                  "5 the file could not be written.");
    fnPositional(p, "FILE", "a store's data file");
    fnChangeFlags(p, false);

    p = fnCommand("convert", "copy a store file into the other back end, entry by entry",
                  "[OPTIONS] SRC DST --to ini|container",
                  "Exit status: 0 copied; 1 no such SRC; 2 usage; 3 SRC is not a store; 5 DST exists, could not\n"
                  "be written, or cannot carry an entry (named).");
    fnPositional(p, "SRC", "the store file to copy (- for standard input)");
    fnPositional(p, "DST", "the new file, which must not exist (- for standard output)");
    fnValueOption(p, "--to", "ini|container", "the back end of DST (required)");
    // Declared on its own instead of through fnChangeFlags, since convert takes no --wait and its
    // back-end flags describe SRC, the file it reads.
    p->add_flag("--parents", "make the missing folders of DST's path");
    fnBackEndFlags(p, "SRC");

    p = fnCommand("check", "say whether a store file loads, and what is wrong with it", "[OPTIONS] FILE",
                  "Exit status: 0 sound (stale keys are no fault); 1 no such FILE; 2 usage; 3 not a store, or\n"
                  "it loads but holds faults the store would misread (listed on standard error); 5 the output\n"
                  "failed.");
    fnPositional(p, "FILE", strRead);
    fnBackEndFlags(p, "FILE");

    p = fnCommand("journal", "add the lines of standard input to a journal, with the current time",
                  "[OPTIONS] FOLDER NAME",
                  "A batch is written when its delay has passed (also while no line arrives), when a line of\n"
                  "another hour comes, and at the end of the input. A signal that would end the command (SIGINT,\n"
                  "SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGPIPE, ...) ends the input instead: what was\n"
                  "read is written, and the command says how many lines it added. A line holding a CR or a NUL\n"
                  "byte is left out, named by its number; the others go in.\n"
                  "Exit status: 0 every line added; 2 usage; 3 the file is a store or no journal; 4 busy;\n"
                  "5 a line was left out, or the journal could not be written; 128+N stopped by signal N.");
    fnPositional(p, "FOLDER", "the journal's folder");
    // The N in front of the name is part of the file's name: for NAME "log" the file is
    // FOLDER/Nlog.
    fnPositional(p, "NAME", "the journal's name: the file is FOLDER/NNAME, as a host names it");
    fnValueOption(p, "--delay", "SECONDS", "seconds a batch may wait before it is written (default 10)");
    p->add_flag("--parents", "make FOLDER and the folders above it when missing");

    p = fnCommand("journal-show", "list a journal's sections with their lines", "[OPTIONS] FOLDER NAME",
                  "FOLDER NAME name the journal as journal does (FOLDER/NNAME); a single FILE is the journal's\n"
                  "own path, and - reads it from standard input.\n"
                  "Exit status: 0 shown; 1 no such journal; 2 usage; 3 a store or no journal; 5 the output\n"
                  "failed.");
    fnPositional(p, "FOLDER", "the journal's folder (or alone: the journal's file, - for standard input)");
    fnPositional(p, "NAME", "the journal's name: the file is FOLDER/NNAME");
    p->add_flag("--json", "as JSON");
    // Accepted but not looked at by fnRun. There is no --container beside it, because a journal
    // has one form.
    p->add_flag("--ini", "the file is a plain INI file (a journal always is)");

    p = fnCommand("demo", "show the library at work: a store in each back end and a journal", "[OPTIONS] [DIR]",
                  "Exit status: 0 done; 2 usage; 5 a file could not be written.");
    fnPositional(p, "DIR",
                 "folder for the demo's files, made when missing (default: a new folder under the "
                 "temporary folder)");
  }
};

// --ini, --container or neither.
EBackEnd fnBackEnd(const CToolArgs& args) {
  // Called for every command with back-end flags, so this one check covers them all. With neither
  // flag the result is BACKEND_DETECT, which leaves the choice to the command.
  if (args.fnHas("--ini") && args.fnHas("--container"))
    throw CToolError(ZO_EXIT_USAGE, "--ini and --container exclude each other");
  return args.fnHas("--ini") ? BACKEND_INI : args.fnHas("--container") ? BACKEND_CONTAINER : BACKEND_DETECT;
}

// A count of seconds of an option: decimal, from nMin to a day.
int fnSeconds(const CToolArgs& args, const char* pszOption, int nDefault, int nMin) {
  // The default is returned without a range check, so callers must pass one that lies within their
  // own limits.
  if (!args.fnHas(pszOption)) return nDefault;
  int nSeconds = 0;
  const std::string strValue = args.fnValue(pszOption);
  // nMin is what tells the two uses apart: --wait allows 0, which means not waiting at all, while
  // --delay starts at 1. nSeconds is only compared once gfnParseInt has succeeded and set it.
  if (!gfnParseInt(strValue, nSeconds) || nSeconds < nMin || nSeconds > 86400)
    throw CToolError(ZO_EXIT_USAGE, std::string(pszOption) + " " + gfnQuote(strValue) + " is not a count of seconds (" +
                                        std::to_string(nMin) + " to 86400, decimal)");
  return nSeconds;
}

// Gathers the options that the changing commands share, so that set, add, remove, apply, import
// and compact read them by the same rules.
SChangeOptions fnChangeOptions(const CToolArgs& args) {
  SChangeOptions options;
  options.eBackEnd = fnBackEnd(args);
  options.bParents = args.fnHas("--parents");
  // The option counts seconds and the lock wait milliseconds. The largest value, 86400, becomes
  // 86,400,000, which still fits an int.
  options.nWaitMs = fnSeconds(args, "--wait", 5, 0) * 1000;
  return options;
}

// A FILE that a command changes is a file: "-" would be standard input.
const std::string& fnChangedFile(const std::string& strFile, const std::string& strCommand) {
  // Refused before anything is opened. Standard input stays free for the change lines, which a "-"
  // in another position stands for.
  if (strFile == "-")
    throw CToolError(ZO_EXIT_USAGE, strCommand + ": FILE is -, standard input, which " + strCommand +
                                        " cannot change; a file named - is ./-");
  // Returns the caller's own string and not a copy, so the result lives only as long as the
  // argument does.
  return strFile;
}

// Picks the output form for get and list. Lines are the default, and the two flags are refused
// together because each sets the form of the whole output.
EGetFormat fnFormat(const CToolArgs& args) {
  if (args.fnHas("--json") && args.fnHas("--null")) throw CToolError(ZO_EXIT_USAGE, "--json and -0 exclude each other");
  return args.fnHas("--json") ? GET_JSON : args.fnHas("--null") ? GET_NUL : GET_LINES;
}

// Turns the -1 of gfnKindFromName into a usage error, so a caller gets a kind number from 0 to 3
// or no result at all.
int fnKindOption(const std::string& strKind) {
  const int nKind = gfnKindFromName(strKind);
  if (nKind < 0)
    throw CToolError(ZO_EXIT_USAGE, "KIND must be int, string, int-list or string-list, not " + gfnQuote(strKind));
  return nKind;
}

// Runs the command strCommand with its words split.
SToolResult fnRun(const std::string& strCommand, const CToolArgs& args, CInputFile& input) {
  const std::vector<std::string>& arrWords = args.fnPositionals();
  // Does no bounds check, so each branch calls fnExpect before its first fnWord. A new branch must
  // keep that order.
  auto fnWord = [&](size_t n) -> const std::string& { return arrWords[n]; };
  if (strCommand == "dump") {
    args.fnExpect(1, 1, "FILE");
    return gfnCmdDump(input.fnOpen(fnWord(0)), fnBackEnd(args), args.fnHas("--json"));
  }
  if (strCommand == "get") {
    args.fnExpect(3, 3, "FILE KIND NAME");
    SGetOptions options;
    options.eFormat = fnFormat(args);
    // Whether the option was given is kept apart from its value, since 0 and -1 are both valid
    // indexes and no number is left to mean "none".
    options.bHasIndex = args.fnHas("--index");
    const std::string strIndex = args.fnValue("--index");
    if (options.bHasIndex && !gfnParseInt(strIndex, options.nIndex))
      throw CToolError(ZO_EXIT_USAGE, "--index " + gfnQuote(strIndex) + " is not an index (decimal: 0 the first " +
                                          "element, -1 the last)");
    // An empty VALUE is a valid default, so its presence has its own flag here too.
    options.bHasDefault = args.fnHas("--default");
    options.strDefault = args.fnValue("--default");
    // Settled in a statement of its own, so that conflicting flags end the command before fnOpen
    // copies standard input.
    const EBackEnd eBackEnd = fnBackEnd(args);
    return gfnCmdGet(input.fnOpen(fnWord(0)), eBackEnd, fnWord(1), fnWord(2), options);
  }
  if (strCommand == "list") {
    args.fnExpect(1, 2, "FILE PATTERN");
    // -1 stands for every kind and cannot clash with a kind number, as fnKindOption throws instead
    // of returning it.
    const int nKind = args.fnHas("--kind") ? fnKindOption(args.fnValue("--kind")) : -1;
    const EGetFormat eFormat = fnFormat(args);
    const EBackEnd eBackEnd = fnBackEnd(args);
    // NULL says that no PATTERN was given, which is not the same as an empty one: gfnGlobMatch
    // lets an empty pattern match an empty text only.
    return gfnCmdList(input.fnOpen(fnWord(0)), eBackEnd, nKind, arrWords.size() > 1 ? &fnWord(1) : NULL, eFormat);
  }
  if (strCommand == "set" || strCommand == "add") {
    // The minimum is 2 although the usage shows more words, because "-" may replace the rest. A
    // call with just FILE and KIND thus reaches gfnCmdChange with an empty list. -1 leaves the
    // upper end open.
    args.fnExpect(2, -1, strCommand == "set" ? "FILE KIND NAME VALUE" : "FILE KIND NAME VALUE...");
    // Everything after FILE and KIND. fnExpect has made sure there are two words, so begin() + 2
    // is at most end().
    const std::vector<std::string> arrArgs(arrWords.begin() + 2, arrWords.end());
    return gfnCmdChange(strCommand == "set" ? OP_SET : OP_ADD, fnChangedFile(fnWord(0), strCommand),
                        fnChangeOptions(args), fnWord(1), arrArgs);
  }
  if (strCommand == "remove") {
    // Three words at least, so arrNames below holds one name or more.
    args.fnExpect(3, -1, "FILE KIND NAME...");
    const std::vector<std::string> arrNames(arrWords.begin() + 2, arrWords.end());
    return gfnCmdRemove(fnChangedFile(fnWord(0), strCommand), fnChangeOptions(args), fnWord(1), arrNames,
                        args.fnHas("--missing-ok"));
  }
  if (strCommand == "apply" || strCommand == "import") {
    args.fnExpect(1, 2, "FILE INPUT");
    const std::string& strFile = fnChangedFile(fnWord(0), strCommand);
    // An INPUT left out is the same as "-". FILE was refused as "-" one line up, so the two can
    // never both claim standard input.
    const std::string strInput = arrWords.size() > 1 ? fnWord(1) : std::string("-");
    if (strCommand == "import") return gfnCmdImport(strFile, fnChangeOptions(args), strInput);
    return gfnCmdApply(strFile, fnChangeOptions(args), strInput, args.fnHas("--missing-ok"));
  }
  if (strCommand == "compact") {
    args.fnExpect(1, 1, "FILE");
    return gfnCmdCompact(fnChangedFile(fnWord(0), strCommand), fnChangeOptions(args));
  }
  if (strCommand == "convert") {
    args.fnExpect(2, 2, "SRC DST");
    const std::string strTo = args.fnValue("--to");
    // Tested before the value, so that a missing --to is reported as required and not as an empty,
    // wrong value.
    if (!args.fnHas("--to")) throw CToolError(ZO_EXIT_USAGE, "convert: --to ini or --to container is required");
    if (strTo != "ini" && strTo != "container")
      throw CToolError(ZO_EXIT_USAGE, "--to must be ini or container, not " + gfnQuote(strTo));
    const EBackEnd eBackEnd = fnBackEnd(args);
    // Only SRC goes through fnOpen. DST is passed on as typed, so a "-" there reaches
    // gfnCmdConvert and means standard output.
    return gfnCmdConvert(input.fnOpen(fnWord(0)), eBackEnd, fnWord(1), strTo == "ini" ? BACKEND_INI : BACKEND_CONTAINER,
                         args.fnHas("--parents"));
  }
  if (strCommand == "check") {
    args.fnExpect(1, 1, "FILE");
    return gfnCmdCheck(input.fnOpen(fnWord(0)), fnBackEnd(args));
  }
  if (strCommand == "journal") {
    args.fnExpect(2, 2, "FOLDER NAME");
    if (fnWord(0) == "-")
      throw CToolError(ZO_EXIT_USAGE,
                       "journal: FOLDER is -, standard input, which journal cannot write into; a "
                       "folder named - is ./-");
    // --delay stays in seconds here, unlike --wait, and must be at least 1.
    return gfnCmdJournal(fnWord(0), fnWord(1), fnSeconds(args, "--delay", 10, 1), args.fnHas("--parents"));
  }
  if (strCommand == "journal-show") {
    args.fnExpect(1, 2, "FOLDER NAME");
    // With two words the path is built from folder and name; a single word is already the path of
    // the journal's file.
    const std::string strFile = arrWords.size() == 2 ? gfnJournalPath(fnWord(0), fnWord(1)) : fnWord(0);
    // Only the single-word form goes through fnOpen and so can be standard input. A built path is
    // opened as it is, and fnRename then finds nothing to replace.
    return gfnCmdJournalShow(arrWords.size() == 2 ? strFile : input.fnOpen(strFile), args.fnHas("--json"));
  }
  // demo is what is left over, as fnMain lets through only names from s_apszCommands. A command
  // added to that table without a branch above would end up here and run the demo.
  args.fnExpect(0, 1, "DIR");
  return gfnCmdDemo(arrWords.empty() ? std::string() : fnWord(0));
}

int fnMain(int argc, char** argv) {
  const std::vector<std::string> arrArgs(argv + 1, argv + argc);
  // The first word that is no option is the subcommand; before it only
  // --help and --version.
  size_t nCommand = 0;
  while (nCommand < arrArgs.size() && arrArgs[nCommand].size() > 1 && arrArgs[nCommand][0] == '-') nCommand++;
  // The search stops at the first word that does not begin with '-' or is a lone "-", which is
  // then refused as an unknown command. For "--version dump" nCommand is 1. With no such word, or
  // an empty one, strCommand is empty.
  const std::string strCommand = nCommand < arrArgs.size() ? arrArgs[nCommand] : std::string();
  if (!strCommand.empty()) {
    bool bKnown = false;
    for (const char* psz : s_apszCommands) bKnown = bKnown || strCommand == psz;
    // This comes before the options in front of the command are looked at, so "--version foo"
    // reports foo and prints no version.
    if (!bKnown) {
      const std::string strClosest = fnClosestCommand(strCommand);
      gfnWriteStderr("zoundata: \"" + strCommand + "\" is not a zoundata command" +
                     (strClosest.empty() ? std::string() : "; did you mean \"" + strClosest + "\"?") +
                     " (see zoundata --help)\n");
      return ZO_EXIT_USAGE;
    }
  }
  // Names the command when there is one, as in " (see zoundata get --help)", and otherwise points
  // at the general help.
  const std::string strSeeHelp = " (see zoundata " + (strCommand.empty() ? "" : strCommand + " ") + "--help)";

  // Built only once the name is known to be good. It has to stay alive to the end of the function,
  // as pCommand and args below work on what it owns.
  SCommandLine commandLine;
  // Every path through the body returns, so only the first word in front of the command counts:
  // "--help --bogus" prints the help.
  for (size_t i = 0; i < nCommand; i++) {
    const std::string& strWord = arrArgs[i];
    if (strWord == "--version")
      return fnReport(
          SToolResult{std::string("zoundata ") + zoUnDataVersion() + "\n", ZO_EXIT_OK, std::string(), std::string()});
    // Help goes through fnReport like any other output, so a failed write of it gives
    // ZO_EXIT_REFUSED.
    if (strWord == "--help" || strWord == "-h")
      return fnReport(SToolResult{commandLine.app.help(), ZO_EXIT_OK, std::string(), std::string()});
    gfnWriteStderr("zoundata: " + strWord + " is no option of zoundata" + strSeeHelp + "\n");
    return ZO_EXIT_USAGE;
  }
  if (strCommand.empty()) {
    gfnWriteStderr("zoundata: a command is required" + strSeeHelp + "\n");
    return ZO_EXIT_USAGE;
  }

  try {
    // at() throws when the name is missing, so every name in s_apszCommands needs its fnCommand
    // call in fnMakeCommands.
    CLI::App* pCommand = commandLine.mapCommands.at(strCommand);
    // Only the words behind the command are passed on, hence the + 1.
    const CToolArgs args(*pCommand, strCommand,
                         std::vector<std::string>(arrArgs.begin() + static_cast<long>(nCommand) + 1, arrArgs.end()));
    // Answered before fnRun counts the words, so "get --help" works without FILE, KIND and NAME.
    if (args.fnHelp()) return fnReport(SToolResult{pCommand->help(), ZO_EXIT_OK, std::string(), std::string()});
    // Declared outside the inner try, so that its handler can still use it to put "-" back in
    // place of the temporary path.
    CInputFile input;
    SToolResult result;
    try {
      result = fnRun(strCommand, args, input);
    } catch (CToolError& error) {
      input.fnRename(error.m_strMessage);
      // The error was caught by reference, and a bare throw passes on that same object, so the
      // handler below sees the renamed message.
      throw;
    }
    input.fnRename(result.strError);
    input.fnRename(result.strErrorReport);
    // A converted file on standard output is bytes, not a message.
    const bool bBytesOut =
        strCommand == "convert" && args.fnPositionals().size() == 2 && args.fnPositionals()[1] == "-";
    // Replacing text in a converted file could change its content and length, so that output is
    // left alone. Other output may show the path, as dump's JSON does, and there "-" has to
    // appear.
    if (!bBytesOut) input.fnRename(result.strOut);
    return fnReport(result);
  } catch (const CToolError& error) {
    // Only a usage error gets the pointer to the help; the other statuses are about the file or
    // the system, where the help would not explain more.
    gfnWriteStderr("zoundata: " + error.m_strMessage + (error.m_nStatus == ZO_EXIT_USAGE ? strSeeHelp : "") + "\n");
    return error.m_nStatus;
  } catch (const std::bad_alloc&) {
    // bad_alloc is a std::exception too, so without this handler in front the next one would take
    // it and build its message from new strings while memory is short. main prints the fixed text
    // instead.
    throw;
  } catch (const std::exception& e) {
    gfnWriteStderr(std::string("zoundata: ") + e.what() + "\n");
    // Anything else that a library throws ends as a refused command with the library's own words.
    return ZO_EXIT_REFUSED;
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
    // A CException is thrown as a pointer, and whoever catches it for good has to delete it. Both
    // handlers then run on to the message below.
    e->Delete();
  }
  gfnWriteStderr(s_szOutOfMemory);
  // The same status that fnOnTerminate gives, so a script sees one result wherever the memory ran
  // out.
  return ZO_EXIT_REFUSED;
}
