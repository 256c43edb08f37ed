// examples/host-example/main.cpp — a host that keeps its settings in a store
// and its events in a journal, both under the folder host-data/.
#include <stdio.h>

#include <zoUnData/zoUnData.h>

// A store on a plain INI file: the back end is a protected member, so a
// host chooses it by deriving (the default is the container file).
class CSettings : public CzoUndefData {
 public:
  CSettings() { m_bUseProfile = TRUE; }
};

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
      fprintf(stderr, "host-data/Nsettings.ini: cannot be read; left as it is\n");
      return 1;
    }
    if (!settings.fnSave()) {  // the destructor would save too, silently
      fprintf(stderr, "host-data/Nsettings.ini: not saved\n");
      return 1;
    }
  }
  CzoTimeBombData journal;
  journal.initTimeBomb("host-data/", "events.ini", 30);  // batches wait up to 30 s
  journal.fnAddBombString(CTime::GetCurrentTime(), "host started");
  journal.fnUpdateData();  // written now; also on destruction
  printf("run %d\n", nRuns + 1);
  return 0;
}
