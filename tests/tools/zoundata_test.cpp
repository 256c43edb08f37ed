// tests/tools/zoundata_test.cpp — the zoundata tool end to end: every command
// on files made in a temporary folder, in both back ends, with damaged and
// foreign files, and convert round trips compared through dump --json.
#include "ToolTestSupport.h"

namespace {

// Each value command in each way of choosing the back end.
class ZoundataBackEndTest : public ZoundataTest, public ::testing::WithParamInterface<const char*> {};

// Runs once for each of the three parameters. With the empty one no flag is passed, so the tool
// picks the back end itself; the file is then store.dat, and the dump near the end must call it a
// container.
TEST_P(ZoundataBackEndTest, ValueCommandsGoThroughTheStore) {
  const std::string strFlag = GetParam();
  const std::string strFile = std::string("store") + (strFlag == "--ini" ? ".ini" : ".dat");
  // The vector is taken by value, so the flag is appended to a copy. An empty flag adds nothing,
  // because an empty argument would still count as one on the command line.
  auto fnArgs = [&](std::vector<std::string> arr) {
    if (!strFlag.empty()) arr.push_back(strFlag);
    return arr;
  };
  // The second set must replace the first, and the string "n" must live beside the int "n".
  // Nothing but the file carries state from one command to the next, so each later get also shows
  // that the earlier writes were stored.
  fnOk(fnArgs({"set", strFile, "int", "n", "5"}));
  fnOk(fnArgs({"set", strFile, "int", "n", "6"}));
  fnOk(fnArgs({"set", strFile, "string", "n", "text with spaces inside"}));
  fnOk(fnArgs({"add", strFile, "int-list", "ids", "7"}));
  fnOk(fnArgs({"add", strFile, "int-list", "ids", "-9"}));
  fnOk(fnArgs({"add", strFile, "string-list", "words", "one"}));

  EXPECT_EQ(fnOk(fnArgs({"get", strFile, "int", "n"})), "6\n");
  EXPECT_EQ(fnOk(fnArgs({"get", strFile, "string", "n"})), "text with spaces inside\n");
  EXPECT_EQ(fnOk(fnArgs({"get", strFile, "int-list", "ids"})), "7\n-9\n");
  EXPECT_EQ(fnOk(fnArgs({"get", strFile, "int-list", "ids", "--index", "1"})), "-9\n");
  // A negative index counts back from the end. The list holds 7 and -9, so -1 is position 1 (-9)
  // and -2 is position 0 (7); in the failing cases below, 2 and -3 are the first indexes past
  // either end.
  EXPECT_EQ(fnOk(fnArgs({"get", strFile, "int-list", "ids", "--index", "-1"})), "-9\n");
  EXPECT_EQ(fnOk(fnArgs({"get", strFile, "int-list", "ids", "--index", "-2"})), "7\n");
  EXPECT_EQ(fnOk(fnArgs({"get", strFile, "string-list", "words"})), "one\n");

  // Names are case-sensitive; absent names and indexes fail with 1.
  for (const std::vector<std::string>& arr :
       std::vector<std::vector<std::string>>{{"get", strFile, "int", "N"},
                                             {"get", strFile, "string-list", "ids"},
                                             {"get", strFile, "int-list", "ids", "--index", "2"},
                                             {"get", strFile, "int-list", "ids", "--index", "-3"},
                                             {"remove", strFile, "int", "absent"}}) {
    SRun run = fnRun(fnArgs(arr));
    // The failure text prints arr[3], the entry's name, so a row added to this table needs at
    // least four arguments.
    EXPECT_EQ(run.nStatus, 1) << arr[0] << " " << arr[3] << "\n" << run.strErr;
    EXPECT_EQ(run.strOut, "");
    EXPECT_NE(run.strErr.find(strFile), std::string::npos) << run.strErr;
  }

  // Removing the int "n" must leave the string "n" alone: a name identifies an entry only together
  // with its kind.
  fnOk(fnArgs({"remove", strFile, "int", "n"}));
  EXPECT_EQ(fnRun(fnArgs({"get", strFile, "int", "n"})).nStatus, 1);
  EXPECT_EQ(fnOk(fnArgs({"get", strFile, "string", "n"})), "text with spaces inside\n");

  // Detection finds the back end the file was made with.
  const std::string strDump = fnOk({"dump", strFile});
  // The dump is run without a back end flag even when the file was made with one, so the answer
  // has to come from the file itself.
  EXPECT_NE(strDump.find(strFlag == "--ini" ? "(INI file" : "(container file"), std::string::npos) << strDump;
  EXPECT_NE(strDump.find("[1] -9"), std::string::npos) << strDump;
  // Comparing find() with 0 demands that the output begins with this text; a match further in
  // gives another position, and no match gives npos.
  EXPECT_EQ(fnOk({"check", strFile}).find(strFile + ": loads as"), 0u);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, ZoundataBackEndTest, ::testing::Values("--ini", "--container", ""),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           // googletest needs a unique, non-empty suffix of letters, digits or
                           // underscores, so "--ini" becomes "ini" by skipping two characters. The
                           // empty parameter has to be caught first, since stepping two characters
                           // into "" would run past its terminator.
                           return std::string(info.param).empty() ? std::string("detected")
                                                                  : std::string(info.param + 2);
                         });

TEST_F(ZoundataTest, UsageErrorsExitTwoAndPrintNothing) {
  // The file and its int "n" exist beforehand, so the cases that name them cannot fail merely
  // because something is absent, which would give status 1 instead of 2.
  fnOk({"set", "s.dat", "int", "n", "1"});
  // The rows cover a missing or unknown command, too few or too many arguments, a wrong kind,
  // values that are no int, and flags that clash or do not fit the command. 4294967296 is 2 to the
  // 32nd, one more than 32 bits can hold.
  const std::vector<std::vector<std::string>> arrCases = {
      {},
      {"frobnicate"},
      {"get", "s.dat"},
      {"get", "s.dat", "float", "n"},
      {"get", "s.dat", "int", "n", "extra"},
      {"get", "s.dat", "int", "n", "--index", "0"},
      {"set", "s.dat", "int", "n"},
      {"set", "s.dat", "int", "n", "12abc"},
      {"set", "s.dat", "int", "n", "4294967296"},
      {"set", "s.dat", "int-list", "n", "1"},
      {"add", "s.dat", "string", "n", "x"},
      {"get", "s.dat", "int", "n", "--ini", "--container"},
      {"dump", "a*b.dat"},
      {"convert", "s.dat", "t.ini"},
      {"convert", "s.dat", "t.ini", "--to", "xml"},
      {"journal", "j/", "x.ini", "--delay", "0"},
      {"journal-show", "j.ini", "--container"},
  };
  for (const std::vector<std::string>& arr : arrCases) {
    std::string strCase;
    for (const std::string& str : arr) strCase += " " + str;
    SRun run = fnRun(arr);
    EXPECT_EQ(run.nStatus, 2) << strCase << "\n" << run.strErr;
    EXPECT_EQ(run.strOut, "") << strCase;
    EXPECT_FALSE(run.strErr.empty()) << strCase;
  }
  // Several refused commands aimed at this very entry. The value must still be 1, not 12 from a
  // lenient reading of "12abc" nor 0 from cutting 4294967296 down to 32 bits.
  EXPECT_EQ(fnOk({"get", "s.dat", "int", "n"}), "1\n");
  EXPECT_EQ(fnRun({"--help"}).nStatus, 0);
}

// On Windows '\\' separates folders as '/' does; on POSIX it is a plain
// character the library would read as '/', so the tool refuses it.
TEST_F(ZoundataTest, BackslashInAPathIsAFolderSeparatorOnWindowsOnly) {
#ifdef _WIN32
  fnOk({"set", "sub\\deep\\store.dat", "int", "n", "1", "--parents"});
  // Reading through other spellings of the path proves that the backslashes made real folders and
  // did not become part of a file name.
  EXPECT_EQ(fnOk({"get", "sub/deep/store.dat", "int", "n"}), "1\n");
  EXPECT_EQ(fnOk({"get", "sub\\deep/store.dat", "int", "n"}), "1\n");
  fnOk({"set", "sub\\plain.ini", "string", "s", "x"});
  EXPECT_NE(fnOk({"dump", "sub\\plain.ini"}).find("(INI file"), std::string::npos);
  // The reported path keeps the separator as it was typed, while the file name gains a leading N.
  // The next check finds the same file through a forward slash.
  EXPECT_EQ(fnOk({"journal", "logs\\", "day.ini", "--parents"}, "one\n"), "logs\\Nday.ini: 1 line added\n");
  EXPECT_TRUE(std::filesystem::exists(fnPath("logs/Nday.ini")));
  for (const char* pszPath : {"a*b.dat", "a?b.dat"}) {
    SRun run = fnRun({"set", pszPath, "int", "n", "1"});
    EXPECT_EQ(run.nStatus, 2) << pszPath;
    EXPECT_NE(run.strErr.find("not supported"), std::string::npos) << run.strErr;
  }
#else
  for (const std::vector<std::string>& arr : std::vector<std::vector<std::string>>{
           {"set", "sub\\store.dat", "int", "n", "1"}, {"journal", "logs\\", "day.ini"}}) {
    SRun run = fnRun(arr, "one\n");
    EXPECT_EQ(run.nStatus, 2) << arr[1];
    EXPECT_NE(run.strErr.find("a path holding '\\' or '*' is not supported"), std::string::npos) << run.strErr;
  }
  // An empty folder shows that both commands were refused before they created anything, be it a
  // file or a folder.
  EXPECT_EQ(m_dir.Names(), std::vector<std::string>());
#endif
}

TEST_F(ZoundataTest, MissingFileCannotBeReadButSetCreatesAContainer) {
  for (const char* pszCommand : {"dump", "check"}) {
    SRun run = fnRun({pszCommand, "none.dat"});
    EXPECT_EQ(run.nStatus, 1) << pszCommand;
    EXPECT_EQ(run.strErr, "zoundata: none.dat: no such file\n");
  }
  // Commands that need an existing entry must not create the file as a side effect of opening it,
  // which the exists() check below confirms. Only set may do that here.
  EXPECT_EQ(fnRun({"get", "none.dat", "int", "n"}).nStatus, 1);
  EXPECT_EQ(fnRun({"remove", "none.dat", "int", "n"}).nStatus, 1);
  EXPECT_FALSE(std::filesystem::exists(fnPath("none.dat")));

  fnOk({"set", "new.dat", "int", "n", "1"});
  // With no flag and no file to look at, set makes a container, recognised by its first eight
  // bytes. The next case asks for an INI file, in folders that do not exist yet.
  EXPECT_EQ(zotest::ReadBytes(fnPath("new.dat")).substr(0, 8), "ZOSSFILE");
  fnOk({"set", "sub/folder/new.ini", "int", "n", "1", "--ini", "--parents"});
  EXPECT_NE(zotest::ReadBytes(fnPath("sub/folder/new.ini")).find("[m]"), std::string::npos);
}

TEST_F(ZoundataTest, DamagedContainerIsReportedAndNeverWritten) {
  fnMakeStore("store.dat", "--container");
  std::string strData = zotest::ReadBytes(fnPath("store.dat"));
  // Exclusive-or with 0x40 flips one bit, so the byte is certain to change while the file keeps
  // its length. The damage sits in the middle, away from the leading bytes that mark the file as a
  // container.
  strData[strData.size() / 2] = static_cast<char>(strData[strData.size() / 2] ^ 0x40);
  zotest::WriteBytes(fnPath("store.dat"), strData);

  // Reading and writing commands must all stop with the same message. The set with --ini matters
  // most: naming the other back end must not become a way to overwrite a damaged container.
  for (const std::vector<std::string>& arr :
       std::vector<std::vector<std::string>>{{"check", "store.dat"},
                                             {"dump", "store.dat"},
                                             {"dump", "store.dat", "--json"},
                                             {"get", "store.dat", "int", "answer"},
                                             {"set", "store.dat", "int", "answer", "1"},
                                             {"set", "store.dat", "int", "answer", "1", "--ini"},
                                             {"convert", "store.dat", "copy.ini", "--to", "ini"}}) {
    SRun run = fnRun(arr);
    EXPECT_EQ(run.nStatus, 3) << arr[0] << " " << arr.back();
    EXPECT_EQ(run.strOut, "");
    EXPECT_EQ(run.strErr.find("zoundata: store.dat: a damaged container file"), 0u) << run.strErr;
  }
  EXPECT_EQ(zotest::ReadBytes(fnPath("store.dat")), strData);
  EXPECT_FALSE(std::filesystem::exists(fnPath("copy.ini")));
}

TEST_F(ZoundataTest, ForeignFileIsNoContainerAndNoStore) {
  zotest::WriteBytes(fnPath("notes.txt"), "just some notes\n");
  for (const char* pszCommand : {"check", "dump"}) {
    // With --container the file is judged as a container, whatever detection would have said. The
    // run without the flag further down reaches a different message for the same bytes.
    SRun run = fnRun({pszCommand, "notes.txt", "--container"});
    EXPECT_EQ(run.nStatus, 3) << pszCommand;
    EXPECT_EQ(run.strOut, "");
    EXPECT_NE(run.strErr.find("not a container file of ours"), std::string::npos) << run.strErr;
  }
  // Text that holds none of the store's counts is no store.
  SRun run = fnRun({"check", "notes.txt"});
  EXPECT_EQ(run.nStatus, 3) << run.strErr;
  EXPECT_EQ(run.strOut, "");
  EXPECT_NE(run.strErr.find("notes.txt: not a store"), std::string::npos) << run.strErr;

  // A container given as an INI file is refused, not parsed as text.
  fnOk({"set", "store.dat", "int", "n", "1"});
  const std::string strBefore = zotest::ReadBytes(fnPath("store.dat"));
  run = fnRun({"set", "store.dat", "int", "n", "2", "--ini"});
  EXPECT_EQ(run.nStatus, 3);
  EXPECT_NE(run.strErr.find("is a container file"), std::string::npos) << run.strErr;
  EXPECT_EQ(zotest::ReadBytes(fnPath("store.dat")), strBefore);
  // A journal is read from an INI file, so a container is turned away here with status 3 as well,
  // rather than shown as an empty journal.
  EXPECT_EQ(fnRun({"journal-show", "store.dat"}).nStatus, 3);
}

TEST_F(ZoundataTest, CheckBoundsCountsAndNamesMissingKeys) {
  // A count no file of this size can hold: the store refuses to load it.
  zotest::WriteBytes(fnPath("huge.ini"), "[m]\r\ni_c=2000000000\r\ns_c=0\r\nia_c=0\r\nsa_c=0\r\n");
  for (const char* pszCommand : {"check", "dump"}) {
    SRun run = fnRun({pszCommand, "huge.ini"});
    EXPECT_EQ(run.nStatus, 3) << pszCommand;
    EXPECT_EQ(run.strOut, "");
    EXPECT_NE(run.strErr.find("huge.ini: damaged: the count \"i_c\" is 2000000000"), std::string::npos) << run.strErr;
  }
  // Here the number of lists is plausible and the element count inside the one list is not, so the
  // bound has to hold at both levels.
  zotest::WriteBytes(fnPath("elems.ini"),
                     "[m]\ni_c=0\ns_c=0\nia_c=1\nsa_c=0\n[ia_v]\nn0=ids\nc0=900000000\niv_ids_0=1\n");
  EXPECT_EQ(fnRun({"check", "elems.ini"}).nStatus, 3);

  // More elements counted than keys present: it loads, with defaults.
  zotest::WriteBytes(fnPath("short.ini"), "[m]\ni_c=0\ns_c=0\nia_c=1\nsa_c=0\n[ia_v]\nn0=ids\nc0=3\niv_ids_0=1\n");
  // A failing check reports on standard error.
  SRun run = fnRun({"check", "short.ini"});
  // check is stricter than loading: the same file gives status 3 here, yet get below succeeds. c0
  // says 3 and only iv_ids_0 is present, so get prints the stored 1 and then 0 for each of the two
  // missing elements.
  EXPECT_EQ(run.nStatus, 3) << run.strErr;
  EXPECT_EQ(run.strOut, "");
  EXPECT_NE(run.strErr.find("short.ini: loads as an INI file"), std::string::npos) << run.strErr;
  EXPECT_NE(run.strErr.find("int list at position 0 (\"ids\"): 3 elements counted, keys present for 1"),
            std::string::npos)
      << run.strErr;
  EXPECT_EQ(fnOk({"get", "short.ini", "int-list", "ids"}), "1\n0\n0\n");
}

TEST_F(ZoundataTest, ConvertRoundTripsKeepDumpIdentical) {
  fnMakeStore("store.dat", "--container");
  fnMakeStore("store.ini", "--ini");
  // This text is the baseline for every comparison below. The store made directly as INI must
  // match it before any conversion is tried, so a later mismatch points at convert.
  const std::string strJson = fnEntriesJson(fnOk({"dump", "store.dat", "--json"}));
  EXPECT_EQ(fnEntriesJson(fnOk({"dump", "store.ini", "--json"})), strJson);
  EXPECT_NE(strJson.find("\"name\": \"a_1\""), std::string::npos) << strJson;

  // Two chains, container to INI to container and INI to container to INI, so each format serves
  // both as source and as target. Each step reads the file made before it, which fixes the order
  // within a chain.
  fnOk({"convert", "store.dat", "copy.ini", "--to", "ini"});
  fnOk({"convert", "copy.ini", "back.dat", "--to", "container"});
  fnOk({"convert", "store.ini", "copy.dat", "--to", "container"});
  fnOk({"convert", "copy.dat", "back.ini", "--to", "ini"});
  for (const char* pszFile : {"copy.ini", "back.dat", "copy.dat", "back.ini"})
    EXPECT_EQ(fnEntriesJson(fnOk({"dump", pszFile, "--json"})), strJson) << pszFile;
  // Element keys look like iv_ids_0, the name followed by the index. A list called "a_1" therefore
  // stores its first element under iv_a_1_0, which must not be mistaken for an element of a list
  // called "a".
  EXPECT_EQ(fnOk({"get", "back.ini", "int-list", "a_1"}), "100\n");

  // Bytes that are not UTF-8 survive too; the JSON carries them as hex.
  fnOk({"set", "bytes.dat", "string", "raw", "\xFF\xFE"});
  const std::string strRaw = fnEntriesJson(fnOk({"dump", "bytes.dat", "--json"}));
  EXPECT_NE(strRaw.find("\"hex\": \"fffe\""), std::string::npos) << strRaw;
  fnOk({"convert", "bytes.dat", "bytes.ini", "--to", "ini"});
  EXPECT_EQ(fnEntriesJson(fnOk({"dump", "bytes.ini", "--json"})), strRaw);
}

TEST_F(ZoundataTest, ConvertRefusesWhatTheTargetCannotCarry) {
  struct SCase {
    std::vector<std::string> arrSet;  // makes the one entry of the source
    const char* pszNamed;             // what the message must name
  };
  // Each row pairs a command that a container accepts with the part of the refusal that names the
  // culprit. In the "line\\nbreak" row the message must show a backslash and an n, so that it
  // stays on one line.
  const SCase aCases[] = {
      {{"set", "src.dat", "string", "note", "two\nlines"},
       "string entry at position 0 (\"note\"): its value holds a line break"},
      {{"set", "src.dat", "string", "pad", " padded"}, "its value begins or ends with a blank"},
      {{"set", "src.dat", "string", "q", "\"quoted\""}, "its value is wrapped in quotes"},
      {{"set", "src.dat", "int", "line\nbreak", "1"},
       "int entry at position 0 (\"line\\nbreak\"): its name holds a line break"},
      {{"add", "src.dat", "int-list", "a=b", "1"}, "int list at position 0 (\"a=b\"): its name holds '='"},
      {{"add", "src.dat", "string-list", "s", "x\r"}, "element 0 holds a line break"},
  };
  for (const SCase& c : aCases) {
    // Each case needs a source with a single entry. An entry left from the previous case could be
    // refused first, and the positions in the messages would no longer be 0.
    std::filesystem::remove(fnPath("src.dat"));
    fnOk(c.arrSet);
    SRun run = fnRun({"convert", "src.dat", "dst.ini", "--to", "ini"});
    EXPECT_EQ(run.nStatus, 5) << c.pszNamed;
    EXPECT_NE(run.strErr.find(c.pszNamed), std::string::npos) << run.strErr;
    // The refusal must come before the target exists; a half-written dst.ini would also make the
    // next case fail for being already there.
    EXPECT_FALSE(std::filesystem::exists(fnPath("dst.ini"))) << c.pszNamed;
  }
  // Lists whose names differ only in case would share keys in an INI file.
  std::filesystem::remove(fnPath("src.dat"));
  fnOk({"add", "src.dat", "int-list", "ids", "1"});
  fnOk({"add", "src.dat", "int-list", "IDS", "2"});
  SRun run = fnRun({"convert", "src.dat", "dst.ini", "--to", "ini"});
  EXPECT_EQ(run.nStatus, 5);
  EXPECT_NE(run.strErr.find("same name but for letter case"), std::string::npos) << run.strErr;
  // The same source converts without complaint to a container, so the refusal above belongs to the
  // INI target and not to the data. This run also makes the dst.dat that the next step must find
  // in its way.
  fnOk({"convert", "src.dat", "dst.dat", "--to", "container"});

  // The target is never replaced.
  run = fnRun({"convert", "src.dat", "dst.dat", "--to", "container"});
  EXPECT_EQ(run.nStatus, 5);
  EXPECT_NE(run.strErr.find("dst.dat: already exists"), std::string::npos) << run.strErr;
  // And the INI back end refuses such text at the door too.
  run = fnRun({"set", "plain.ini", "string", "s", "a\nb", "--ini"});
  EXPECT_EQ(run.nStatus, 5);
  EXPECT_NE(run.strErr.find("line break"), std::string::npos) << run.strErr;
}

TEST_F(ZoundataTest, JournalWritesStandardInputAndShowsIt) {
  SRun run =
      fnRun({"journal", "logs/", "day.ini", "--delay", "60", "--parents"}, "first line\nsecond = line\r\nthird\n");
  // Stops the test here on failure, since everything below reads the journal this run should have
  // made.
  ASSERT_EQ(run.nStatus, 0) << run.strErr;
  EXPECT_EQ(run.strOut, "logs/Nday.ini: 3 lines added\n");
  const std::string strShow = fnOk({"journal-show", "logs/Nday.ini"});
  // Lines are numbered from 0 in four digits. The '=' in the second line must survive although INI
  // files use it as a separator, and the carriage return before its line feed must be gone.
  EXPECT_NE(strShow.find("3 lines\n  0000 \"first line\"\n  0001 \"second = line\"\n  0002 \"third\"\n"),
            std::string::npos)
      << strShow;
  const std::string strJson = fnOk({"journal-show", "logs/Nday.ini", "--json"});
  EXPECT_NE(strJson.find("\"count\": 3"), std::string::npos) << strJson;

  // A second run numbers its lines on from the stored count.
  fnOk({"journal", "logs/", "day.ini"}, "fourth\n");
  EXPECT_NE(fnOk({"journal-show", "logs/Nday.ini"}).find("\"fourth\""), std::string::npos);
  EXPECT_EQ(fnRun({"journal-show", "logs/none.ini"}).nStatus, 1);
}

TEST_F(ZoundataTest, DemoShowsBothStoresAndTheJournal) {
  const std::string strOut = fnOk({"demo", "demo"});
  for (const char* psz : {"fnGetInt(\"answer\") = 42", "\"colours\": \"red\" \"green\" \"blue\"",
                          "demo/Nstore.dat (container file", "demo/Nstore.ini (INI file", "[m]", "\"demo finished\""})
    EXPECT_NE(strOut.find(psz), std::string::npos) << psz << "\n" << strOut;
  for (const char* pszFile : {"demo/Nstore.dat", "demo/Nstore.ini", "demo/Njournal.ini"})
    EXPECT_TRUE(std::filesystem::exists(fnPath(pszFile))) << pszFile;
  // A second run in the same folder gives the same stores.
  fnOk({"demo", "demo"});
  // Four elements and no more: had the second run added to the lists of the first, the primes
  // would appear twice.
  EXPECT_EQ(fnOk({"get", "demo/Nstore.dat", "int-list", "primes"}), "2\n3\n5\n7\n");
  // A folder several levels deep is made whole.
  fnOk({"demo", "out/deep/y"});
  EXPECT_TRUE(std::filesystem::exists(fnPath("out/deep/y/Nstore.dat")));

  // Without DIR it works in a new folder under the temporary folder and
  // leaves nothing where it was run.
  std::filesystem::create_directory(fnPath("tmp"));
  // Taken after "tmp" is made, so that folder is part of both listings and only something new
  // beside it could make them differ.
  const std::vector<std::string> arrBefore = m_dir.Names();
  SRunWith with;
  with.arrEnv = {{"TMPDIR", fnPath("tmp")}};
  SRun run = fnRun({"demo"}, "", with);
  EXPECT_EQ(run.nStatus, 0) << run.strErr;
  EXPECT_EQ(m_dir.Names(), arrBefore);
  size_t nFolders = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fnPath("tmp"))) {
    EXPECT_EQ(entry.path().filename().string().rfind("zoundata-demo-", 0), 0u) << entry.path();
    EXPECT_NE(run.strOut.find(entry.path().generic_string() + "/Nstore.dat"), std::string::npos) << run.strOut;
    nFolders++;
  }
  // The count is needed because the loop's checks would pass unnoticed over an empty folder.
  // Exactly one shows that the demo used TMPDIR and kept its folder after finishing.
  EXPECT_EQ(nFolders, 1u);
}

}  // namespace
