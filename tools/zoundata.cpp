// tools/zoundata.cpp — the zoundata command-line tool (first cut: shows the
// platform working; the store and journal commands follow).
#include <stdio.h>
#include <string.h>

#include "zoUnData.h"

int main(int argc, char** argv) {
  if (argc < 2 || strcmp(argv[1], "demo") != 0) {
    fprintf(stderr, "usage: zoundata demo\n");
    return 2;
  }
  CString str("zoUnData ");
  str += zoUnDataVersion();
  CTime now = CTime::GetCurrentTime();
  CString strLine;
  strLine.Format("%s, local time %02d:%02d:%02d", static_cast<LPCTSTR>(str), now.GetHour(), now.GetMinute(),
                 now.GetSecond());
  printf("%s\n", static_cast<LPCTSTR>(strLine));
  return 0;
}
