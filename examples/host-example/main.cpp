// examples/host-example/main.cpp — a host that keeps its settings in a store
// and its events in a journal, both under the folder host-data/.
#include <stdio.h>
#include <string.h>

#include <zoUnData/zoUnData.h>

// A store on a plain INI file: the back end is a protected member, so a
// host chooses it by deriving (the default is the container file).
class CSettings : public CzoUndefData {
 public:
  CSettings() { m_bUseProfile = TRUE; }
};

namespace {

// Says why the last load or save of this thread failed, as the file
// service tells it: the call that failed, its error and its path; no call
// for a file read whole but refused (EBADMSG: a damaged container); and
// nothing at all when the file was read but holds no store.
void sfnSayWhy(const char* pszFile, const char* pszWhat) {
  const char* pszCall = "";
  const char* pszPath = "";
  int nErrno = 0;
  if (!zoGetLastFileFailure(&pszCall, &nErrno, &pszPath))
    fprintf(stderr, "%s: %s: not a store\n", pszFile, pszWhat);
  else if (*pszCall == '\0')
    fprintf(stderr, "%s: %s: %s\n", pszPath, pszWhat, strerror(nErrno));
  else
    fprintf(stderr, "%s: %s: %s: %s\n", pszPath, pszWhat, pszCall, strerror(nErrno));
}

}  // namespace

int main() {
  gfnBuildFolders("host-data");
  int nRuns = 0;
  {
    CSettings settings;
    settings.fnLoad("host-data/", "settings.ini");  // the file is host-data/Nsettings.ini
    settings.fnGetInt("runs", nRuns);               // nRuns stays 0 when there is none yet
    // A file that is there but cannot be read (damaged, not a store) keeps
    // its load pending: every value operation returns 0, and the save
    // succeeds without writing over it. So the setters' results tell.
    if (!settings.fnSetInt("runs", nRuns + 1) || !settings.fnArrayAddString("history", "started")) {
      sfnSayWhy("host-data/Nsettings.ini", "cannot be read; left as it is");
      return 1;
    }
    if (!settings.fnSave()) {  // the destructor would save too, silently
      sfnSayWhy("host-data/Nsettings.ini", "not saved");
      return 1;
    }
  }
  CzoTimeBombData journal;
  journal.initTimeBomb("host-data/", "events.ini", 30);  // the delay of a pumped batch
  journal.fnAddBombString(CTime::GetCurrentTime(), "host started");
  // A host with a main loop calls journal.pumpTimeBomb(0) on every turn, so
  // that a batch is written 30 s after the pump that armed the timer
  // (examples/journal-pump). Without the pump a batch waits for a line of
  // another hour, a flush or the journal's end: this host flushes now.
  journal.fnUpdateData();  // written now; also on destruction
  printf("run %d\n", nRuns + 1);
  return 0;
}
