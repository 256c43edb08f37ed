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

// How get prints.
enum EGetFormat {
  GET_LINES,  // each value or element on a line of its own
  GET_JSON,   // one JSON value: a number, a text, or an array of them
  GET_NUL,    // each value or element followed by a NUL byte
};

struct SGetOptions {
  bool bHasIndex = false;          // --index given
  int nIndex = -1;                 // its value
  EGetFormat eFormat = GET_LINES;  // how to print
};

SToolResult gfnCmdDump(const std::string& strFile, EBackEnd eBackEnd, bool bJson);
SToolResult gfnCmdGet(const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                      const std::string& strName, const SGetOptions& options);
// arrPairs: NAME VALUE pairs, or the single "-" for pairs on standard input.
SToolResult gfnCmdChange(EValueOp eOp, const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                         const std::vector<std::string>& arrPairs);
SToolResult gfnCmdRemove(const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                         const std::string& strName);
// strInput: a file holding what dump --json prints, or "-" for standard input.
SToolResult gfnCmdImport(const std::string& strFile, EBackEnd eBackEnd, const std::string& strInput);
SToolResult gfnCmdCompact(const std::string& strFile, EBackEnd eBackEnd);
SToolResult gfnCmdConvert(const std::string& strSource, EBackEnd eSourceBackEnd, const std::string& strTarget,
                          EBackEnd eTargetBackEnd);
SToolResult gfnCmdCheck(const std::string& strFile, EBackEnd eBackEnd);
SToolResult gfnCmdJournal(const std::string& strFolder, const std::string& strName, int nDelay);
SToolResult gfnCmdJournalShow(const std::string& strFile, bool bJson);
SToolResult gfnCmdDemo(const std::string& strDir);

// The journal's contents as a table (shared by journal-show and demo).
std::string gfnJournalTable(const std::string& strFile);

#endif  // ZOUNDATA_TOOLS_COMMANDS_H_
