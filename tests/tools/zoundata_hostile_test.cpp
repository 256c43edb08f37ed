// tests/tools/zoundata_hostile_test.cpp — the tool on the crafted data files
// of the hostile suite: each check ends (given a minute), reads a file within
// the store's bound and refuses one beyond it as damaged, and changes no byte.
#include "HostileFiles.h"
#include "ToolTestSupport.h"

namespace {

TEST_F(ZoundataTest, CraftedFilesAreCheckedWithinTheBoundOrRefusedAtOnce) {
  for (const zotest::SHostileFile& file : zotest::HostileShapes(size_t(1) << 20)) {
    const std::string strName = file.bIni ? "crafted.ini" : "crafted.dat";
    SCOPED_TRACE(file.strShape + ", " + strName);
    zotest::WriteBytes(fnPath(strName), file.strBytes);
    for (const char* pszCommand : {"check", "dump"}) {
      SRunWith with;
      with.eOut = zotest::EStream::Null;
      with.nLimitMs = 60000;
      SRun run = fnRun({pszCommand, strName, file.bIni ? "--ini" : "--container"}, "", with);
      ASSERT_FALSE(run.bTimedOut) << pszCommand << " did not end within a minute";
      if (file.bLoads) {
        // Keys the counts call for are missing from most shapes (check says
        // so, with status 3), and a file without counts is no store.
        const bool bNoStore = run.nStatus == 3 && run.strErr.find("not a store") != std::string::npos;
        const bool bFaults = run.nStatus == 3 && run.strErr.find(": loads, but ") != std::string::npos;
        EXPECT_TRUE(run.nStatus == 0 || bFaults || bNoStore) << pszCommand << ": " << run.nStatus << " " << run.strErr;
      } else {
        EXPECT_EQ(run.nStatus, 3) << pszCommand;
        EXPECT_NE(run.strErr.find("damaged"), std::string::npos) << run.strErr;
      }
    }
    EXPECT_TRUE(zotest::ReadBytes(fnPath(strName)) == file.strBytes);
  }
}

}  // namespace
