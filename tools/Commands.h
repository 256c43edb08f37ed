// tools/Commands.h — the commands of the zoundata tool.
//
// Each command does its whole work and returns what it has to say; nothing
// is printed on the way. A command that fails throws CToolError (ToolSupport.h);
// one that succeeds in part (check on a file that loads but lacks keys)
// returns its report together with a status and a one-line error.
#ifndef ZOUNDATA_TOOLS_COMMANDS_H_
#define ZOUNDATA_TOOLS_COMMANDS_H_

#include <string>

#include "ToolSupport.h"

// What a command returns when it did not throw.
struct SToolResult {
  std::string strOut;           // for standard output
  int nStatus = ZO_EXIT_OK;     // exit status
  std::string strError;         // one line for standard error, or empty
};

// A value operation: get, set, add or remove.
enum EValueOp { OP_GET, OP_SET, OP_ADD, OP_REMOVE };

SToolResult gfnCmdDump(const std::string& strFile, EBackEnd eBackEnd, bool bJson);
// nIndex < 0: no --index given. bHasValue: a VALUE was given.
SToolResult gfnCmdValue(EValueOp eOp, const std::string& strFile, EBackEnd eBackEnd, const std::string& strKind,
                        const std::string& strName, bool bHasValue, const std::string& strValue, bool bHasIndex,
                        int nIndex);
SToolResult gfnCmdConvert(const std::string& strSource, EBackEnd eSourceBackEnd, const std::string& strTarget,
                          EBackEnd eTargetBackEnd);
SToolResult gfnCmdCheck(const std::string& strFile, EBackEnd eBackEnd);
SToolResult gfnCmdJournal(const std::string& strFolder, const std::string& strName, int nDelay);
SToolResult gfnCmdJournalShow(const std::string& strFile, EBackEnd eBackEnd, bool bJson);
SToolResult gfnCmdDemo(const std::string& strDir);

// The journal's contents as a table (shared by journal-show and demo).
std::string gfnJournalTable(const std::string& strFile);

#endif  // ZOUNDATA_TOOLS_COMMANDS_H_
