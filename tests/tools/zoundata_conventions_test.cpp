// tests/tools/zoundata_conventions_test.cpp — what the zoundata tool does
// with files that are not stores, with new files, and with the command-line
// conventions people rely on: --version, misspelt commands, "-" for
// standard input, values that begin with '-', machine-readable output.
#include "ToolTestSupport.h"

#include <zoUnData/zoVersion.h>

namespace {

// A container made by the tool, with one byte changed at nOffset.
std::string fnDamaged(const std::string& strData, size_t nOffset) {
  // Flipping one bit is certain to change the byte and leaves the size as it was. nOffset must lie
  // inside the data. At offset 0 the Z of "ZOSSFILE" becomes 0x1A.
  std::string str = strData;
  str[nOffset] = static_cast<char>(str[nOffset] ^ 0x40);
  return str;
}

TEST_F(ZoundataTest, FilesThatAreNoStoresAreNamedAndNeverWritten) {
  fnOk({"set", "store.dat", "int", "n", "1"});
  // The bytes of a good container serve as raw material for the damaged ones below.
  const std::string strContainer = zotest::ReadBytes(fnPath("store.dat"));
  struct SCase {
    const char* pszFile;   // the file
    std::string strData;   // its bytes
    const char* pszNamed;  // what the message must say
  };
  // Changing byte 0 breaks the signature, so the file passes for unknown binary data; a change at
  // offset 17 or a missing tail leaves the signature whole, and the file is reported as a damaged
  // container. In blob.ini the two text lines take 5 and 7 bytes, which puts the first NUL at
  // offset 12. Data with NUL bytes needs its length spelled out, or the string would end at the
  // first one.
  const SCase aCases[] = {
      {"program", zotest::ReadBytes("/bin/true"), "not a store: it looks like an ELF executable"},
      {"db.dat", std::string("SQLite format 3\0\x10\x00\x01\x01", 20) + std::string(80, '\0'),
       "not a store: it looks like an SQLite database"},
      {"first.dat", fnDamaged(strContainer, 0), "not a store: it looks like binary data (a NUL byte at offset"},
      {"length.dat", fnDamaged(strContainer, 17), "a damaged container file"},
      {"tail.dat", strContainer.substr(0, strContainer.size() - 3), "a damaged container file"},
      {"blob.ini", std::string("[m]\r\ni_c=1\r\n\0\0", 14),
       "not a store: it looks like binary data (a NUL byte at offset 12)"},
  };
  // "FILE" holds the place of the file name, which is the second word of each command. Commands
  // that read are listed with those that write, as both have to refuse.
  const std::vector<std::vector<std::string>> arrCommands = {
      {"set", "FILE", "int", "a", "1"},
      {"add", "FILE", "string-list", "l", "x"},
      {"remove", "FILE", "int", "n"},
      {"import", "FILE", "in.json"},
      {"compact", "FILE"},
      {"dump", "FILE"},
      {"check", "FILE"},
      {"get", "FILE", "int", "n"},
  };
  // The input of import is valid, so its refusal can only come from the target file.
  zotest::WriteBytes(fnPath("in.json"), "{\"int\": [{\"name\": \"a\", \"value\": 1}]}");
  for (const SCase& c : aCases) {
    zotest::WriteBytes(fnPath(c.pszFile), c.strData);
    // The command is copied, not referenced, because its second word is overwritten while the
    // table has to stay intact for the next file.
    for (std::vector<std::string> arr : arrCommands) {
      arr[1] = c.pszFile;
      SRun run = fnRun(arr);
      EXPECT_EQ(run.nStatus, 3) << c.pszFile << " " << arr[0] << "\n" << run.strErr;
      EXPECT_EQ(run.strOut, "") << c.pszFile << " " << arr[0];
      EXPECT_NE(run.strErr.find(std::string(c.pszFile) + ": " + c.pszNamed), std::string::npos)
          << c.pszFile << " " << arr[0] << "\n"
          << run.strErr;
    }
    // Compared once after the eight commands, so a write by any of them would show.
    EXPECT_EQ(zotest::ReadBytes(fnPath(c.pszFile)), c.strData) << c.pszFile;
  }
  // --ini takes a file that is not a container as INI, whatever it holds.
  zotest::WriteBytes(fnPath("forced.txt"), std::string("a\0b\n", 4));
  // The file holds a NUL byte, which would otherwise make the tool take it for binary data.
  fnOk({"set", "forced.txt", "int", "n", "7", "--ini"});
  EXPECT_EQ(fnOk({"get", "forced.txt", "int", "n", "--ini"}), "7\n");
}

TEST_F(ZoundataTest, NewFileTakesItsBackEndFromItsName) {
  // Each row pairs a command with the bytes its new file must begin with. The extension counts in
  // either letter case, a mere "ini" in the name does not ("inifile" becomes a container), and an
  // explicit option wins over the extension. Each row uses a file name of its own, so the file is
  // new every time.
  const std::vector<std::pair<std::vector<std::string>, const char*>> arrCases = {
      {{"set", "g.ini", "int", "n", "1"}, "[m]"},
      {{"set", "UPPER.INI", "int", "n", "1"}, "[m]"},
      {{"set", "prefs.dat", "int", "n", "1"}, "ZOSSFILE"},
      {{"set", "noext", "int", "n", "1"}, "ZOSSFILE"},
      {{"set", "inifile", "int", "n", "1"}, "ZOSSFILE"},
      {{"set", "c.ini", "int", "n", "1", "--container"}, "ZOSSFILE"},
      {{"set", "i.dat", "int", "n", "1", "--ini"}, "[m]"},
      {{"add", "l.ini", "int-list", "l", "1"}, "[m]"},
      {{"import", "j.ini", "in.json"}, "[m]"},
  };
  zotest::WriteBytes(fnPath("in.json"), "{\"int\": [{\"name\": \"n\", \"value\": 1}]}");
  for (const auto& c : arrCases) {
    fnOk(c.first);
    EXPECT_EQ(zotest::ReadBytes(fnPath(c.first[1])).rfind(c.second, 0), 0u) << c.first[1];
    // dump gets no option here, so the back end has to be recognised from the contents: c.ini
    // holds a container and is reported as one.
    EXPECT_NE(fnOk({"dump", c.first[1]}).find(std::string(c.second) == "[m]" ? "(INI file" : "(container file"),
              std::string::npos)
        << c.first[1];
  }
}

TEST_F(ZoundataTest, CommandLineConventions) {
  // The version macro is joined to its neighbours by the compiler, so it has to be a string
  // literal.
  EXPECT_EQ(fnOk({"--version"}), "zoundata " ZOUNDATA_VERSION_STRING "\n");

  // A word that is no command is named, with the closest command.
  const std::vector<std::pair<std::string, std::string>> arrWords = {
      {"dmp", "; did you mean \"dump\"?"},     {"version", "; did you mean \"--version\"?"},
      {"help", "; did you mean \"--help\"?"},  {"jurnal", "; did you mean \"journal\"?"},
      {"imprt", "; did you mean \"import\"?"}, {"frobnicate", ""},
  };
  // x.dat does not exist; the word itself is refused, with the status for usage errors.
  for (const auto& word : arrWords) {
    SRun run = fnRun({word.first, "x.dat"});
    EXPECT_EQ(run.nStatus, 2) << word.first;
    // The whole message is compared, so "frobnicate", which is close to no command, must come
    // without any suggestion.
    EXPECT_EQ(run.strErr,
              "zoundata: \"" + word.first + "\" is not a zoundata command" + word.second + " (see zoundata --help)\n");
  }

  // Each subcommand's usage errors point to its own help.
  fnOk({"set", "s.dat", "int", "n", "1"});
  // The rows fail for different reasons: a bad value, an unknown kind, a missing file name and an
  // option out of range. The first word also serves to build the expected pointer to the help.
  for (const std::vector<std::string>& arr :
       std::vector<std::vector<std::string>>{{"set", "s.dat", "int", "n", "abc"},
                                             {"get", "s.dat", "float", "n"},
                                             {"dump"},
                                             {"journal", "j", "x", "--delay", "0"}}) {
    SRun run = fnRun(arr);
    EXPECT_EQ(run.nStatus, 2) << arr[0];
    EXPECT_NE(run.strErr.find("(see zoundata " + arr[0] + " --help)\n"), std::string::npos) << run.strErr;
  }
  // A VALUE that begins with '-': the message says how, and -- does it.
  SRun run = fnRun({"set", "s.dat", "string", "s", "-x"});
  EXPECT_EQ(run.nStatus, 2);
  EXPECT_NE(run.strErr.find("begins with '-' goes after --"), std::string::npos) << run.strErr;
  fnOk({"set", "s.dat", "string", "s", "--", "-x"});
  // The NAME may begin with '-' too, as long as -- comes before it; the get below needs the same.
  fnOk({"set", "s.dat", "string", "--", "-name", "-value"});
  EXPECT_EQ(fnOk({"get", "s.dat", "string", "s"}), "-x\n");
  EXPECT_EQ(fnOk({"get", "s.dat", "string", "--", "-name"}), "-value\n");
  // A negative number for an int is accepted without --, unlike the "-x" above. A successful set
  // prints nothing.
  EXPECT_EQ(fnOk({"set", "s.dat", "int", "neg", "-5"}), "");
  EXPECT_EQ(fnOk({"get", "s.dat", "int", "neg"}), "-5\n");

  // Help texts list each option on its own line.
  for (const char* pszCommand : {"get", "set", "dump", "check", "convert"}) {
    const std::string strHelp = fnOk({pszCommand, "--help"});
    EXPECT_EQ(strHelp.find("Excludes"), std::string::npos) << strHelp;
    // The line break and two blanks in front tie the match to the start of a line, so a mention of
    // --ini inside another option's text does not count.
    EXPECT_NE(strHelp.find("\n  --ini "), std::string::npos) << strHelp;
  }
}

TEST_F(ZoundataTest, GetPrintsForMachines) {
  fnOk({"set", "s.dat", "int", "n", "-3"});
  fnOk({"set", "s.dat", "string", "s", "two\nlines"});
  // The elements are picked to be awkward for output: one with a line break, an empty one and one
  // beyond ASCII.
  for (const char* psz : {"one", "two\nlines", "", "caf\xC3\xA9"}) fnOk({"add", "s.dat", "string-list", "l", psz});
  fnOk({"add", "s.dat", "string-list", "raw", "\xFF"});
  for (int n : {7, -9}) fnOk({"add", "s.dat", "int-list", "i", std::to_string(n)});
  // Without --json or -0 an element holding a line break would look like two. JSON text has to be
  // valid UTF-8, so the lone byte FF is printed as an object with its hex digits. The list printed
  // with -0 takes 4 + 10 + 1 + 6 = 21 bytes, each element with its closing NUL, and the empty
  // element is a NUL alone.
  const struct {
    std::vector<std::string> arrArgs;
    std::string strOut;
  } aCases[] = {
      {{"get", "s.dat", "int", "n", "--json"}, "-3\n"},
      {{"get", "s.dat", "string", "s", "--json"}, "\"two\\nlines\"\n"},
      {{"get", "s.dat", "string-list", "l", "--json"}, "[\"one\",\"two\\nlines\",\"\",\"caf\xC3\xA9\"]\n"},
      {{"get", "s.dat", "string-list", "l", "--json", "--index", "1"}, "\"two\\nlines\"\n"},
      {{"get", "s.dat", "string-list", "raw", "--json"}, "[{\"hex\":\"ff\"}]\n"},
      {{"get", "s.dat", "int-list", "i", "--json"}, "[7,-9]\n"},
      {{"get", "s.dat", "string-list", "l", "-0"}, std::string("one\0two\nlines\0\0caf\xC3\xA9\0", 21)},
      {{"get", "s.dat", "int-list", "i", "--null"}, std::string("7\0-9\0", 5)},
      {{"get", "s.dat", "string", "s", "-0"}, std::string("two\nlines\0", 10)},
  };
  // The failure message uses the fifth argument, so a new row needs at least five.
  for (const auto& c : aCases) EXPECT_EQ(fnOk(c.arrArgs), c.strOut) << c.arrArgs[2] << " " << c.arrArgs[4];
  // The two output forms exclude each other, which is a usage error.
  EXPECT_EQ(fnRun({"get", "s.dat", "int", "n", "--json", "-0"}).nStatus, 2);

  // dump --json carries the file, its back end and its size.
  const nlohmann::json j = nlohmann::json::parse(fnOk({"dump", "s.dat", "--json"}));
  EXPECT_EQ(j["file"], "s.dat");
  EXPECT_EQ(j["backend"], "container");
  // The size reported has to agree with the file on disk, not with the length of the printed text.
  EXPECT_EQ(j["size"], std::filesystem::file_size(fnPath("s.dat")));
  EXPECT_EQ(j["string-list"][0]["elements"][1], "two\nlines");
}

TEST_F(ZoundataTest, DashReadsStandardInput) {
  fnMakeStore("store.dat", "--container");
  fnMakeStore("store.ini", "--ini");
  for (const char* pszFile : {"store.dat", "store.ini"}) {
    const std::string strData = zotest::ReadBytes(fnPath(pszFile));
    const std::string strDump = fnOk({"dump", pszFile});
    // The dump begins with the file's name, so the expected text swaps that name for "-" and keeps
    // the rest. The tool gets no name to go by here and has to tell the back end from the bytes.
    EXPECT_EQ(fnOk({"dump", "-"}, strData), "-" + strDump.substr(strlen(pszFile))) << pszFile;
    EXPECT_EQ(fnOk({"get", "-", "int-list", "a"}, strData), "7\n9\n-1\n") << pszFile;
    EXPECT_EQ(fnOk({"check", "-"}, strData).rfind("-: loads as", 0), 0u) << pszFile;
    EXPECT_EQ(nlohmann::json::parse(fnOk({"dump", "-", "--json"}, strData))["file"], "-");
  }
  // The literal is split because E is a hex digit: written in one piece, "\x7FE" would be read as
  // a single escape.
  SRun run = fnRun({"dump", "-"},
                   "\x7F"
                   "ELF\x02\x01\x01");
  EXPECT_EQ(run.nStatus, 3);
  EXPECT_EQ(run.strErr, "zoundata: -: not a store: it looks like an ELF executable; nothing was changed\n");
  fnOk({"convert", "-", "copy.ini", "--to", "ini"}, zotest::ReadBytes(fnPath("store.dat")));
  EXPECT_EQ(fnOk({"get", "copy.ini", "int", "answer"}), "42\n");
  // journal takes its line from standard input, and journal-show is then given the resulting file
  // the same way.
  fnOk({"journal", "j", "k.ini", "--parents"}, "a line\n");
  EXPECT_NE(fnOk({"journal-show", "-"}, zotest::ReadBytes(fnPath("j/Nk.ini"))).find("\"a line\""), std::string::npos);
}

TEST_F(ZoundataTest, SetAndAddTakeManyPairs) {
  for (const char* pszFile : {"many.dat", "many.ini"}) {
    fnOk({"set", pszFile, "int", "a", "1", "b", "2", "c", "3"});
    fnOk({"set", pszFile, "string", "s", "x y", "t", "z"});
    // For add, the words after the first name are values for that one list, whereas set takes
    // names and values in turn. Here "l" gets 1 and 2.
    fnOk({"add", pszFile, "int-list", "l", "1", "2"});
    fnOk({"add", pszFile, "int-list", "m", "3"});
    // With "-" the pairs come from standard input, one to a line. The first tab separates name and
    // value, so the value of v keeps its second tab, and the CR before the line end is dropped.
    fnOk({"set", pszFile, "string", "-"}, "u\tfrom stdin\r\nv\tsecond\tline\n");
    // Naming a list again on a later line appends to it, so w ends up with two elements.
    fnOk({"add", pszFile, "string-list", "-"}, "w\tone\nw\ttwo\n");
    for (const auto& c : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"get", pszFile, "int", "b"}, "2\n"},
             {{"get", pszFile, "int", "c"}, "3\n"},
             {{"get", pszFile, "string", "s"}, "x y\n"},
             {{"get", pszFile, "int-list", "l"}, "1\n2\n"},
             {{"get", pszFile, "int-list", "m"}, "3\n"},
             {{"get", pszFile, "string", "u"}, "from stdin\n"},
             {{"get", pszFile, "string", "v"}, "second\tline\n"},
             {{"get", pszFile, "string-list", "w"}, "one\ntwo\n"}})
      EXPECT_EQ(fnOk(c.first), c.second) << pszFile << " " << c.first[3];
  }
}

TEST_F(ZoundataTest, PairsAreAppliedAllOrNothingWithTheReason) {
  fnOk({"set", "r.ini", "int", "keep", "1"});
  // This list is what the row that adds to "L" collides with, as the two names differ only in
  // letter case.
  fnOk({"add", "r.ini", "int-list", "l", "1"});
  const std::string strBefore = zotest::ReadBytes(fnPath("r.ini"));
  const struct {
    std::vector<std::string> arrArgs;
    std::string strInput;
    int nStatus;
    std::string strNamed;
  } aCases[] = {
      {{"set", "r.ini", "string", "ok", "fine", "pad", " padded"},
       "",
       5,
       "r.ini: the INI back end cannot carry the string \"pad\": its value begins or ends with a blank"},
      {{"set", "r.ini", "string", "q", "'quoted'"}, "", 5, "its value is wrapped in quotes"},
      {{"set", "r.ini", "int", " n", "1"}, "", 5, "the int \" n\": its name begins or ends with a blank"},
      {{"add", "r.ini", "string-list", "w", "a", "w", "b "}, "", 5, "the element begins or ends with a blank"},
      {{"add", "r.ini", "int-list", "a=b", "1"}, "", 5, "its name holds '='"},
      {{"add", "r.ini", "int-list", "L", "1"}, "", 5, "differs from it only in letter case"},
      {{"set", "r.ini", "string", "-"}, std::string("n\ta\0b\n", 6), 5, "its value holds a NUL byte"},
      {{"set", "r.ini", "int", "a", "1", "b"}, "", 2, "NAME \"b\" has no VALUE"},
      {{"set", "r.ini", "int", "a", "1", "b", "x"}, "", 2, "VALUE \"x\" of \"b\" is not a 32-bit int"},
      {{"set", "r.ini", "string", "-"}, "a\tb\nno tab\n", 2, "standard input, line 2: no tab between NAME and VALUE"},
      {{"set", "r.ini", "string", "-"}, "", 2, "standard input holds no NAME<tab>VALUE pair"},
  };
  for (const auto& c : aCases) {
    SRun run = fnRun(c.arrArgs, c.strInput);
    EXPECT_EQ(run.nStatus, c.nStatus) << c.strNamed << "\n" << run.strErr;
    EXPECT_NE(run.strErr.find(c.strNamed), std::string::npos) << run.strErr;
    // r.ini is shared by the rows, so it has to be unchanged after each one for the next to start
    // from the same state.
    EXPECT_EQ(zotest::ReadBytes(fnPath("r.ini")), strBefore) << c.strNamed;
  }
  // The container carries all of it.
  fnOk({"set", "r.dat", "string", "pad", " padded", "long", std::string(2000, 'x')});
  // The leading blank comes back, the same value that the INI file had to refuse.
  EXPECT_EQ(fnOk({"get", "r.dat", "string", "pad"}), " padded\n");
}

TEST_F(ZoundataTest, FailedWritesNameTheirCause) {
  // A file no one may write is not replaced, whoever asks: the message says why.
#ifdef _WIN32
  const std::string strOpen = "CreateFileA";  // the call the refusal stands for there
#else
  const std::string strOpen = "open";
#endif
  for (const char* pszFile : {"ro.dat", "ro.ini"}) {
    fnOk({"set", pszFile, "int", "n", "1"});
    // By default this call replaces the mode, so no write permission is left for owner, group or
    // others.
    std::filesystem::permissions(fnPath(pszFile),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    const std::string strBefore = zotest::ReadBytes(fnPath(pszFile));
    for (const std::vector<std::string>& arr :
         std::vector<std::vector<std::string>>{{"set", pszFile, "int", "n", "2"},
                                               {"add", pszFile, "int-list", "l", "1"},
                                               {"remove", pszFile, "int", "n"}}) {
      SRun run = fnRun(arr);
      EXPECT_EQ(run.nStatus, 5) << pszFile << " " << arr[0];
      // The message names the cause, the system call that stands for it and the file, so the
      // expected call differs by platform.
      EXPECT_EQ(run.strErr, std::string("zoundata: ") + pszFile + ": could not be written: permission denied (" +
                                strOpen + " " + pszFile + "); the file is unchanged\n");
    }
    EXPECT_EQ(zotest::ReadBytes(fnPath(pszFile)), strBefore);
    // Writable again, so that the folder can be removed (Windows removes no read-only file).
    std::filesystem::permissions(fnPath(pszFile), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
}

// A word bash reads as the text it is.
std::string sfnShellQuote(const std::string& str) {
  // Inside single quotes the shell takes each character as it is, apart from the single quote
  // itself.
  std::string strOut = "'";
  // A single quote is written by closing the quoted part, adding an escaped quote and opening it
  // again, so it's becomes 'it'\''s'. An empty text gives '', which is still one word.
  for (char ch : str) strOut += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return strOut + "'";
}

TEST_F(ZoundataTest, BashCompletionCompletesCommandsOptionsAndKinds) {
  ZO_POSIX_ONLY("the bash completion script");
  // A blank at the end of strWords matters: it means that a new, still empty word is being
  // completed, so what fits there is offered in full.
  const struct {
    std::string strWords;  // the command line so far, the last word being completed
    std::string strReply;  // what completion offers
  } aCases[] = {
      {"zoundata du", "dump"},
      {"zoundata journal", "journal journal-show"},
      {"zoundata --v", "--version"},
      {"zoundata get f.dat -", "--help --index --default --json -0 --null --ini --container"},
      {"zoundata get f.dat --j", "--json"},
      {"zoundata set f.dat ", "int string int-list string-list"},
      {"zoundata add --ini f.ini string-", "string-list"},
      {"zoundata convert a.dat b.ini --to ", "ini container"},
  };
  for (const auto& c : aCases) {
    // Sets the variables that bash fills in before it calls a completion function. strWords goes
    // in unquoted so that bash splits it into words, and a trailing blank adds '' as the last one:
    // "zoundata set f.dat " gives four words and COMP_CWORD 3.
    const std::string strScript = "source " + sfnShellQuote(ZO_COMPLETION_PATH) + "; COMP_WORDS=(" + c.strWords +
                                  (c.strWords.back() == ' ' ? "''" : "") +
                                  "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); " + "_zoundata; echo \"${COMPREPLY[*]}\"";
    zotest::WriteBytes(fnPath("complete.sh"), strScript);
    zotest::SLaunch launch;
    // It has to be bash and not sh, since the script works with arrays.
    launch.arrArgs = {"bash", "complete.sh"};
    launch.strDir = m_strDir;
    const SRun run = zotest::RunProcess(launch);
    ASSERT_EQ(run.nStatus, 0) << run.strErr;
    // The offers are joined with blanks into one line, so their order is checked as well.
    EXPECT_EQ(run.strOut, c.strReply + "\n") << c.strWords;
  }
}

}  // namespace
