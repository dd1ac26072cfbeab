// The file rules through the binary: every output checked before anything is
// written, none the deck or another output, an existing file replaced only by
// its own kind, the deck never created, and the outputs cut before the run.
// Also the summary a person at the terminal is given.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "tests/support/console.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kDecks = ESTMOD_TESTDATA "/acceptance/";

// Every file of a directory with what it holds (a directory as "<dir>").
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = e.path().string().substr(dir.size());
    files[name] = e.is_directory() ? "<dir>" : e.is_symlink() ? "<link>" : read_file(e.path().string());
  }
  return files;
}

// A directory holding a deck, the listing of an earlier run and a CSV of an
// earlier run, a file that is neither, an empty file and a subdirectory.
struct Workspace {
  Workspace() : dir(temp_dir()) {
    write_file(dir + "/deck.dat", read_file(kDecks + "est3.dat"));
    write_file(dir + "/old.lst", read_file(kDecks + "flow.lst"));
    write_file(dir + "/old.csv", "run,table,section,quantity,unit,value\r\n1,results,1,chlorides,mg/L,1\r\n");
    write_file(dir + "/notes.txt", "river survey notes\n");
    write_file(dir + "/empty", "");
    std::filesystem::create_directory(dir + "/sub");
    std::filesystem::create_symlink(dir + "/deck.dat", dir + "/link.dat");
  }
  std::string operator()(const std::string& name) const { return dir + "/" + name; }
  std::string dir;
};

TEST(FileRules, AnOutputThatIsRefusedLeavesEveryFileAsItWas) {
  const Workspace w;
  const std::string d = w.dir;
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      // The CSV file is the deck, however named.
      {{"--csv", w("deck.dat"), w("deck.dat"), w("new.lst")},
       "the CSV file \"" + d + "/deck.dat\" is the deck (unit 5) \"" + d +
           "/deck.dat\" itself; nothing was written and the deck is left as it was"},
      {{"--csv", w("link.dat"), w("deck.dat"), w("new.lst")},
       "the CSV file \"" + d + "/link.dat\" is the deck (unit 5) \"" + d +
           "/deck.dat\" itself; nothing was written and the deck is left as it was"},
      // The CSV file is the listing: an existing one, or one about to be created.
      {{"--csv", w("old.lst"), w("deck.dat"), w("old.lst")},
       "the CSV file \"" + d + "/old.lst\" is the listing (unit 6) \"" + d + "/old.lst\" itself; nothing was written"},
      {{"--csv", w("sub/../new.lst"), w("deck.dat"), w("new.lst")},
       "the CSV file \"" + d + "/sub/../new.lst\" is the listing (unit 6) \"" + d +
           "/new.lst\" itself; nothing was written"},
      // The CSV file cannot be opened or created.
      {{"--csv", w("none/r.csv"), w("deck.dat"), w("new.lst")},
       "cannot open or create the CSV file \"" + d + "/none/r.csv\": No such file or directory"},
      {{"--csv", w("sub"), w("deck.dat"), w("new.lst")},
       "cannot open or create the CSV file \"" + d + "/sub\": Is a directory"},
      // Existing files of another kind.
      {{"--csv", w("notes.txt"), w("deck.dat"), w("new.lst")},
       "\"" + d + "/notes.txt\" exists and is not a CSV file of results; nothing was written"},
      {{"--csv", w("old.lst"), w("deck.dat"), w("new.lst")},
       "\"" + d + "/old.lst\" exists and is not a CSV file of results; nothing was written"},
      {{"--csv", w("new.csv"), w("deck.dat"), w("old.csv")},
       "\"" + d + "/old.csv\" exists and is not a listing; nothing was written"},
      {{w("deck.dat"), w("notes.txt")}, "\"" + d + "/notes.txt\" exists and is not a listing; nothing was written"},
      // The two names swapped: the listing of an earlier run given as the deck.
      {{w("old.lst"), w("deck.dat")}, "\"" + d + "/deck.dat\" exists and is not a listing; nothing was written"},
      // A mistyped deck name.
      {{"--csv", w("new.csv"), w("dekc.dat"), w("old.lst")},
       "cannot open the deck (unit 5) \"" + d + "/dekc.dat\": No such file or directory"},
  };
  const auto before = snapshot(d);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const ProcessResult p = run_binary(c.args);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "estmod: " + c.err + "\n");
    // Nothing created, nothing removed, not a byte changed.
    EXPECT_TRUE(snapshot(d) == before);
  }
}

TEST(FileRules, AnExistingFileIsReplacedByItsOwnKind) {
  const Workspace w;
  const std::string listing = read_file(kDecks + "est3.lst");
  // The earlier listing with LF line ends, as a file copied through an editor.
  std::string lf = read_file(kDecks + "flow.lst");
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  write_file(w("lf.lst"), lf);
  for (const char* name : {"old.lst", "lf.lst", "empty", "new.lst"}) {
    SCOPED_TRACE(name);
    const ProcessResult p = run_binary({"--csv", w("old.csv"), w("deck.dat"), w(name)});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(read_file(w(name)) == listing);
    EXPECT_EQ(read_file(w("old.csv")).find("run,table,section,quantity,unit,value\r\n1,results,1,chlorides,mg/L,12.03"),
              0u);
  }
}

TEST(FileRules, FilesCreatedForARefusedRunAreRemovedAgain) {
  const Workspace w;
  const auto before = snapshot(w.dir);
  for (const std::string& csv : {w("notes.txt"), w("none/r.csv"), w("deck.dat")}) {
    SCOPED_TRACE(csv);
    const ProcessResult p = run_binary({"--csv", csv, w("deck.dat"), w("new.lst")});
    EXPECT_EQ(p.status, 2);
    EXPECT_FALSE(std::filesystem::exists(w("new.lst")));
    EXPECT_TRUE(snapshot(w.dir) == before);
  }
}

TEST(FileRules, OutputsAreCutBeforeTheRunSoAStopLeavesNothingStale) {
  const Workspace w;
  // A letter in the column of NSEC: the run stops before its first line.
  std::string deck = read_file(kDecks + "est3.dat");
  deck[42] = 'X';
  write_file(w("bad.dat"), deck);
  const ProcessResult p = run_binary({"--csv", w("old.csv"), w("bad.dat"), w("old.lst")});
  EXPECT_EQ(p.status, 64) << p.err;
  EXPECT_EQ(read_file(w("old.lst")), "");
  EXPECT_EQ(read_file(w("old.csv")), "run,table,section,quantity,unit,value\r\n");
}

TEST(FileRules, PipesTerminalsAndDevicesAreWrittenAsTheyCome) {
  const Workspace w;
  // The CSV on standard output, the listing in a file; both on the null device.
  const ProcessResult csv_out = run_binary({"--csv", "/dev/stdout", w("deck.dat"), w("new.lst")});
  EXPECT_EQ(csv_out.status, 0) << csv_out.err;
  EXPECT_EQ(csv_out.out.find("run,table,section,quantity,unit,value\r\n1,results,1,"), 0u);
  EXPECT_TRUE(read_file(w("new.lst")) == read_file(kDecks + "est3.lst"));
  const ProcessResult null = run_binary({"--csv", "/dev/null", w("deck.dat"), "/dev/null"});
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_EQ(null.err, "");
}

TEST(FileRules, NoDeckPassesForAListingAndEveryListingDoes) {
  // Each acceptance deck given as the listing of another deck is refused and
  // left as it was; each acceptance listing, run over, is replaced.
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", read_file(kDecks + "est3.dat"));
  for (const auto& e : std::filesystem::directory_iterator(kDecks)) {
    if (e.path().extension() != ".dat" && e.path().extension() != ".lst") continue;
    const std::string text = read_file(e.path().string());
    if (text.empty()) continue;
    SCOPED_TRACE(e.path().filename().string());
    write_file(dir + "/target", text);
    const ProcessResult p = run_binary({dir + "/deck.dat", dir + "/target"});
    if (e.path().extension() == ".dat") {
      EXPECT_EQ(p.status, 2);
      EXPECT_EQ(read_file(dir + "/target"), text);
    } else {
      EXPECT_EQ(p.status, 0) << p.err;
    }
  }
}

TEST(TerminalSummary, TellsAPersonWhatTheRunGave) {
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", read_file(ESTMOD_SOURCE_DIR "/examples/nitrogen.dat"));
  Console console({"--csv", dir + "/r.csv", dir + "/deck.dat", dir + "/out.lst"}, true);
  const ProcessResult p = console.finish();
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(console.screen(),
            "estmod: wrote the listing " + dir + "/out.lst and the CSV file " + dir +
                "/r.csv\r\n"
                "estmod: 5 runs ended\r\n"
                "estmod: lowest dissolved oxygen of the dissolved-oxygen table after run 3: 5.52 mg/L in section 4\r\n"
                "estmod: lowest dissolved oxygen of the combined table after run 5: 5.08 mg/L in section 4\r\n");
  const std::string listing = read_file(dir + "/out.lst");
  // The two lowest values as the tables print them, in section 4.
  EXPECT_NE(listing.find("            4      1218.13        27.00         2.26         7.78         5.52\r\n"),
            std::string::npos);
  EXPECT_NE(listing.find("            4      1218.13        27.00         2.70         7.78         5.08\r\n"),
            std::string::npos);
}

// A severe stop gives its status; a network that cannot be computed is
// explained in the listing, and the summary sends the reader there.
TEST(TerminalSummary, SaysWhereAStoppedDeckEnded) {
  const struct {
    const char* deck;
    int status;
    const char* end;
  } cases[] = {
      {"eofnet.dat", 24, "(status 24) after 0 runs ended; the error stream says why"},
      {"zeroseg.dat", 3, "(status 3) after 0 runs ended; the listing says why"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    const std::string dir = temp_dir();
    Console console({kDecks + c.deck, dir + "/out.lst"}, true);
    const ProcessResult p = console.finish();
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(console.screen(), "estmod: the deck stopped " + std::string(c.end) + "\r\nestmod: wrote the listing " +
                                    dir + "/out.lst\r\n");
  }
}

// A twelve-section estuary whose first BOD load card has its section in column 14: the load list
// ends there, the next load card is read as a BOD run where the deficit run belongs, its results
// fill the dissolved-oxygen table as deficits, and the deck stops with 64 two runs later. The
// summary leads with the stop and gives nothing of the runs read after the first warning as a
// finding; the same deck punched right, and the same deck stopped by its end with no warning, do.
TEST(TerminalSummary, AStoppedDeckGivesNoFindingFromTheRunsReadAfterAWarning) {
  const std::string slip = read_file(ESTMOD_TESTDATA "/warnings/twelve-load-section-shifted.dat");
  const std::string shifted = "\n     8000.   4\n";
  ASSERT_NE(slip.find(shifted), std::string::npos);
  std::string right = slip;
  right.replace(right.find(shifted), shifted.size(), "\n     8000.  4\n");
  std::string cut_short = right;
  cut_short.erase(cut_short.rfind("   1\n"));  // the end card
  const std::string table = "estmod: lowest dissolved oxygen of the dissolved-oxygen table after run 3: ";
  const struct {
    const char* what;
    std::string deck;
    int status;
    std::string lines;  // after the line that names the listing, with the stop's line before it
  } cases[] = {
      {"the slip", slip, 64,
       "estmod: no finding from the dissolved-oxygen table after run 3: the runs from run 2 on were read after a "
       "warning, and the deck then stopped; the listing holds it\r\n"},
      {"punched right", right, 0, "estmod: 3 runs ended\r\n" + table + "6.96 mg/L in section 12\r\n"},
      {"no end card", cut_short, 24, table + "6.96 mg/L in section 12\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = temp_dir();
    write_file(dir + "/deck.dat", c.deck);
    Console console({dir + "/deck.dat", dir + "/out.lst"}, true);
    const ProcessResult p = console.finish();
    EXPECT_EQ(p.status, c.status);
    const std::string stop = c.status == 0 ? ""
                                           : "estmod: the deck stopped (status " + std::to_string(c.status) +
                                                 ") after 3 runs ended; the error stream says why\r\n";
    EXPECT_EQ(console.screen(), stop + "estmod: wrote the listing " + dir + "/out.lst\r\n" + c.lines);
  }
  // Held against a survey: the chlorides of run 1, read before the first warning, still fit; the
  // dissolved oxygen of the table after run 3 does not.
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", slip);
  write_file(dir + "/s.csv", "section,quantity,value\n1,chlorides,12\n12,dissolved oxygen,7.1\n");
  Console console({"--observed", dir + "/s.csv", dir + "/deck.dat", dir + "/out.lst"}, true);
  EXPECT_EQ(console.finish().status, 64);
  const std::string& screen = console.screen();
  EXPECT_NE(screen.find("\r\nestmod: chlorides: 1 observation in 1 section; RMSE "), std::string::npos) << screen;
  EXPECT_NE(screen.find("\r\nestmod: dissolved oxygen: held against run 3, read after a warning before the deck "
                        "stopped: no fit is given\r\n"),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("lowest dissolved oxygen"), std::string::npos) << screen;
}

TEST(TerminalSummary, NothingWhenTheListingIsOnTheTerminalOrOutputIsNotOne) {
  const std::string dir = temp_dir();
  Console on_terminal({kDecks + "est3.dat", "/dev/stdout"}, true);
  EXPECT_EQ(on_terminal.finish().status, 0);
  EXPECT_EQ(on_terminal.screen().find("estmod:"), std::string::npos);
  EXPECT_NE(on_terminal.screen().find("**SYSTEM PARAMETERS**"), std::string::npos) << "the listing is on the terminal";
  Console quiet({"--quiet", kDecks + "est3.dat", dir + "/q.lst"}, true);
  EXPECT_EQ(quiet.finish().status, 0);
  EXPECT_EQ(quiet.screen(), "");
  const ProcessResult batch = run_binary({kDecks + "est3.dat", dir + "/out.lst"});
  EXPECT_EQ(batch.status, 0);
  EXPECT_EQ(batch.out, "");
}

}  // namespace
}  // namespace estmod::testing

namespace estmod::testing {
namespace {

// A results file the program wrote is one it replaces: every table it can
// write (the inputs with their quoted names, the survey's, the allocation's
// with least cost, rounding and the total maximum daily load) is read back as
// its own kind by the check that guards an existing file, and so are the
// uncertainty analysis's and the calibration's tables.
TEST(ExistingFile, EveryResultsFileTheProgramWritesItReplaces) {
  const std::string dir = temp_dir(), ex = ESTMOD_SOURCE_DIR "/examples/";
  write_file(dir + "/costs.csv", "card,cost\n39,2\n40,1\n54,1.5\n55,1\n");
  write_file(dir + "/uncertain.csv", "field,sections,run,distribution,cv\nKA,*,,lognormal,10\nQ,*,,normal,5\n");
  write_file(dir + "/calibrate.csv", "field,sections,run,low,high\nKA,*,3,0.5,2\n");
  std::vector<std::vector<std::string>> runs = {
      {"--uncertainty", dir + "/uncertain.csv", "--samples", "20", "--standard", "5", ex + "tidal.dat"},
      {"--set", "Q(*,1)=*1", ex + "network.dat"},
      {"--set", "KA(*)=*0.9", "--observed", ex + "tidal-survey.csv", ex + "tidal.dat"},
      {"--standard", "5", "--margin", "0.4", "--allocate", dir + "/n.alloc", "--round", "--reserve", "10",
       ex + "nitrogen.dat"},
  };
#if ESTMOD_LEAST_COST
  runs.back().insert(runs.back().end() - 1, {"--costs", dir + "/costs.csv"});
#endif
#if ESTMOD_CALIBRATION
  runs.push_back({"--calibrate", dir + "/calibrate.csv", "--observed", ex + "tidal-survey.csv", ex + "tidal.dat"});
#endif
  for (const std::vector<std::string>& run : runs) {
    std::vector<std::string> args = {"--csv", dir + "/r.csv"};
    args.insert(args.end(), run.begin(), run.end());
    args.push_back(dir + "/r.lst");
    std::filesystem::remove(dir + "/r.csv");
    const ProcessResult first = run_binary(args);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string written = read_file(dir + "/r.csv");
    const ProcessResult again = run_binary(args);
    EXPECT_EQ(again.status, 0) << run.back() << ": " << again.err;
    EXPECT_TRUE(read_file(dir + "/r.csv") == written) << run.back();
  }
}

}  // namespace
}  // namespace estmod::testing
