// tests/tools/zoundata_status_test.cpp — the exit statuses a script
// branches on, the same in every command (0 done, 1 absent, 2 usage, 3 not
// a store, 4 busy, 5 refused), the options that turn absence into success,
// "-" as standard input for reads only, and the one rule of what a store is.
#ifndef _WIN32  // the lock held through flock
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "ToolTestSupport.h"

namespace {

// One row of a table: a command line, the status it must end with, and a text that needs to be
// only a part of standard error. Being a plain aggregate, it can be written as nested braces and
// passed straight to push_back.
struct SStatusCase {
  std::vector<std::string> arrArgs;
  int nStatus;
  std::string strNamed;  // what standard error must hold
};

// Gives the tests of this file a table runner on top of the ZoundataTest helpers. It suits failing
// commands only, since a row that prints anything to standard output fails.
class ZoundataStatusTest : public ZoundataTest {
 protected:
  // Runs the rows in order in the test's one folder, so whatever a row leaves there is seen by the
  // rows after it. The same strInput is offered to every row. The checks are EXPECT, not ASSERT,
  // so one wrong row does not hide the rest, and the command line in each message tells which row
  // it was.
  void fnExpectAll(const std::vector<SStatusCase>& arrCases, const std::string& strInput = "") {
    for (const SStatusCase& c : arrCases) {
      SRun run = fnRun(c.arrArgs, strInput);
      EXPECT_EQ(run.nStatus, c.nStatus) << fnCommand(c.arrArgs) << "\n" << run.strErr;
      // A command that fails must keep standard output empty, so that a script capturing it never
      // takes a message for a value.
      EXPECT_EQ(run.strOut, "") << fnCommand(c.arrArgs);
      EXPECT_NE(run.strErr.find(c.strNamed), std::string::npos) << fnCommand(c.arrArgs) << "\n" << run.strErr;
    }
  }
};

// Status 1 covers a missing name, a missing list element and a missing file. The list l holds 4
// and 5, so its valid indexes run from -2 to 1: index 2 is one past the end and -3 one before the
// start. Names belong to a kind, which is why removing the string n fails although an int n
// exists.
TEST_F(ZoundataStatusTest, AbsenceIsOneAndANameOrFileAlike) {
  fnOk({"set", "s.dat", "int", "n", "1"});
  fnOk({"add", "s.dat", "int-list", "l", "4", "5"});
  fnExpectAll({
      {{"get", "s.dat", "int", "absent"}, 1, "s.dat: no int \"absent\""},
      {{"get", "s.dat", "int-list", "l", "--index", "2"}, 1, "has 2 elements, none at index 2"},
      {{"get", "s.dat", "int-list", "l", "--index", "-3"}, 1, "none at index -3"},
      {{"remove", "s.dat", "string", "n"}, 1, "no string \"n\""},
      {{"remove", "s.dat", "int", "n", "absent"}, 1, "no int \"absent\""},
      // The library reads a missing file as an empty store.
      {{"get", "none.dat", "int", "n"}, 1, "none.dat: no such file"},
      {{"dump", "none.dat"}, 1, "none.dat: no such file"},
      {{"list", "none.dat"}, 1, "none.dat: no such file"},
      {{"check", "none.ini"}, 1, "none.ini: no such file"},
      {{"compact", "none.dat"}, 1, "none.dat: no such file"},
      {{"remove", "none.dat", "int", "n"}, 1, "none.dat: no such file"},
      {{"remove", "no/folder.dat", "int", "n"}, 1, "no/folder.dat: no such file"},
      {{"convert", "none.dat", "x.ini", "--to", "ini"}, 1, "none.dat: no such file"},
      {{"journal-show", ".", "none.ini"}, 1, "./Nnone.ini: no such file"},
  });
  // A failed remove of several names changes nothing.
  EXPECT_EQ(fnOk({"get", "s.dat", "int", "n"}), "1\n");
  // With s.dat alone in the folder, no failed row has created none.dat, the conversion target
  // x.ini or the folder no.
  EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"s.dat"});
}

// Two ways to make absence succeed: get prints a default in place of the value, and remove skips
// names that are not there.
TEST_F(ZoundataStatusTest, DefaultsAndMissingOkTurnAbsenceIntoSuccess) {
  fnOk({"set", "s.ini", "int", "n", "1"});
  fnOk({"add", "s.ini", "string-list", "l", "a", "b"});
  // The default stands in for a missing name, a missing file or an index out of range, and gives
  // way to a value that exists: l holds a and b, so index 5 yields z but -1 yields b. It is
  // printed in the form of the kind asked for, so a string-list default comes out as a JSON array.
  // The -0 row gives its length, 2, because a string made from the bare literal would stop before
  // the NUL.
  const struct {
    std::vector<std::string> arrArgs;
    std::string strOut;
  } aCases[] = {
      {{"get", "s.ini", "string", "absent", "--default", "fallback"}, "fallback\n"},
      {{"get", "s.ini", "string", "absent", "--default", ""}, "\n"},
      {{"get", "s.ini", "string", "absent", "--default", "[a,b]"}, "[a,b]\n"},
      {{"get", "s.ini", "string", "absent", "--default=-x"}, "-x\n"},
      {{"get", "s.ini", "int", "absent", "--default", "-7"}, "-7\n"},
      {{"get", "s.ini", "int", "n", "--default", "9"}, "1\n"},
      {{"get", "none.dat", "int", "n", "--default", "3"}, "3\n"},
      {{"get", "s.ini", "string-list", "l", "--index", "5", "--default", "z"}, "z\n"},
      {{"get", "s.ini", "string-list", "l", "--index", "-1", "--default", "z"}, "b\n"},
      {{"get", "s.ini", "string-list", "other", "--default", "z", "--json"}, "[\"z\"]\n"},
      {{"get", "s.ini", "int", "absent", "--default", "4", "--json"}, "4\n"},
      {{"get", "s.ini", "string", "absent", "--default", "v", "-0"}, std::string("v\0", 2)},
  };
  for (const auto& c : aCases) EXPECT_EQ(fnOk(c.arrArgs), c.strOut) << fnCommand(c.arrArgs);
  // The default is parsed as a value of the kind, so a bad one is a usage error, 2, and not the 1
  // of an absent name.
  fnExpectAll({{{"get", "s.ini", "int", "absent", "--default", "x"}, 2, "--default \"x\" is not a 32-bit int"}});

  // Taken once the entries are in place, so the removes below, which find nothing to remove, can
  // be held to leaving every byte as it was.
  const std::string strBefore = zotest::ReadBytes(fnPath("s.ini"));
  fnOk({"remove", "s.ini", "int", "absent", "--missing-ok"});
  fnOk({"remove", "none.dat", "int", "n", "--missing-ok"});
  fnOk({"remove", "no/folder.dat", "int", "n", "--missing-ok"});
  EXPECT_EQ(zotest::ReadBytes(fnPath("s.ini")), strBefore);
  // Removing from a missing file with --missing-ok must create neither that file nor its folder.
  EXPECT_EQ(m_dir.Names(), std::vector<std::string>{"s.ini"});
  // With the option, the name that exists is removed although the other is absent; without it, the
  // same mix removes nothing.
  fnOk({"remove", "s.ini", "int", "n", "absent", "--missing-ok"});
  EXPECT_EQ(fnRun({"get", "s.ini", "int", "n"}).nStatus, 1);
}

// Status 2 also covers the contents of an input named on the command line: bad.json is cut off in
// the middle, and the text on standard input is valid JSON but an array, not the object import
// expects.
TEST_F(ZoundataStatusTest, UsageIsTwoForTheCommandLineAndTheInputsItNames) {
  fnOk({"set", "s.dat", "int", "n", "1"});
  fnOk({"add", "s.dat", "int-list", "l", "1", "2"});
  zotest::WriteBytes(fnPath("bad.json"), "{\"int\": [");
  std::vector<SStatusCase> arrCases = {
      {{"import", "s.dat", "bad.json"}, 2, "bad.json: not JSON"},
      {{"import", "s.dat", "-"}, 2, "standard input: not what dump --json prints"},
      {{"set", "s.dat", "int", "n", "1", "--wait", "soon"}, 2, "--wait \"soon\" is not a count of seconds"},
      {{"set", "s.dat", "int", "n", "1", "--wait", "-1"}, 2, "--wait \"-1\" is not a count of seconds"},
      {{"journal", "j", "x.ini", "--delay", "0x10"}, 2, "--delay \"0x10\" is not a count of seconds"},
      {{"get", "s.dat", "int-list", "l", "--index"}, 2, "--index needs a value"},
      {{"get", "s.dat", "int-list", "l", "--json=1"}, 2, "--json takes no value"},
      {{"get", "s.dat", "int", "n", "--frob"}, 2, "--frob is no option of get"},
      {{"list", "s.dat", "--kind", "float"}, 2, "KIND must be int, string, int-list or string-list"},
      {{"remove", "s.dat", "int"}, 2, "NAME... is required"},
  };
  // An index parses as an int VALUE does: decimal, whole, nothing around it.
  for (const char* pszText : {"", "0x1", " 1", "1 ", "+", "1e0", "01x", "\xef\xbc\x91"}) {
    // Each text makes two rows, one as an index and one as an int value, so the two parsers cannot
    // drift apart: 8 texts add 16 rows to the 10 above.
    arrCases.push_back({{"get", "s.dat", "int-list", "l", "--index", pszText}, 2, "is not an index"});
    arrCases.push_back({{"set", "s.dat", "int", "n", pszText}, 2, "is not a 32-bit int"});
  }
  // The input is meant for the row that imports from -; the other rows get it too, as the runner
  // has one input for all.
  fnExpectAll(arrCases, "[1, 2]");
  // A sign before digits is accepted, though a sign alone is refused above. Index 1 of the list 1,
  // 2 is 2.
  EXPECT_EQ(fnOk({"get", "s.dat", "int-list", "l", "--index", "+1"}), "2\n");
  // The refused sets above all aimed at n, which must still hold its first value.
  EXPECT_EQ(fnOk({"get", "s.dat", "int", "n"}), "1\n");
}

TEST_F(ZoundataStatusTest, BusyIsFourAndTheWaitIsAnOption) {
  // The body is compiled out on Windows as well, because the headers that declare open and flock
  // are not included there.
  ZO_POSIX_ONLY("a lock held through flock");
#ifndef _WIN32
  fnOk({"set", "held.ini", "int", "n", "1"});
  const std::string strBefore = zotest::ReadBytes(fnPath("held.ini"));
  // flock needs no write access, so a read-only descriptor can hold the exclusive lock. The lock
  // lasts until this descriptor is closed.
  const int fd = open(fnPath("held.ini").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // ASSERT, because without the lock the commands below would succeed and change the file.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  std::vector<SStatusCase> arrCases;
  for (const std::vector<std::string>& arr :
       std::vector<std::vector<std::string>>{{"set", "held.ini", "int", "n", "2"},
                                             {"add", "held.ini", "int-list", "l", "2"},
                                             {"remove", "held.ini", "int", "n"},
                                             {"apply", "held.ini", "in.txt"},
                                             {"compact", "held.ini"}}) {
    std::vector<std::string> arrArgs = arr;
    // Waiting 0 seconds makes each row give up at once, which keeps the five rows quick.
    arrArgs.insert(arrArgs.end(), {"--wait", "0"});
    arrCases.push_back({arrArgs, 4, "held.ini: busy: another process holds it; nothing was changed"});
  }
  // One row does wait, to show that a wait that runs out ends in the same status as no wait.
  arrCases.push_back({{"set", "held.ini", "int", "n", "2", "--wait", "1"}, 4, "busy"});
  // The rows only name in.txt, so it is enough that it exists before they are run.
  zotest::WriteBytes(fnPath("in.txt"), "set int n 3\n");
  fnExpectAll(arrCases);
  // Closing the descriptor releases the lock. This has to come before the last set, which waits 0
  // seconds and can succeed only on a free file.
  close(fd);
  EXPECT_EQ(zotest::ReadBytes(fnPath("held.ini")), strBefore);
  fnOk({"set", "held.ini", "int", "n", "2", "--wait", "0"});
#endif
}

// Status 5 is for a well-formed command that cannot be carried out: a read-only file, a value with
// a line break that INI cannot carry, a missing folder, or a conversion target that already
// exists.
TEST_F(ZoundataStatusTest, RefusedIsFiveAndChangesNothing) {
  fnOk({"set", "ro.dat", "int", "n", "1"});
  fnOk({"set", "s.ini", "int", "n", "1"});
  // Called without options, permissions replaces the whole mode, so reading by the owner is all
  // that is left.
  std::filesystem::permissions(fnPath("ro.dat"), std::filesystem::perms::owner_read);
  const std::string strRo = zotest::ReadBytes(fnPath("ro.dat")), strIni = zotest::ReadBytes(fnPath("s.ini"));
  zotest::WriteBytes(fnPath("in.txt"), "set int n 3\n");
  fnExpectAll({
      {{"set", "ro.dat", "int", "n", "2"}, 5, "ro.dat: could not be written: permission denied"},
      {{"remove", "ro.dat", "int", "n"}, 5, "ro.dat: could not be written: permission denied"},
      {{"set", "s.ini", "string", "s", "a\nb"}, 5, "the INI back end cannot carry"},
      {{"set", "no/such/dir/p.dat", "int", "a", "1"}, 5, "its folder no/such/dir does not exist (--parents makes it)"},
      {{"apply", "no/p.dat", "in.txt"}, 5, "its folder no does not exist"},
      {{"journal", "nofolder", "x.ini"}, 5, "its folder nofolder does not exist"},
      {{"convert", "s.ini", "ro.dat", "--to", "container"}, 5, "ro.dat: already exists"},
      {{"convert", "s.ini", "no/c.dat", "--to", "container"}, 5, "its folder no does not exist"},
  });
  EXPECT_EQ(zotest::ReadBytes(fnPath("ro.dat")), strRo);
  EXPECT_EQ(zotest::ReadBytes(fnPath("s.ini")), strIni);
  // A refusal must not leave part of the path behind, such as no out of no/such/dir.
  EXPECT_FALSE(std::filesystem::exists(fnPath("no")));
  EXPECT_FALSE(std::filesystem::exists(fnPath("nofolder")));
  // --parents makes the folders.
  fnOk({"set", "no/such/dir/p.dat", "int", "a", "1", "--parents"});
  // The command before has already made the folder no, so this one shows that --parents accepts a
  // folder that exists.
  fnOk({"convert", "s.ini", "no/c.dat", "--to", "container", "--parents"});
  fnOk({"journal", "nofolder/deeper", "x.ini", "--parents"}, "line\n");
  EXPECT_EQ(fnOk({"get", "no/c.dat", "int", "n"}), "1\n");
  // Gives writing back and, through add, keeps reading. Windows does not delete a read-only file,
  // so the test folder could not be cleared there otherwise.
  std::filesystem::permissions(fnPath("ro.dat"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
}

TEST_F(ZoundataStatusTest, DashIsStandardInputForReadsOnly) {
  fnOk({"set", "cp.ini", "string", "k", "v"});
  std::vector<SStatusCase> arrCases;
  // The expected message is built from the first word of each command. The last row has a dash in
  // the place of NAME too, and the complaint must still be about FILE.
  for (const std::vector<std::string>& arr : std::vector<std::vector<std::string>>{{"set", "-", "int", "a", "1"},
                                                                                   {"add", "-", "int-list", "a", "1"},
                                                                                   {"remove", "-", "int", "a"},
                                                                                   {"apply", "-", "in.txt"},
                                                                                   {"import", "-", "in.json"},
                                                                                   {"compact", "-"},
                                                                                   {"set", "-", "int", "-"}})
    arrCases.push_back(
        {arr, 2, "FILE is -, standard input, which " + arr[0] + " cannot change; a file named - is ./-"});
  arrCases.push_back({{"journal", "-", "x.ini"}, 2, "FOLDER is -"});
  fnExpectAll(arrCases, "a\t1\n");
  // None of the refused commands may have taken the dash for a file name and created it.
  EXPECT_FALSE(std::filesystem::exists(fnPath("-")));

  // convert SRC - writes the new file to standard output, in either back end.
  const std::string strContainer = fnOk({"convert", "cp.ini", "-", "--to", "container"});
  // The first eight bytes tell a container from INI text. The value v then travels from INI to a
  // container and back to INI, each step reading the output of an earlier one from standard input.
  EXPECT_EQ(strContainer.substr(0, 8), "ZOSSFILE");
  EXPECT_EQ(fnOk({"get", "-", "string", "k"}, strContainer), "v\n");
  const std::string strIni = fnOk({"convert", "-", "-", "--to", "ini"}, strContainer);
  EXPECT_NE(strIni.find("[m]"), std::string::npos) << strIni;
  EXPECT_EQ(fnOk({"get", "-", "string", "k"}, strIni), "v\n");
  EXPECT_FALSE(std::filesystem::exists(fnPath("-")));
  // A file named - is ./-.
  fnOk({"set", "./-", "int", "a", "1"});
  EXPECT_EQ(fnOk({"get", "./-", "int", "a"}), "1\n");
}

// One rule, in every command: a container, or INI text holding the store's
// counts, is a store; an empty or missing file is a new one; other text is
// not, and only a changing command given --ini writes into it.
TEST_F(ZoundataStatusTest, EveryCommandAppliesOneRuleOfWhatAStoreIs) {
  // Looks like INI in part, with a section and a key, but has no section [m], so it must not count
  // as a store.
  const std::string strText = "root:x:0:0:root:/root:/bin/bash\n[section]\nkey=value\n";
  // Both input files are valid, so p is the only reason left for apply and import to fail.
  zotest::WriteBytes(fnPath("in.txt"), "set int a 1\n");
  zotest::WriteBytes(fnPath("in.json"), "{\"int\": [{\"name\": \"a\", \"value\": 1}]}");
  // These may write into foreign text when given --ini, so their refusal must mention that option.
  const std::vector<std::vector<std::string>> arrChanges = {
      {"set", "p", "string", "x", "y"}, {"add", "p", "string-list", "l", "x"},
      {"remove", "p", "int", "a"},      {"apply", "p", "in.txt"},
      {"import", "p", "in.json"},       {"compact", "p"},
  };
  // For reads, --ini makes no difference: each is run with and without it and must end in 3 both
  // times.
  const std::vector<std::vector<std::string>> arrReads = {
      {"dump", "p"},
      {"get", "p", "int", "a"},
      {"list", "p"},
      {"check", "p"},
      {"convert", "p", "c.dat", "--to", "container"},
  };
  zotest::WriteBytes(fnPath("p"), strText);
  std::vector<SStatusCase> arrCases;
  for (const auto& arr : arrChanges)
    arrCases.push_back({arr, 3,
                        "p: not a store: an INI file whose section [m] holds none of the store's four counts; "
                        "--ini writes into it all the same"});
  for (const auto& arr : arrReads) {
    arrCases.push_back({arr, 3, "p: not a store: an INI file whose section [m] holds none of the store's four counts"});
    std::vector<std::string> arrIni = arr;
    arrIni.push_back("--ini");
    arrCases.push_back({arrIni, 3, "p: not a store"});
  }
  fnExpectAll(arrCases);
  EXPECT_EQ(zotest::ReadBytes(fnPath("p")), strText);
  EXPECT_FALSE(std::filesystem::exists(fnPath("c.dat")));

  // --ini adds the store's sections beside the file's own.
  fnOk({"set", "p", "string", "x", "y", "--ini"});
  // rfind with position 0 can match only at the very start, so this checks that the old text is
  // kept whole as the beginning of the file.
  EXPECT_EQ(zotest::ReadBytes(fnPath("p")).rfind(strText, 0), 0u);
  // Needs no --ini any more, since p now holds the store's counts.
  EXPECT_EQ(fnOk({"get", "p", "string", "x"}), "y\n");

  // An empty file is a new store.
  zotest::WriteBytes(fnPath("empty"), "");
  // An empty file exists, so only the name is absent here, and list succeeds with no output; for a
  // missing file list ends in 1.
  EXPECT_EQ(fnRun({"get", "empty", "int", "a"}).nStatus, 1);
  EXPECT_EQ(fnOk({"list", "empty"}), "");
  fnOk({"set", "empty", "int", "a", "1"});

  // The journal commands refuse a store, in either back end, and name a
  // journal as a host does: FOLDER NAME.
  fnOk({"set", "store.dat", "int", "a", "1"});
  // The journal commands put an N before NAME, so store.ini in the folder . means this file.
  fnOk({"set", "Nstore.ini", "int", "a", "1"});
  fnExpectAll({
      {{"journal-show", "store.dat"}, 3, "store.dat: not a journal: it is a store's container file"},
      {{"journal-show", ".", "store.ini"}, 3, "./Nstore.ini: not a journal: it is a store"},
      {{"journal", ".", "store.ini"}, 3, "./Nstore.ini: not a journal: it is a store"},
  });
  fnOk({"journal", "logs", "events.ini", "--parents"}, "one\n");
  const std::string strShown = fnOk({"journal-show", "logs", "events.ini"});
  // Checked before the comparisons below, which two outputs lacking the line could also pass.
  EXPECT_NE(strShown.find("\"one\""), std::string::npos) << strShown;
  EXPECT_EQ(fnOk({"journal-show", "logs/Nevents.ini"}), strShown);
  // A slash at the end of FOLDER must not change which journal is found.
  EXPECT_EQ(fnOk({"journal-show", "logs/", "events.ini", "--json"}),
            fnOk({"journal-show", "logs/Nevents.ini", "--json"}));
}

// Holds the help text to what the other tests check: the six statuses in the general help, and a
// usage line and exit statuses in the help of each command.
TEST_F(ZoundataStatusTest, HelpTellsTheStatusesAndWhatEachCommandIsFor) {
  const std::string strHelp = fnOk({"--help"});
  for (const char* psz :
       {"Exit status", "  0  done", "  1  absent", "  2  usage", "  3  not a store", "  4  busy", "  5  refused"})
    EXPECT_NE(strHelp.find(psz), std::string::npos) << psz << "\n" << strHelp;
  for (const char* pszCommand : {"dump", "get", "list", "set", "add", "remove", "apply", "import", "compact", "convert",
                                 "check", "journal", "journal-show", "demo"}) {
    const std::string strCommand = fnOk({pszCommand, "--help"});
    EXPECT_NE(strCommand.find("Exit status: 0 "), std::string::npos) << strCommand;
    // The space after the name matters: without it, the usage line of journal-show would also pass
    // for journal.
    EXPECT_NE(strCommand.find("Usage: zoundata " + std::string(pszCommand) + " "), std::string::npos) << strCommand;
  }
  // The journal takes no back end; compact says when it matters.
  const std::string strJournal = fnOk({"journal", "--help"});
  EXPECT_EQ(strJournal.find("--ini"), std::string::npos) << strJournal;
  EXPECT_EQ(strJournal.find("--container"), std::string::npos) << strJournal;
  const std::string strCompact = fnOk({"compact", "--help"});
  EXPECT_NE(strCompact.find("older writers"), std::string::npos) << strCompact;
  EXPECT_NE(strCompact.find("edited by hand"), std::string::npos) << strCompact;
}

}  // namespace
