// tools/Commands.h — the commands of the zoundata tool.
//
// Each command does its whole work and returns what it has to say; nothing
// is printed on the way (but for an import's progress on a terminal). A
// command that fails throws CToolError (ToolSupport.h); one that succeeds in
// part (check on a file that loads but holds faults) returns its report
// together with a status and the report for standard error.
#ifndef ZOUNDATA_TOOLS_COMMANDS_H_
#define ZOUNDATA_TOOLS_COMMANDS_H_

#include <string>
#include <vector>

#include "ToolStore.h"
#include "ToolSupport.h"

// What a command returns when it did not throw.
struct SToolResult {
  std::string strOut;          // for standard output
  int nStatus = ZO_EXIT_OK;    // exit status
  std::string strError;        // for standard error ("zoundata: " goes before it), or empty
  std::string strErrorReport;  // lines for standard error before strError (a failing check's report)
};

// A change of values: set or add.
enum EValueOp { OP_SET, OP_ADD };

// How get and list print.
enum EGetFormat {
  GET_LINES,  // each value, element or name on a line of its own
  GET_JSON,   // one JSON value: a number, a text, or an array (or object) of them
  GET_NUL,    // each value, element or name followed by a NUL byte
};

struct SGetOptions {
  bool bHasIndex = false;          // --index given
  int nIndex = 0;                  // its value: from 0 on from the start, from -1 on from the end
  EGetFormat eFormat = GET_LINES;  // how to print
  bool bHasDefault = false;        // --default given
  std::string strDefault;          // what to print when the value is absent
};

SToolResult gfnCmdDump(const std::string& strFile, EBackEnd eBackEnd, bool bJson);
SToolResult gfnCmdGet(const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                      const std::string& strName, const SGetOptions& options);
// nKind: the kind whose names to list, or -1 for every kind; pstrPattern:
// the glob the names must match, or NULL for all.
SToolResult gfnCmdList(const std::string& strFile, EBackEnd eBackEnd, int nKind, const std::string* pstrPattern,
                       EGetFormat eFormat);
// arrArgs: for set NAME VALUE pairs, for add NAME and its VALUEs, or the
// single "-" for NAME<tab>VALUE pairs on standard input.
SToolResult gfnCmdChange(EValueOp eOp, const std::string& strFile, const SChangeOptions& options,
                         const std::string& strKind, const std::vector<std::string>& arrArgs);
SToolResult gfnCmdRemove(const std::string& strFile, const SChangeOptions& options, const std::string& strKind,
                         const std::vector<std::string>& arrNames, bool bMissingOk);
// strInput: a file of change lines, or "-" for standard input.
SToolResult gfnCmdApply(const std::string& strFile, const SChangeOptions& options, const std::string& strInput,
                        bool bMissingOk);
// strInput: a file holding what dump --json prints, or "-" for standard input.
SToolResult gfnCmdImport(const std::string& strFile, const SChangeOptions& options, const std::string& strInput);
SToolResult gfnCmdCompact(const std::string& strFile, const SChangeOptions& options);
// strTarget "-": the new file goes to standard output.
SToolResult gfnCmdConvert(const std::string& strSource, EBackEnd eSourceBackEnd, const std::string& strTarget,
                          EBackEnd eTargetBackEnd, bool bParents);
SToolResult gfnCmdCheck(const std::string& strFile, EBackEnd eBackEnd);
// The journal file FOLDER NAME names by the data-file path rule
// (FOLDER/NNAME); a usage error for an empty FOLDER or NAME.
std::string gfnJournalPath(const std::string& strFolder, const std::string& strName);
SToolResult gfnCmdJournal(const std::string& strFolder, const std::string& strName, int nDelay, bool bParents);
// strFile: the journal's INI file (a copy of standard input for "-").
SToolResult gfnCmdJournalShow(const std::string& strFile, bool bJson);
SToolResult gfnCmdDemo(const std::string& strDir);

// Reads a whole input named on the command line: a file, or standard input
// for "-". Throws CToolError naming it when it cannot be read.
std::string gfnReadInput(const std::string& strInput);
// How messages name such an input: "standard input" for "-".
std::string gfnInputName(const std::string& strInput);

// The journal's contents as a table (shared by journal-show and demo).
std::string gfnJournalTable(const std::string& strFile);

#endif  // ZOUNDATA_TOOLS_COMMANDS_H_
