// tests/reliability/regression_test.cpp — faults found by the reliability
// suites and the fuzz targets, each named after the guarantee it breaks.
#include <gtest/gtest.h>

#include <string>

#include "ReliabilitySupport.h"

namespace {

using zorel::Backend;
using zorel::CRelStore;

// Found by store_fuzz: a hand-edited INI data file may hold a string wrapped
// in quotes inside the pair that the profile read drops (v0="'q'"). The load
// gives 'q'; the save writes it bare, and the next load drops that pair too,
// so a load and a save with no change alter the value. The save should write
// such a text so that it reads back as it is (one more pair of quotes).
// Disabled until the save is fixed: it fails today.
TEST(ReliabilityRegression, DISABLED_IniLoadSaveKeepsQuotedText) {
  zotest::CTempDir dir;
  zotest::WriteBytes(dir.File("Nd"),
                     "[m]\r\ni_c=0\r\ns_c=2\r\nia_c=0\r\nsa_c=0\r\n[s_v]\r\nn0=s\r\nv0=\"'q'\"\r\nn1=t\r\nv1=\"\"x\"\"\r\n");
  std::string strFirst;
  {
    CRelStore store(Backend::Ini);
    store.SetAutoSave(FALSE);
    store.fnLoad((dir.Path() + "/").c_str(), "d");
    ASSERT_EQ(1, store.fnInternalLoad());
    strFirst = store.Snapshot();
    ASSERT_NE(std::string::npos, strFirst.find("s=3:'q'")) << strFirst;
    ASSERT_EQ(1, store.fnSave());
  }
  CRelStore again(Backend::Ini);
  again.SetAutoSave(FALSE);
  again.fnLoad((dir.Path() + "/").c_str(), "d");
  ASSERT_EQ(1, again.fnInternalLoad());
  EXPECT_EQ(strFirst, again.Snapshot());
}

}  // namespace
