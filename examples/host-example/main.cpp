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
    settings.fnSetInt("runs", nRuns + 1);
    settings.fnArrayAddString("history", "started");
    if (!settings.fnSave()) {                       // the destructor would save too, silently
      fprintf(stderr, "host-data/Nsettings.ini: not saved\n");
      return 1;
    }
  }
  CzoTimeBombData journal;
  journal.initTimeBomb("host-data/", "events.ini", 30);  // batches wait up to 30 s
  journal.fnAddBombString(CTime::GetCurrentTime(), "host started");
  journal.fnUpdateData();                                 // written now; also on destruction
  printf("run %d\n", nRuns + 1);
  return 0;
}
