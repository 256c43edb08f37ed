// tests/reliability/regression_test.cpp — faults found by the reliability
// suites and the fuzz targets, each named after the guarantee it breaks.
#include <gtest/gtest.h>

#include <string>

#include "ReliabilitySupport.h"

namespace {

using zotest::Backend;
using zotest::CTestStore;

// Found by store_fuzz: a hand-edited INI data file may hold a string wrapped
// in quotes inside the pair that the profile read drops (v0="'q'"). The load
// gives 'q'; the save writes it bare, and the next load drops that pair too,
// so a load and a save with no change alter the value. The save should write
// such a text so that it reads back as it is (one more pair of quotes). The
// same holds for blanks at either end of a text, which reads trim.
TEST(ReliabilityRegression, IniLoadSaveKeepsQuotedText) {
  zotest::CTempDir dir;
  // Texts a read gives with quotes or blanks at their ends, the longest one
  // filling the read's first buffer of 1024 bytes.
  std::string strLong = "'" + std::string(1021, 'x') + "'";
  zotest::WriteBytes(
      dir.File("Nd"),
      "[m]\r\ni_c=0\r\ns_c=4\r\nia_c=0\r\nsa_c=0\r\n[s_v]\r\nn0=s\r\nv0=\"'q'\"\r\nn1=t\r\nv1=\"\"x\"\"\r\n"
      "n2=\" u \"\r\nv2=\"  padded \"\r\nn3=w\r\nv3=\"" +
          strLong + "\"\r\n");
  std::string strFirst;
  {
    CTestStore store(Backend::Ini);
    store.SetAutoSave(FALSE);
    store.fnLoad(dir.Dir().c_str(), "d");
    ASSERT_EQ(1, store.fnInternalLoad());
    strFirst = store.Snapshot();
    ASSERT_NE(std::string::npos, strFirst.find("s=3:'q'")) << strFirst;
    ASSERT_NE(std::string::npos, strFirst.find(" u =9:  padded ")) << strFirst;
    ASSERT_NE(std::string::npos, strFirst.find("w=1023:'x")) << strFirst;
    ASSERT_EQ(1, store.fnSave());
  }
  CTestStore again(Backend::Ini);
  again.SetAutoSave(FALSE);
  again.fnLoad(dir.Dir().c_str(), "d");
  ASSERT_EQ(1, again.fnInternalLoad());
  EXPECT_EQ(strFirst, again.Snapshot());
}

}  // namespace
