// tools/FileKind.cpp — telling a container, an INI file and a foreign file
// apart by their bytes.
#include "FileKind.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <zoUnData/zoUnData.h>

#include "StoreLayout.h"
#include "ToolPlatform.h"
#include "ToolStore.h"
#include "UndefLayout.h"

namespace {

const char s_szMagic[] = "ZOSSFILE";  // the 8 bytes a container begins with
// The longest line the INI engine holds.
const size_t INI_LINE_MAX = (static_cast<size_t>(1) << 27) - 1;

// Signatures of files people keep beside their data, for the message.
struct SSignature {
  const char* pszBytes;  // the first bytes
  // Given apart from the text because a signature may hold a NUL byte, where strlen would stop:
  // the SQLite entry counts 16 with its closing zero. gfnExamineFile keeps 16 bytes of the head,
  // so a longer entry could not match.
  size_t nBytes;         // how many
  const char* pszLooks;  // what the file then looks like
};
// Two entries are joined from two literals because a hex escape swallows every hex digit after it:
// without the break, the E of ELF and the 7 of 7zXZ would belong to the escape.
const SSignature s_aSignatures[] = {
    {"\x7F"
     "ELF",
     4, "an ELF executable"},
    {"SQLite format 3\0", 16, "an SQLite database"},
    {"\x1F\x8B", 2, "gzip-compressed data"},
    {"PK\x03\x04", 4, "a zip archive"},
    {"%PDF-", 5, "a PDF document"},
    {"\x89PNG\r\n\x1A\n", 8, "a PNG image"},
    {"\xFF\xD8\xFF", 3, "a JPEG image"},
    {"7z\xBC\xAF\x27\x1C", 6, "a 7z archive"},
    {"\xFD"
     "7zXZ\0",
     6, "xz-compressed data"},
    {"BZh", 3, "bzip2-compressed data"},
};

std::string fnErrnoText(int nErrno) {
  return nErrno == EACCES || nErrno == EPERM ? std::string("permission denied") : std::string(strerror(nErrno));
}

// Looks at the last path component alone and folds A to Z by hand, whatever the locale: "a.INI"
// gives true. Something must stand before the extension, so ".ini" itself, with 4 characters,
// gives false.
bool fnEndsWithIni(const std::string& strPath) {
  const size_t nSlash = gfnLastSeparator(strPath);
  const std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
  if (strName.size() <= 4) return false;
  std::string strExt = strName.substr(strName.size() - 4);
  for (char& ch : strExt) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return strExt == ".ini";
}

}  // namespace

// bText starts true and the tests only clear it, so an empty file ends as text. The signatures
// come last and replace a more general finding: an ELF file with a NUL byte is reported as an
// executable, not as binary data.
SFileKind gfnExamineFile(const std::string& strPath) {
  const int fd = open(strPath.c_str(), ZO_TOOL_READ_FLAGS);
  if (fd < 0) throw CToolError(ZO_EXIT_UNREADABLE, strPath, "cannot be read: " + fnErrnoText(errno));
  SFileKind kind;
  kind.bText = true;
  char achBlock[65536];
  unsigned long long nOffset = 0;
  size_t nLine = 0;     // length of the line being read so far
  std::string strHead;  // the first bytes, for the signatures
  for (;;) {
    const ssize_t n = read(fd, achBlock, sizeof achBlock);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so the cause of the failed read is kept first.
      const int nErrno = errno;
      close(fd);
      throw CToolError(ZO_EXIT_UNREADABLE, strPath, "cannot be read: " + fnErrnoText(nErrno));
    }
    if (n == 0) break;
    if (strHead.size() < 16) strHead.append(achBlock, std::min<size_t>(static_cast<size_t>(n), 16 - strHead.size()));
    // The head alone settles this; damage further on is left for ssFileOpen to find in
    // gfnResolveBackEnd.
    if (nOffset == 0 && strHead.size() >= 8 && memcmp(strHead.data(), s_szMagic, 8) == 0) {
      kind.bContainer = true;
      kind.bText = false;
      break;
    }
    for (ssize_t i = 0; i < n && kind.bText; i++) {
      const char ch = achBlock[i];
      if (ch == '\0') {
        // nOffset counts the earlier blocks, so the message gives the place in the file: index 10
        // after one full block is 65536 + 10 = 65546.
        kind.bText = false;
        kind.strLooks =
            "binary data (a NUL byte at offset " + std::to_string(nOffset + static_cast<unsigned long long>(i)) + ")";
      } else if (ch == '\n' || ch == '\r') {
        nLine = 0;
      } else if (++nLine > INI_LINE_MAX) {
        kind.bText = false;
        kind.strLooks = "a text with a line longer than an INI file holds";
      }
    }
    nOffset += static_cast<unsigned long long>(n);
    if (!kind.bText) break;
  }
  close(fd);
  // A known signature says what the file is, even when its bytes could be text.
  for (const SSignature& sig : s_aSignatures) {
    if (kind.bContainer || strHead.size() < sig.nBytes || memcmp(strHead.data(), sig.pszBytes, sig.nBytes) != 0)
      continue;
    kind.bText = false;
    kind.strLooks = sig.pszLooks;
    break;
  }
  return kind;
}

EBackEnd gfnBackEndForNewFile(const std::string& strPath, EBackEnd eAsked) {
  if (eAsked != BACKEND_DETECT) return eAsked;
  return fnEndsWithIni(strPath) ? BACKEND_INI : BACKEND_CONTAINER;
}

// Asks for each count with a default that stands for "absent" and compares what comes back, so a
// count whose value is empty or no number is still held. The loop ends at the first one found.
bool gfnIniHoldsCounts(const std::string& strPath) {
  // One batch: the file is read once for the four look-ups.
  CProfileBatch batch(strPath.c_str());
  if (!batch.IsOpen()) gfnThrowCannotRead(strPath);
  static const char s_szAbsent[] = "\x01zoundata-absent\x01";
  char szValue[64];
  bool bAny = false;
  for (int nKind = 0; nKind < KIND_COUNT && !bAny; nKind++) {
    GetPrivateProfileStringA(UNDEF_COUNT_SECTION, UNDEF_COUNT_KEYS[nKind], s_szAbsent, szValue, sizeof szValue,
                             strPath.c_str());
    bAny = strcmp(szValue, s_szAbsent) != 0;
  }
  // A read cut short could make a count look absent, so the failure is raised before any answer is
  // given.
  if (batch.HasFailed()) throw CToolError(ZO_EXIT_REFUSED, strPath, "could not be read whole: out of memory");
  return bAny;
}

namespace {

// What stat says of the path: false when nothing is there; a folder or
// anything but a regular file is refused.
bool fnExistingFile(const std::string& strPath) {
  struct stat st;
  if (stat(strPath.c_str(), &st) != 0) {
    const int nErrno = errno;
    // ENOTDIR means that an earlier part of the path is no folder, as in a/b where a is a file.
    // stat follows links, so a link to nowhere counts as nothing there too.
    if (nErrno == ENOENT || nErrno == ENOTDIR) return false;
    throw CToolError(ZO_EXIT_UNREADABLE, strPath, "cannot be examined: " + fnErrnoText(nErrno));
  }
  if (S_ISDIR(st.st_mode)) throw CToolError(ZO_EXIT_UNREADABLE, strPath, "is a folder, not a file");
  if (!S_ISREG(st.st_mode)) throw CToolError(ZO_EXIT_UNREADABLE, strPath, "not a store: not a regular file");
  return true;
}

const char s_szNoSuchFile[] = "no such file";

}  // namespace

// Goes by existence first, then the magic, then text, then the counts. The INI look-up comes last,
// so it does not run on a container, and what the caller asked for can narrow the answer but not
// turn a container into INI.
EBackEnd gfnResolveBackEnd(const std::string& strPath, EBackEnd eAsked, EFileUse eUse) {
  if (!fnExistingFile(strPath)) {
    if (eUse == FILE_READ) throw CToolError(ZO_EXIT_ABSENT, strPath, s_szNoSuchFile);
    return gfnBackEndForNewFile(strPath, eAsked);
  }
  const SFileKind kind = gfnExamineFile(strPath);
  if (kind.bContainer) {
    // A damaged container is named as such, whatever was asked.
    ISSFile* pFile = NULL;
    const int nResult = ssFileOpen(strPath.c_str(), SSFILE_ACCESS, 0, SSFILE_MODE_READ, &pFile);
    if (nResult < 0) throw CToolError(gfnOpenErrorStatus(nResult), strPath, gfnOpenErrorText(nResult));
    pFile->Release();
    if (eAsked == BACKEND_INI)
      throw CToolError(ZO_EXIT_UNREADABLE, strPath, "is a container file, not an INI file (leave out --ini)");
    return BACKEND_CONTAINER;
  }
  if (eAsked == BACKEND_CONTAINER)
    throw CToolError(ZO_EXIT_UNREADABLE, strPath,
                     kind.bText ? "not a container file of ours (an INI file? try --ini)"
                                : "not a container file of ours: it looks like " + kind.strLooks);
  // With --ini such a file goes on to the tests below, which still decide whether it is taken.
  if (!kind.bText && eAsked != BACKEND_INI)
    throw CToolError(ZO_EXIT_UNREADABLE, strPath,
                     "not a store: it looks like " + kind.strLooks + "; nothing was changed");
  // An existing empty file is INI whatever its name: an empty store.dat is not made a container,
  // unlike a store.dat that does not exist yet.
  if (gfnFileSize(strPath) == 0 || gfnIniHoldsCounts(strPath)) return BACKEND_INI;
  // Only a change may go on without the counts; reading the same file with --ini falls through to
  // the refusal.
  if (eUse == FILE_CHANGE && eAsked == BACKEND_INI) return BACKEND_INI;
  throw CToolError(ZO_EXIT_UNREADABLE, strPath,
                   std::string("not a store: an INI file whose section [m] holds none of the store's four counts") +
                       (eUse == FILE_CHANGE ? "; --ini writes into it all the same, adding the store's sections "
                                              "beside the file's own; nothing was changed"
                                            : ""));
}

// Accepts by returning: text without the store's counts passes, whatever else it holds. The counts
// are looked up last, once the file is known to be text.
void gfnCheckJournalFile(const std::string& strPath, EFileUse eUse) {
  if (!fnExistingFile(strPath)) {
    if (eUse == FILE_READ) throw CToolError(ZO_EXIT_ABSENT, strPath, s_szNoSuchFile);
    return;
  }
  const SFileKind kind = gfnExamineFile(strPath);
  if (kind.bContainer)
    throw CToolError(ZO_EXIT_UNREADABLE, strPath, "not a journal: it is a store's container file; nothing was changed");
  if (!kind.bText)
    throw CToolError(ZO_EXIT_UNREADABLE, strPath,
                     "not a journal: it looks like " + kind.strLooks + "; nothing was changed");
  if (gfnIniHoldsCounts(strPath))
    throw CToolError(ZO_EXIT_UNREADABLE, strPath,
                     "not a journal: it is a store (its section [m] holds the store's counts); nothing was changed");
}
