// tools/JournalCommands.cpp — journal (lines from standard input) and
// journal-show (a journal file's sections and lines).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#ifndef _WIN32
#include <poll.h>
#endif

#include <vector>
#ifdef _WIN32
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#endif

#include <zoUnData/zoUnData.h>

#include "Commands.h"
#include "FileKind.h"
#include "StoreLayout.h"
#include "ToolIo.h"
#include "ToolPlatform.h"
#include "ToolStore.h"

namespace {

// The journal as the tool drives it: it can tell whether lines are still
// waiting after a flush, which is how a failed write shows.
class CzoToolJournal : public CzoTimeBombData {
 public:
  int fnGetPending() const { return m_arrLines.GetSize(); }
  // Whether the delay timer runs, and the seconds left until it is due.
  bool fnTimerRunning() const { return m_timeDue > m_timeNone; }
  long long fnSecondsUntilDue() const {
    return static_cast<long long>(m_timeDue.GetTime()) - static_cast<long long>(CTime::GetCurrentTime().GetTime());
  }
  std::string fnGetFile() const { return std::string(static_cast<LPCTSTR>(m_strFile), m_strFile.GetLength()); }
};

// One section of a journal file.
struct SJournalSection {
  std::string strName;                // "%02d%02d%02d" of the batch's first line
  bool bHasCount = false;             // the key "count" is present
  long long nCount = 0;               // its value
  std::vector<std::string> arrLines;  // lines "%04d" from 0 to count-1
  std::vector<bool> arrPresent;       // whether each of those keys is present
};

const char s_szAbsent[] = "\x01zoundata-absent\x01";

std::vector<SJournalSection> fnReadJournal(const std::string& strFile) {
  gfnCheckJournalFile(strFile, FILE_READ);
  CProfileBatch batch(strFile.c_str());
  if (!batch.IsOpen()) gfnThrowCannotRead(strFile);
  const long long nFileSize = static_cast<long long>(batch.GetFileSize());
  // Room for the whole file: no line or list of sections can be longer.
  std::vector<char> buffer(static_cast<size_t>(nFileSize) + 64);
  const DWORD dwSize = static_cast<DWORD>(buffer.size());
  const char* pszFile = strFile.c_str();

  std::vector<std::string> arrNames;
  GetPrivateProfileStringA(NULL, NULL, "", buffer.data(), dwSize, pszFile);
  for (const char* psz = buffer.data(); *psz; psz += strlen(psz) + 1) arrNames.push_back(psz);

  std::vector<SJournalSection> arrSections;
  for (const std::string& strName : arrNames) {
    SJournalSection section;
    section.strName = strName;
    GetPrivateProfileStringA(strName.c_str(), "count", s_szAbsent, buffer.data(), dwSize, pszFile);
    section.bHasCount = strcmp(buffer.data(), s_szAbsent) != 0;
    section.nCount = section.bHasCount ? atoll(buffer.data()) : 0;
    if (section.nCount > nFileSize)
      throw CToolError(ZO_EXIT_UNREADABLE, strFile,
                       "damaged: the count of section [" + strName + "] is " + std::to_string(section.nCount) +
                           ", more than the file's " + std::to_string(nFileSize) + " bytes can hold");
    for (long long i = 0; i < section.nCount; i++) {
      char szKey[32];
      snprintf(szKey, sizeof szKey, "%04lld", i);
      GetPrivateProfileStringA(strName.c_str(), szKey, s_szAbsent, buffer.data(), dwSize, pszFile);
      const bool bPresent = strcmp(buffer.data(), s_szAbsent) != 0;
      section.arrPresent.push_back(bPresent);
      section.arrLines.push_back(bPresent ? buffer.data() : "");
    }
    arrSections.push_back(section);
  }
  // A read that ran out of memory gave a default, which is no fault of the file.
  if (batch.HasFailed()) throw CToolError(ZO_EXIT_REFUSED, strFile, "could not be read whole: out of memory");
  return arrSections;
}

}  // namespace

std::string gfnJournalTable(const std::string& strFile) {
  const std::vector<SJournalSection> arrSections = fnReadJournal(strFile);
  std::string strOut = strFile + " (journal, " + std::to_string(arrSections.size()) +
                       (arrSections.size() == 1 ? " section)\n" : " sections)\n");
  for (const SJournalSection& section : arrSections) {
    strOut += "[" + section.strName + "] " +
              (section.bHasCount ? std::to_string(section.nCount) + (section.nCount == 1 ? " line" : " lines")
                                 : std::string("no count")) +
              "\n";
    for (size_t i = 0; i < section.arrLines.size(); i++) {
      char szKey[32];
      snprintf(szKey, sizeof szKey, "%04zu", i);
      strOut += std::string("  ") + szKey + " " +
                (section.arrPresent[i] ? gfnQuote(section.arrLines[i]) : std::string("(missing)")) + "\n";
    }
  }
  return strOut;
}

SToolResult gfnCmdJournalShow(const std::string& strFile, bool bJson) {
  gfnCheckToolPath(strFile);
  SToolResult result;
  if (!bJson) {
    result.strOut = gfnJournalTable(strFile);
    return result;
  }
  nlohmann::ordered_json arr = nlohmann::ordered_json::array();
  for (const SJournalSection& section : fnReadJournal(strFile)) {
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (size_t i = 0; i < section.arrLines.size(); i++)
      lines.push_back(section.arrPresent[i] ? gfnJsonText(section.arrLines[i]) : nlohmann::ordered_json());
    nlohmann::ordered_json j = {{"section", gfnJsonText(section.strName)}, {"lines", lines}};
    j["count"] = section.bHasCount ? nlohmann::ordered_json(section.nCount) : nlohmann::ordered_json();
    arr.push_back(j);
  }
  result.strOut = arr.dump(2) + "\n";
  return result;
}

namespace {

// The signal that asked the journal command to stop, or 0.
volatile sig_atomic_t s_nStopSignal = 0;

void fnOnStopSignal(int nSignal) { s_nStopSignal = nSignal; }

// The signals whose default action ends the process and that others send
// (not those of a fault of the program itself, after which it cannot go
// on): each ends the input instead, so that what was read is written.
struct SStopSignal {
  int nSignal;
  const char* pszName;
};
const SStopSignal s_aStopSignals[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"},
#ifndef _WIN32
    {SIGHUP, "SIGHUP"},       {SIGQUIT, "SIGQUIT"}, {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"},
    {SIGPIPE, "SIGPIPE"},     {SIGALRM, "SIGALRM"}, {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
    {SIGXCPU, "SIGXCPU"},     {SIGXFSZ, "SIGXFSZ"},
#ifdef SIGPOLL
    {SIGPOLL, "SIGPOLL"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
#endif
};

std::string fnSignalName(int nSignal) {
  for (const SStopSignal& stop : s_aStopSignals) {
    if (stop.nSignal == nSignal) return stop.pszName;
  }
#if !defined(_WIN32) && defined(SIGRTMIN)
  if (nSignal >= SIGRTMIN && nSignal <= SIGRTMAX) return "SIGRTMIN+" + std::to_string(nSignal - SIGRTMIN);
#endif
  return "signal " + std::to_string(nSignal);
}

void fnCatchStopSignals() {
#ifdef _WIN32
  for (const SStopSignal& stop : s_aStopSignals) signal(stop.nSignal, fnOnStopSignal);
#else
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = fnOnStopSignal;
  sigemptyset(&action.sa_mask);
  for (const SStopSignal& stop : s_aStopSignals) sigaction(stop.nSignal, &action, NULL);
#ifdef SIGRTMIN
  for (int nSignal = SIGRTMIN; nSignal <= SIGRTMAX; nSignal++) sigaction(nSignal, &action, NULL);
#endif
#endif
}

// The longest line a journal takes: what an INI line holds, less its key.
const size_t JOURNAL_LINE_MAX = (static_cast<size_t>(1) << 27) - 64;

// The journal command's lines, from standard input to the journal.
class CJournalFeed {
 public:
  CJournalFeed(CzoToolJournal& journal, const std::string& strPath) : m_journal(journal), m_strPath(strPath) {}

  // Adds one line (without its line end) of standard input.
  void fnLine(const std::string& strLine) {
    m_nLine++;
    if (m_bTooLong) {
      fnRefuse("is longer than a journal line can be");
      m_bTooLong = false;
      return;
    }
    if (strLine.find('\r') != std::string::npos)
      return fnRefuse("holds a carriage return (CR), which would split it in the file");
    if (strLine.find('\0') != std::string::npos) return fnRefuse("holds a NUL byte, which would cut it short");
    if (m_journal.fnAddBombString(CTime::GetCurrentTime(), gfnToCString(strLine)) < 0) {
      const std::string strWhy = gfnLastFailureText();
      return fnRefuse("was refused: the batch before it could not be written" +
                      (strWhy.empty() ? "" : " (" + strWhy + ")"));
    }
    m_nAdded++;
    m_journal.pumpTimeBomb(0);
  }
  // Takes bytes of standard input; complete lines go in.
  void fnBytes(const char* p, size_t n) {
    for (size_t i = 0; i < n; i++) {
      if (p[i] == '\n') {
        // A CR LF line end is a line end too.
        if (!m_strPartial.empty() && m_strPartial.back() == '\r') m_strPartial.pop_back();
        fnLine(m_strPartial);
        m_strPartial.clear();
      } else if (m_strPartial.size() < JOURNAL_LINE_MAX) {
        m_strPartial += p[i];
      } else {
        m_bTooLong = true;
      }
    }
  }
  // The end of the input: a last line without a line end goes in too.
  void fnEnd() {
    if (!m_strPartial.empty() || m_bTooLong) fnLine(m_strPartial);
    m_strPartial.clear();
  }

  long long m_nLine = 0;      // lines read
  long long m_nAdded = 0;     // lines handed to the journal
  std::string m_strRefusals;  // one message per refused line

 private:
  void fnRefuse(const std::string& strWhy) {
    m_strRefusals += "zoundata: " + m_strPath + ": line " + std::to_string(m_nLine) + " " + strWhy + "; left out\n";
  }

  CzoToolJournal& m_journal;  // where the lines go
  std::string m_strPath;      // the journal's file, for messages
  std::string m_strPartial;   // the line being read
  bool m_bTooLong = false;    // the line being read passed JOURNAL_LINE_MAX
};

// Milliseconds until the journal's timer runs out; -1 when it is stopped.
int fnMsUntilDue(const CzoToolJournal& journal) {
  if (!journal.fnTimerRunning()) return -1;
  const long long nSeconds = journal.fnSecondsUntilDue();
  if (nSeconds <= 0) return 0;
  return nSeconds > 3600 ? 3600 * 1000 : static_cast<int>(nSeconds * 1000);
}

}  // namespace

std::string gfnJournalPath(const std::string& strFolder, const std::string& strName) {
  if (strFolder.empty()) throw CToolError(ZO_EXIT_USAGE, "FOLDER is empty (give . for this folder)");
  if (strName.empty()) throw CToolError(ZO_EXIT_USAGE, "NAME is empty");
  // FOLDER is a folder: the file is FOLDER/ + "N" + NAME (the data-file path rule).
  const std::string strPath = (gfnIsSeparator(strFolder.back()) ? strFolder : strFolder + "/") + "N" + strName;
  gfnCheckToolPath(strPath);
  return strPath;
}

SToolResult gfnCmdJournal(const std::string& strFolderArg, const std::string& strName, int nDelay, bool bParents) {
  if (nDelay < 1) throw CToolError(ZO_EXIT_USAGE, "--delay must be at least 1 second");
  const std::string strPath = gfnJournalPath(strFolderArg, strName);
  if (gfnStdinWasClosed()) throw CToolError(ZO_EXIT_USAGE, "standard input is closed");
  const std::string strFolder = strPath.substr(0, strPath.size() - strName.size() - 1);
  // The journal makes no folders; with --parents the tool makes the one its
  // file goes in.
  gfnNeedFolder(strPath, bParents);
  gfnCheckJournalFile(strPath, FILE_CHANGE);

  CzoToolJournal journal;
  if (!journal.initTimeBomb(gfnToCString(strFolder), gfnToCString(strName), nDelay))
    throw CToolError(ZO_EXIT_REFUSED, strPath, "the journal could not be opened");

  // A signal that would end the process ends the input instead: what was
  // read is written before the command ends.
  fnCatchStopSignals();

  CJournalFeed feed(journal, strPath);
  std::string strReadError;
#ifdef _WIN32
  // Windows cannot wait for a pipe or a console with a time limit: a thread
  // reads standard input into blocks, and the loop waits for them at most
  // until the timer is due (in slices, so that a stop signal is seen).
  struct CInput {
    std::mutex m_mutex;
    std::condition_variable m_cond;
    std::deque<std::string> m_arrBlocks;
    bool m_bEnd = false;
    int m_nErrno = 0;
  };
  std::shared_ptr<CInput> pInput = std::make_shared<CInput>();
  std::thread reader([pInput] {
    char achBlock[65536];
    for (;;) {
      const int n = _read(0, achBlock, sizeof achBlock);
      std::lock_guard<std::mutex> guard(pInput->m_mutex);
      if (n <= 0) {
        pInput->m_bEnd = true;
        pInput->m_nErrno = n < 0 ? errno : 0;
      } else {
        pInput->m_arrBlocks.emplace_back(achBlock, static_cast<size_t>(n));
      }
      pInput->m_cond.notify_one();
      if (n <= 0) return;
    }
  });
  reader.detach();  // a stop leaves it waiting in its read; the process ends it
  for (;;) {
    std::deque<std::string> arrBlocks;
    bool bEnd = false;
    {
      std::unique_lock<std::mutex> lock(pInput->m_mutex);
      const int nWaitMs = fnMsUntilDue(journal);
      const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMs < 0 ? 3600000 : nWaitMs);
      while (pInput->m_arrBlocks.empty() && !pInput->m_bEnd && s_nStopSignal == 0 &&
             std::chrono::steady_clock::now() < tEnd)
        pInput->m_cond.wait_for(lock, std::chrono::milliseconds(50));
      arrBlocks.swap(pInput->m_arrBlocks);
      bEnd = pInput->m_bEnd;
      if (bEnd && pInput->m_nErrno != 0)
        strReadError = std::string("standard input cannot be read: ") + strerror(pInput->m_nErrno);
    }
    for (const std::string& strBlock : arrBlocks) feed.fnBytes(strBlock.data(), strBlock.size());
    journal.pumpTimeBomb(1);
    if (bEnd || s_nStopSignal != 0) break;
  }
#else
  char achBuffer[65536];
  while (s_nStopSignal == 0) {
    // The timer runs while the input is idle: poll waits at most until it is due.
    struct pollfd pfd = {0, POLLIN, 0};
    const int nReady = poll(&pfd, 1, fnMsUntilDue(journal));
    if (nReady < 0 && errno == EINTR) continue;
    if (nReady == 0) {
      journal.pumpTimeBomb(1);
      continue;
    }
    const ssize_t n = read(0, achBuffer, sizeof achBuffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) strReadError = std::string("standard input cannot be read: ") + strerror(errno);
    if (n <= 0) break;
    feed.fnBytes(achBuffer, static_cast<size_t>(n));
    journal.pumpTimeBomb(1);
  }
  if (s_nStopSignal != 0) {
    // What had already arrived goes in too.
    fcntl(0, F_SETFL, fcntl(0, F_GETFL) | O_NONBLOCK);
    for (;;) {
      const ssize_t n = read(0, achBuffer, sizeof achBuffer);
      if (n <= 0) break;
      feed.fnBytes(achBuffer, static_cast<size_t>(n));
    }
  }
#endif
  feed.fnEnd();
  journal.fnUpdateData();

  SToolResult result;
  result.strErrorReport = feed.m_strRefusals;
  const long long nLost = journal.fnGetPending();
  if (nLost > 0) {
    const std::string strWhy = gfnLastFailureText();
    result.nStatus = gfnLastFailureStatus(ZO_EXIT_REFUSED);
    result.strError = strPath + ": could not be written" + (strWhy.empty() ? "" : ": " + strWhy) + "; " +
                      std::to_string(nLost) + (nLost == 1 ? " line was" : " lines were") + " not saved";
    return result;
  }
  const long long nWritten = feed.m_nAdded;
  const std::string strLines = std::to_string(nWritten) + (nWritten == 1 ? " line" : " lines");
  result.strOut = strPath + ": " + strLines + " added\n";
  if (s_nStopSignal != 0) {
    result.nStatus = 128 + s_nStopSignal;
    result.strError = strPath + ": stopped by " + fnSignalName(s_nStopSignal) + "; " + strLines +
                      " added: every line read before it was written";
  } else if (!strReadError.empty()) {
    result.nStatus = ZO_EXIT_REFUSED;
    result.strError = strPath + ": " + strReadError;
  } else if (!feed.m_strRefusals.empty()) {
    result.nStatus = ZO_EXIT_REFUSED;
    result.strError = strPath + ": " + std::to_string(feed.m_nLine - feed.m_nAdded) + " of " +
                      std::to_string(feed.m_nLine) + " lines were left out";
  }
  return result;
}
