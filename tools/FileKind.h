// tools/FileKind.h — whether a file is a store, and of which back end,
// from its content: one rule that every command applies.
//
// A file is a store when it is a container (it begins with the container's
// magic), or an INI file whose section [m] holds one of the store's four
// counts. An empty or missing file is a new store. Text without the counts
// (a hand-made configuration, /etc/passwd) is not a store, and neither is
// anything else (a program, a database, a damaged container): every command
// refuses them, named by what they look like where that is known, so the
// tool never writes into them. A command that changes the file takes text
// without the counts only with --ini, which adds the store's sections beside
// the file's own; --ini takes a file that is not a container as INI whatever
// it holds; --container takes only a container. A file that does not exist
// yet gets its back end from its name: ".ini" (any letter case) is INI,
// anything else a container, unless a flag says otherwise.
#ifndef ZOUNDATA_TOOLS_FILEKIND_H_
#define ZOUNDATA_TOOLS_FILEKIND_H_

#include <string>

#include "ToolSupport.h"

// What the first bytes and the lines of a file say it is.
struct SFileKind {
  bool bContainer = false;  // begins with the container's magic
  bool bText = false;       // text an INI file can be
  std::string strLooks;     // otherwise: what it looks like ("an ELF executable", ...)
};

// What a command does with its file.
enum EFileUse {
  FILE_READ,    // only reads it: a missing file is absent
  FILE_CHANGE,  // changes it: a missing file is a new store
};

// Examines the file's bytes (the whole file is read, in blocks). Throws
// CToolError with ZO_EXIT_UNREADABLE when it cannot be read.
SFileKind gfnExamineFile(const std::string& strPath);

// The back end of a file that does not exist yet, from its name.
EBackEnd gfnBackEndForNewFile(const std::string& strPath, EBackEnd eAsked);

// True when the INI file at strPath holds one of the store's four counts
// in its section [m]. Throws CToolError when it cannot be read.
bool gfnIniHoldsCounts(const std::string& strPath);

// Chooses the back end of the store file at strPath by the rules above.
// Throws CToolError with ZO_EXIT_ABSENT for a missing file that is only
// read; with ZO_EXIT_UNREADABLE for a folder, a file that is no store, a
// damaged file, or a back end asked for that the content contradicts, and
// for a file that cannot be examined (permission); with ZO_EXIT_REFUSED when
// memory runs out.
EBackEnd gfnResolveBackEnd(const std::string& strPath, EBackEnd eAsked, EFileUse eUse);

// Refuses what is no journal: a missing file that is only read (absent), a
// folder, a container, a store's INI file, a file that is not text (exit 3).
void gfnCheckJournalFile(const std::string& strPath, EFileUse eUse);

#endif  // ZOUNDATA_TOOLS_FILEKIND_H_
