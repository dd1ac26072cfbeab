// The options through the binary as a user types them: help and version that
// touch no file, unknown options and options without their file refused
// before any file is opened, "--" and a lone "-" as file names.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/deck_fixture.h"
#include "tests/support/processes.h"

namespace estmod::testing {
namespace {

// Runs the built program with prepared argument lists and compares its exit status, output streams
// and the files left behind with expected values. The three suite names are aliases of one
// fixture, which makes a new directory the working directory, so the relative names in the
// arguments, in write_file and in read_file all mean the same place. A test first writes the decks
// it needs there, then runs the program, then looks at the directory. Reference decks and listings
// are read after that change of directory, so kDecks has to be an absolute path.
const std::string kDecks = ESTMOD_TESTDATA "/acceptance/";

// Runs the test's commands in a fresh directory, so that a file a command
// creates under a relative name is seen; back where it was at the end.
class InFreshDirectory : public ::testing::Test {
 protected:
  // The old directory is saved before the change, since TearDown needs it. A failed ASSERT here is
  // fatal, so the test body does not run in the wrong directory.
  void SetUp() override {
    dir_ = temp_dir();
    ASSERT_NE(getcwd(back_, sizeof back_), nullptr);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  // The working directory belongs to the whole process: without this step the next test in it
  // would start in this test's directory.
  void TearDown() override { ASSERT_EQ(chdir(back_), 0); }
  // Gives the bare names in the directory's top level, dot files included, so a leftover hidden
  // temporary would be seen too. Iteration order is unspecified; the sort makes the result
  // comparable with a fixed list.
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
  char back_[4096];
};

// Splits without the line ends: "a\n\nb\n" gives "a", "" and "b". A final newline adds no empty
// line, and empty text gives no lines.
std::vector<std::string> lines_of_lf(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    // A last line without a newline ends at the text's size; the step to end + 1 then passes the
    // size and stops the loop.
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

using HelpAndVersion = InFreshDirectory;

TEST_F(HelpAndVersion, PrintAndExitZeroWithoutOpeningOrCreatingAnyFile) {
  const std::string usage = "Usage: estmod [OPTION]... [DECK [LISTING]]\n";
  const std::string version = "estmod " ESTMOD_PROJECT_VERSION "\n";
  // No case has a deck on disk: new.dat does not exist, so a run that tried to read it could not
  // exit with 0.
  const struct {
    std::vector<std::string> args;
    std::string out_starts;
  } cases[] = {
      {{"--help"}, usage},
      {{"-h"}, usage},
      {{"-h", "x.lst"}, usage},
      {{"new.dat", "new.lst", "--help"}, usage},
      {{"--version"}, version},
      {{"--version", "new.dat", "new.lst"}, version},
      {{"--csv", "r.csv", "--help", "new.dat", "new.lst"}, usage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " ... (" + std::to_string(c.args.size()) + " arguments)");
    const ProcessResult p = run_binary(c.args);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    // Compares only the first bytes, as many as the expected start has; a shorter output counts as
    // different.
    EXPECT_EQ(p.out.compare(0, c.out_starts.size(), c.out_starts), 0) << p.out;
    // The usage text is pinned by its first line alone, but the version is the whole output, so
    // nothing may follow it.
    if (c.out_starts == version) {
      EXPECT_EQ(p.out, version);
    }
    EXPECT_EQ(files(), std::vector<std::string>{});
  }
}

// Standard output that takes nothing (a full device): status 2 and a line
// on the error stream saying what could not be written.
TEST_F(HelpAndVersion, ATextThatCannotBeWrittenIsSaidSo) {
  for (const char* option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    // The status goes through a file because the shell's own result is that of the final echo,
    // hence the 0 expected here.
    EXPECT_EQ(shell(dir_, std::string("E ") + option + " >/dev/full 2>err; echo $? >status"), 0);
    EXPECT_EQ(read_file(dir_ + "/status"), "2\n");
    EXPECT_EQ(read_file(dir_ + "/err"), std::string("estmod: the ") +
                                            (option == std::string("--help") ? "usage text" : "version") +
                                            " could not be written to standard output: No space left on device\n");
  }
}

TEST_F(HelpAndVersion, UsageNamesTheFilesEveryOptionAndEveryStatus) {
  const ProcessResult p = run_binary({"--help"});
  // The parts that begin with a newline are tied to the start of a line, so a 0 or 2 elsewhere in
  // the text does not satisfy them.
  for (const char* part : {"DECK",
                           "LISTING",
                           "-h, --help",
                           "--version",
                           "--csv FILE",
                           "--svg FILE",
                           "--explain FILE",
                           "'-' for standard output",
                           "--standard MG/L",
                           "--margin MG/L",
                           "--allocate FILE",
                           "--quiet",
                           "\n      --  ",
                           "\n  0  ",
                           "\n  2  ",
                           "\n  3  ",
                           "\n 24  ",
                           "\n 64  ",
                           "\n152  ",
                           "\n 70  "})
    EXPECT_NE(p.out.find(part), std::string::npos) << part;
  // A short text: every line fits on a terminal.
  for (const std::string& line : lines_of_lf(p.out)) EXPECT_LE(line.size(), 80u) << line;
}

using BadOptions = InFreshDirectory;

TEST_F(BadOptions, AreRefusedWithOneLineBeforeAnyFileIsOpenedOrCreated) {
  // With a real deck present, a wrongly accepted option would let the complete command lines run
  // and leave out.lst behind.
  write_file("deck.dat", read_file(kDecks + "est3.dat"));
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"-x"}, "estmod: unknown option '-x'; try 'estmod --help'\n"},
      {{"-hx", "deck.dat", "out.lst"}, "estmod: unknown option '-hx'; try 'estmod --help'\n"},
      {{"--csvfile", "r.csv", "deck.dat", "out.lst"}, "estmod: unknown option '--csvfile'; try 'estmod --help'\n"},
      {{"deck.dat", "out.lst", "--verbose"}, "estmod: unknown option '--verbose'; try 'estmod --help'\n"},
      {{"-x.dat", "out.lst"}, "estmod: unknown option '-x.dat'; try 'estmod --help'\n"},
      {{"--quiet=yes", "deck.dat", "out.lst"}, "estmod: option '--quiet' takes no value; try 'estmod --help'\n"},
      {{"deck.dat", "out.lst", "--csv"}, "estmod: option '--csv' needs a file name; try 'estmod --help'\n"},
      {{"--csv=", "deck.dat", "out.lst"}, "estmod: option '--csv' needs a file name; try 'estmod --help'\n"},
      {{"--svg", " ", "deck.dat", "out.lst"}, "estmod: option '--svg' needs a file name; try 'estmod --help'\n"},
      {{"deck.dat", "out.lst", "--explain"}, "estmod: option '--explain' needs a file name; try 'estmod --help'\n"},
      // What the user typed is shown escaped: no line end or escape sequence reaches the terminal.
      {{"--standard", "5\nestmod: wrote the listing ok.lst\x1b[2J", "deck.dat", "out.lst"},
       "estmod: option '--standard' needs a finite number of 0 or more (mg/L), not '5\\x0Aestmod: wrote the listing "
       "ok.lst\\x1B[2J'; try 'estmod --help'\n"},
      {{"--x\nestmod: wrote", "deck.dat", "out.lst"},
       "estmod: unknown option '--x\\x0Aestmod: wrote'; try 'estmod --help'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const ProcessResult p = run_binary(c.args);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    // Equality with the whole error stream also rules out a second diagnostic. In the escaped
    // cases a typed newline must come back as the four characters \x0A.
    EXPECT_EQ(p.err, c.line);
    EXPECT_EQ(files(), std::vector<std::string>{"deck.dat"});
  }
}

using FileNames = InFreshDirectory;

TEST_F(FileNames, AfterTwoDashesAndALoneDashAreFileNames) {
  const std::string deck = read_file(kDecks + "est3.dat");
  const std::string listing = read_file(kDecks + "est3.lst");
  write_file("-x.dat", deck);
  write_file("-", deck);
  // An empty listing name marks a command that must be refused. In the second case "--help"
  // follows "--", so it names the listing and the run has to create a file called that.
  const struct {
    std::vector<std::string> args;
    std::string listing;
  } cases[] = {
      {{"--", "-x.dat", "-out.lst"}, "-out.lst"},
      {{"--csv", "r.csv", "--", "-x.dat", "--help"}, "--help"},
      {{"-", "dash.lst"}, "dash.lst"},
      {{"-x.dat", "--", "after.lst"}, ""},  // before "--" it is still an option
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const ProcessResult p = run_binary(c.args);
    if (c.listing.empty()) {
      EXPECT_EQ(p.status, 2);
      EXPECT_FALSE(std::filesystem::exists("after.lst"));
      continue;
    }
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    // Comparing inside EXPECT_TRUE keeps two whole listings out of the failure message.
    EXPECT_TRUE(read_file(c.listing) == listing) << c.listing;
  }
  // The CSV file comes from the second case: an option before "--" still takes effect.
  EXPECT_FALSE(read_file("r.csv").empty());
}

TEST_F(FileNames, OptionsMayFollowTheFileNames) {
  write_file("deck.dat", read_file(kDecks + "est3.dat"));
  // The two runs also differ in how the value is given, as a separate argument and after "=", so
  // equal files cover both forms.
  const ProcessResult before = run_binary({"--csv", "a.csv", "deck.dat", "a.lst"});
  const ProcessResult after = run_binary({"deck.dat", "b.lst", "--csv=b.csv"});
  EXPECT_EQ(before.status, 0);
  EXPECT_EQ(after.status, 0);
  EXPECT_EQ(read_file("a.lst"), read_file("b.lst"));
  EXPECT_EQ(read_file("a.csv"), read_file("b.csv"));
}

TEST_F(FileNames, MoreThanTwoAreRefusedBeforeAnyFileIsOpened) {
  write_file("deck.dat", read_file(kDecks + "est3.dat"));
  // The first list spells out its type because the loop's element type cannot be deduced from a
  // bare brace list.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"deck.dat", "out.lst", "third"}, {"--", "deck.dat", "out.lst", "-x", "-y"}}) {
    const ProcessResult p = run_binary(args);
    EXPECT_EQ(p.status, 2);
    // The comparison counts as 1 when the arguments begin with "--", which is no file name: 3 - 0
    // gives 3 names, 5 - 1 gives 4, with -x and -y among them.
    EXPECT_EQ(p.err, "estmod: " + std::to_string(args.size() - (args[0] == "--")) +
                         " file names given; at most two, the deck and the listing; try 'estmod --help'\n");
    EXPECT_EQ(files(), std::vector<std::string>{"deck.dat"});
    // The name alone would not show a deck that had been truncated or overwritten, so its contents
    // are compared as well.
    EXPECT_EQ(read_file("deck.dat"), read_file(kDecks + "est3.dat"));
  }
}

}  // namespace
}  // namespace estmod::testing
