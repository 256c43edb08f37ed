// tools/FileKind.h — which back end a store file is, from its content.
//
// A file is a container when it begins with the container's magic; it is
// an INI file when it is text an INI file can be: no NUL byte and no line
// longer than the INI engine holds (an empty file is an empty INI file).
// Anything else is foreign and is refused, named by what it looks like
// where that is known (an ELF executable, an SQLite database, ...), so the
// tool never writes into it. --ini takes a file that is not a container as
// INI whatever it holds; --container takes only a container. A file that
// does not exist yet gets its back end from its name: ".ini" (any letter
// case) is INI, anything else a container, unless a flag says otherwise.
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

// Examines the file's bytes (the whole file is read, in blocks). Throws
// CToolError with ZO_EXIT_FAILED when it cannot be read.
SFileKind gfnExamineFile(const std::string& strPath);

// The back end of a file that does not exist yet, from its name.
EBackEnd gfnBackEndForNewFile(const std::string& strPath, EBackEnd eAsked);

// Chooses the back end of the file at strPath by the rules above. A file
// that does not exist is an error when bMustExist. Throws CToolError with
// ZO_EXIT_UNREADABLE for a missing file, a folder, a foreign or damaged
// file, or a back end asked for that the content contradicts; with
// ZO_EXIT_FAILED when the file cannot be examined (permission, memory).
EBackEnd gfnResolveBackEnd(const std::string& strPath, EBackEnd eAsked, bool bMustExist);

#endif  // ZOUNDATA_TOOLS_FILEKIND_H_
