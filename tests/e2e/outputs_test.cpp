// The outputs in ordinary shell use, through the binary: files replaced
// whole or not at all (interrupted, concurrent and refused runs), pipes and
// descriptors written through (appends, a reader that goes away, a deck that
// stays open), and no deck ever taken for an output.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <thread>

#include "tests/support/console.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kExamples = ESTMOD_SOURCE_DIR "/examples/";

// The program started with the given descriptors as its standard input and
// output (-1: /dev/null) and its error stream into err_path.
pid_t start(const std::vector<std::string>& args, int in, int out, const std::string& err_path) {
  std::vector<std::string> argv_s = binary_command(ESTMOD_BINARY, args);
  std::vector<char*> argv;
  for (auto& a : argv_s) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(in >= 0 ? in : null, 0);
    dup2(out >= 0 ? out : null, 1);
    dup2(err, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// The exit status as the shell sees it; 128 + the signal that ended it.
int finish(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The names of the hidden files of a directory: the temporaries of a run.
std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().starts_with(".")) names.push_back(e.path().filename().string());
  return names;
}

// Every file of a directory with what it holds.
std::map<std::string, std::string> snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    files[e.path().filename().string()] = e.is_regular_file() ? read_file(e.path().string()) : "<other>";
  return files;
}

// The long deck of the benchmark: 100 sections, 300 runs, an 88 MB listing
// (with 30 runs, the benchmark deck itself, 8.5 MB). Empty when it cannot be
// made (no Python).
std::string long_deck(const std::string& dir, int runs = 300, const std::string& name = "long.dat") {
  const std::string path = dir + "/" + name;
  const std::string command = "python3 '" ESTMOD_SOURCE_DIR "/bench/make_deck' 100 1 " + std::to_string(runs) +
                              " -o '" + path + "'";
  if (std::system(command.c_str()) != 0) return "";
  return path;
}

// The exit status of a run given `tries` waits of `step` to end, as finish()
// gives it; -1 when it has not ended by then (it is then killed).
int wait_at_most(pid_t pid, int tries, std::chrono::milliseconds step) {
  for (int i = 0; i < tries; ++i) {
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) == pid) return WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    std::this_thread::sleep_for(step);
  }
  kill(pid, SIGKILL);
  finish(pid);
  return -1;
}

// Waits until the run has made a temporary in dir, or has ended: then its
// exit status as finish() gives it, else nothing (finish() is still to come).
std::optional<int> wait_for_temporary(const std::string& dir, pid_t pid) {
  for (;;) {
    if (!temporaries(dir).empty()) return std::nullopt;
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

// ---- No deck is taken for an output ----------------------------------------

// Decks that look like each output as far as a deck that runs can: the title
// of a map or of an allocation report, the header of a results file, the
// declaration and closing tag of a picture. Each runs; each is refused, and
// left as it was, as every output.
TEST(CraftedDecks, RunAndSurviveEveryOutputOption) {
  const std::string dir = temp_dir();
  const std::string tidal = read_file(kExamples + "tidal.dat");
  const std::string rest = tidal.substr(40);  // the system card from column 41, and every card after it
  const struct {
    const char* name;
    std::string text;
  } decks[] = {
      {"map", std::string("ESTMOD deck map of v.dat").append(16, ' ') + rest},
      {"csv", "run,table,section,quantity,unit,value\n\n\n\n 0 1\n"},
      {"svg", std::string("<?xml version=\"1.0\"?><svg>").append(13, ' ') + rest + "</svg>\n"},
      {"allocation", std::string("ESTMOD waste-load allocation").append(12, ' ') + rest},
  };
  write_file(dir + "/real.dat", tidal);
  for (const auto& d : decks) {
    SCOPED_TRACE(d.name);
    write_file(dir + "/v.dat", d.text);
    const ProcessResult runs = run_binary({dir + "/v.dat", dir + "/v.lst"});
    EXPECT_EQ(runs.status, 0) << runs.err;
    std::filesystem::remove(dir + "/v.lst");
    for (const char* option : {"--csv", "--svg", "--explain", "--allocate", ""}) {
      SCOPED_TRACE(option);
      const auto before = snapshot(dir);
      const ProcessResult p =
          *option != '\0' ? run_binary({"--standard", "5", option, dir + "/v.dat", dir + "/real.dat", dir + "/o.lst"})
                          : run_binary({dir + "/real.dat", dir + "/v.dat"});
      EXPECT_EQ(p.status, 2);
      EXPECT_NE(p.err.find("v.dat\" exists and is not "), std::string::npos) << p.err;
      EXPECT_TRUE(snapshot(dir) == before);
    }
  }
  // A deck laid out as a listing's first page stops at its heading: no deck that runs passes for a listing.
  write_file(dir + "/l.dat", "1\n\n" + std::string(40, ' ') + std::string(40, 'T') +
                                 "\n\n\n\n          **SYSTEM PARAMETERS**\n 0 1\n");
  EXPECT_EQ(run_binary({dir + "/l.dat", "/dev/null"}).status, 64);
}

// ---- Files replaced whole or not at all -----------------------------------

TEST(Replacement, KeepsTheModeAndTheLinkAndLeavesNoTemporary) {
  const std::string dir = temp_dir();
  write_file(dir + "/real.lst", read_file(kExamples + "nitrogen.lst"));
  chmod((dir + "/real.lst").c_str(), 0640);
  std::filesystem::create_symlink("real.lst", dir + "/link.lst");
  std::filesystem::create_symlink("made.lst", dir + "/dangling.lst");
  for (const char* name : {"link.lst", "dangling.lst"}) {
    const ProcessResult p = run_binary({kExamples + "tidal.dat", dir + "/" + name});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/" + name)) << name;
  }
  EXPECT_EQ(read_file(dir + "/real.lst"), read_file(kExamples + "tidal.lst"));
  EXPECT_EQ(read_file(dir + "/made.lst"), read_file(kExamples + "tidal.lst"));
  struct stat st {};
  ASSERT_EQ(stat((dir + "/real.lst").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(temporaries(dir).empty());
  // A refused run creates nothing where a link leads nowhere.
  std::filesystem::create_symlink("nowhere.lst", dir + "/none.lst");
  write_file(dir + "/notes.txt", "notes\n");
  EXPECT_EQ(run_binary({"--csv", dir + "/notes.txt", kExamples + "tidal.dat", dir + "/none.lst"}).status, 2);
  EXPECT_FALSE(std::filesystem::exists(dir + "/nowhere.lst"));
  EXPECT_TRUE(temporaries(dir).empty());
}

// A signal at a random point of a long run leaves the listing, CSV file,
// picture and map of the run before as they were, and no temporary; a run
// the signal comes too late for has replaced all four.
TEST(Replacement, ASignalLeavesThePreviousOutputsAsTheyWere) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  const std::vector<std::string> names = {"out.lst", "out.csv", "out.svg", "out.map"};
  auto args = [&](const std::string& d) {
    return std::vector<std::string>{"--csv", dir + "/out.csv", "--svg", dir + "/out.svg", "--explain",
                                    dir + "/out.map", d, dir + "/out.lst"};
  };
  auto outputs = [&] {
    std::vector<std::string> texts;
    for (const auto& n : names) texts.push_back(read_file(dir + "/" + n));
    return texts;
  };
  ASSERT_EQ(run_binary(args(deck)).status, 0);
  const std::vector<std::string> whole = outputs();
  ASSERT_GT(whole[0].size(), 50u << 20);
  const ProcessResult full_run = run_binary(args(deck));
  std::mt19937 rng(21);
  int interrupted = 0;
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  for (int trial = 0; trial < 6; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    ASSERT_EQ(run_binary(args(kExamples + "tidal.dat")).status, 0);
    const std::vector<std::string> before = outputs();
    const int sig = signals[trial % 3];
    const pid_t pid = start(args(deck), -1, -1, dir + "/err");
    std::optional<int> ended = wait_for_temporary(dir, pid);
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
      kill(pid, sig);
    }
    const int status = ended ? *ended : finish(pid);
    const std::string err = read_file(dir + "/err");
    EXPECT_TRUE(temporaries(dir).empty());
    if (status == 0) {
      EXPECT_TRUE(outputs() == whole);
      continue;
    }
    ++interrupted;
    EXPECT_EQ(status, 128 + sig);
    EXPECT_TRUE(outputs() == before);
    // The warnings given before the signal, then what happened.
    const std::string said = std::string("estmod: interrupted by ") + (sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : "SIGHUP") +
                             "; no output file was replaced: each is left as it was\n";
    ASSERT_GE(err.size(), said.size()) << err;
    EXPECT_EQ(err.substr(err.size() - said.size()), said);
    EXPECT_EQ(full_run.err.substr(0, err.size() - said.size()), err.substr(0, err.size() - said.size()));
  }
  EXPECT_GT(interrupted, 0);
}

// Two runs onto one listing name at once: the file is one of the two listings, whole.
// A listing on a pipe that nobody reads: the run blocks in its write, and a
// signal still ends it at once, with the other outputs left as they were.
TEST(Replacement, ASignalEndsARunBlockedOnAPipe) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  const std::vector<std::string> args = {"--csv", dir + "/out.csv", deck, "/dev/stdout"};
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    ASSERT_EQ(run_binary({"--csv", dir + "/out.csv", kExamples + "tidal.dat", dir + "/tidal.lst"}).status, 0);
    const std::string before = read_file(dir + "/out.csv");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const pid_t pid = start(args, -1, ends[1], dir + "/err");
    close(ends[1]);
    ASSERT_FALSE(wait_for_temporary(dir, pid)) << read_file(dir + "/err");
    // Long enough to fill the pipe and block in the next write.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    kill(pid, sig);
    const int status = wait_at_most(pid, 200, std::chrono::milliseconds(50));
    close(ends[0]);
    EXPECT_EQ(status, 128 + sig) << "still blocked ten seconds after the signal when -1";
    EXPECT_TRUE(read_file(dir + "/out.csv") == before);
    EXPECT_TRUE(temporaries(dir).empty());
    EXPECT_NE(read_file(dir + "/err").find("estmod: interrupted by SIG"), std::string::npos) << read_file(dir + "/err");
  }
}

TEST(Replacement, TwoRunsOnOneListingLeaveOneWholeListing) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  ASSERT_EQ(run_binary({deck, dir + "/long.lst"}).status, 0);
  const std::string long_listing = read_file(dir + "/long.lst");
  for (int trial = 0; trial < 2; ++trial) {
    const pid_t pid = start({deck, dir + "/out.lst"}, -1, -1, dir + "/err");
    const std::optional<int> ended = wait_for_temporary(dir, pid);
    EXPECT_EQ(run_binary({kExamples + "tidal.dat", dir + "/out.lst"}).status, 0);
    EXPECT_EQ(ended ? *ended : finish(pid), 0);
    const std::string out = read_file(dir + "/out.lst");
    EXPECT_TRUE(out == long_listing || out == read_file(kExamples + "tidal.lst")) << out.size() << " bytes";
    EXPECT_TRUE(temporaries(dir).empty());
  }
}

// A long listing's file has its blocks reserved ahead of the writes: what it
// holds is what the same run writes through a pipe, and no reserved block is
// left past its end (the reservation of the 8.5 MB listing reaches 16 MiB).
TEST(Replacement, ALongListingKeepsNoBlocksPastItsEnd) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir, 30, "bench.dat");
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the deck";
  ASSERT_EQ(run_binary({"--quiet", deck, dir + "/bench.lst"}).status, 0);
  ASSERT_EQ(shell(dir, "E --quiet bench.dat /dev/stdout | cat >piped.lst"), 0);
  const std::string listing = read_file(dir + "/bench.lst");
  const std::string piped = read_file(dir + "/piped.lst");
  EXPECT_GT(listing.size(), 8u << 20);
  EXPECT_TRUE(listing == piped) << listing.size() << " bytes in the file, " << piped.size() << " through the pipe";
  struct stat st {};
  ASSERT_EQ(stat((dir + "/bench.lst").c_str(), &st), 0);
  EXPECT_LT(st.st_blocks * 512, st.st_size + (1 << 20)) << st.st_blocks << " blocks for " << st.st_size << " bytes";
  EXPECT_TRUE(temporaries(dir).empty());
}

// ---- Pipes, descriptors and devices written through -----------------------

TEST(WrittenThrough, RunsAppendedThroughStandardOutputFollowEachOther) {
  const std::string dir = temp_dir();
  for (const char* d : {"tidal", "nitrogen", "branched"}) write_file(dir + "/" + d + ".dat", read_file(kExamples + d + ".dat"));
  write_file(dir + "/all.lst", "");
  ASSERT_EQ(shell(dir, "for d in tidal nitrogen branched; do E $d.dat /dev/stdout >> all.lst || exit 9; done"), 0);
  EXPECT_TRUE(read_file(dir + "/all.lst") == read_file(kExamples + "tidal.lst") + read_file(kExamples + "nitrogen.lst") +
                                                 read_file(kExamples + "branched.lst"));
}

// A reader that takes one line and goes: that output fails (status 2, named),
// the listing is written whole.
TEST(WrittenThrough, AReaderThatGoesFailsOnlyItsOutput) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  ASSERT_EQ(run_binary({deck, dir + "/whole.lst"}).status, 0);
  const std::string whole = read_file(dir + "/whole.lst");
  const struct {
    const char* option;
    const char* name;
    const char* first;
    const char* what;
  } cases[] = {
      {"--explain", "-", "ESTMOD deck map of long.dat", "the deck map \"-\""},
      {"--csv", "/dev/stdout", "run,table,section,quantity,unit,value\r", "the CSV file \"/dev/stdout\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    write_file(dir + "/p.lst", read_file(kExamples + "tidal.lst"));
    ASSERT_EQ(shell(dir, std::string("{ E ") + c.option + " " + c.name + " long.dat p.lst 2>err; echo $? >status; } | head -1 >first"), 0);
    EXPECT_EQ(read_file(dir + "/status"), "2\n");
    EXPECT_EQ(read_file(dir + "/first"), std::string(c.first) + "\n");
    EXPECT_NE(read_file(dir + "/err").find(std::string(c.what) + " could not be written: Broken pipe"), std::string::npos)
        << read_file(dir + "/err");
    EXPECT_TRUE(read_file(dir + "/p.lst") == whole);
  }
}

// A deck on a pipe that its writer keeps open after the end card: the run
// ends at once with its listing and map whole, and the warning and the map
// say what was not looked at.
TEST(WrittenThrough, APipeDeckLeftOpenEndsTheRunAtOnce) {
  const std::string dir = temp_dir();
  int in[2];
  ASSERT_EQ(pipe(in), 0);
  const std::string deck = read_file(kExamples + "tidal.dat");
  ASSERT_EQ(write(in[1], deck.data(), deck.size()), static_cast<ssize_t>(deck.size()));
  const pid_t pid = start({"--explain", dir + "/o.map", "/dev/stdin", dir + "/o.lst"}, in[0], -1, dir + "/err");
  close(in[0]);
  // The writer stays until the run has ended (a guard ends the test if it never does).
  const int status = wait_at_most(pid, 30000, std::chrono::milliseconds(1));
  close(in[1]);
  ASSERT_EQ(status, 0) << "the run waited for the end of the pipe";
  EXPECT_TRUE(read_file(dir + "/o.lst") == read_file(kExamples + "tidal.lst"));
  EXPECT_EQ(read_file(dir + "/err"),
            "estmod: warning: the program ended at card 44, a run card with 1 in columns 3-4; the deck, a pipe or "
            "terminal, was still open and held nothing more at that time: what may come after card 44 was not "
            "looked at\n");
  const std::string map = read_file(dir + "/o.map");
  EXPECT_NE(map.find("\nthe rest of the deck\n  not looked at: the deck, a pipe or terminal, held nothing more at "
                     "that time\n\n44 cards read, 0 never read in the part looked at\n"),
            std::string::npos)
      << map;
}

// A standard output left non-blocking by the shell: writes that would block are waited out.
TEST(WrittenThrough, ANonBlockingStandardOutputTakesTheWholeMap) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK);
  const pid_t pid = start({"--explain", "-", deck, dir + "/o.lst"}, -1, out[1], dir + "/err");
  close(out[1]);
  std::string map;
  char buf[1 << 16];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) map.append(buf, static_cast<size_t>(n));
  close(out[0]);
  EXPECT_EQ(finish(pid), 0) << read_file(dir + "/err");
  EXPECT_TRUE(map.starts_with("ESTMOD deck map of long.dat\n"));
  EXPECT_NE(map.find("\n6041 cards read, 0 never read\n"), std::string::npos) << map.substr(map.size() - 200);
}

// Outputs refused before anything is written: each case its diagnostic.
TEST(WrittenThrough, OnePipeOneOutputNoBlockDeviceNoFifoWithoutReader) {
  const std::string dir = temp_dir();
  const std::string tidal = kExamples + "tidal.dat";
  ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
  std::string block;
  for (const char* b : {"/dev/loop7", "/dev/loop0", "/dev/sda", "/dev/vda"})
    if (struct stat st {}; stat(b, &st) == 0 && S_ISBLK(st.st_mode)) block = b;
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--csv", "/dev/stdout", tidal, "/dev/stdout"},
       "estmod: the CSV file \"/dev/stdout\" is the listing (unit 6) \"/dev/stdout\" itself; nothing was written\n"},
      {{"--explain", "-", tidal, "/dev/fd/1"},
       "estmod: the deck map \"-\" is the listing (unit 6) \"/dev/fd/1\" itself; nothing was written\n"},
      {{"--svg", dir + "/fifo", tidal, dir + "/o.lst"},
       "estmod: cannot write the SVG file \"" + dir + "/fifo\": it is a FIFO that no program is reading\n"},
      {{"--csv", dir + "/x\x1b]0;t\x07\t/r.csv", tidal, dir + "/o.lst"},
       "estmod: cannot open or create the CSV file \"" + dir + "/x\\x1B]0;t\\x07\\t/r.csv\": No such file or directory\n"},
      {{tidal, dir + "/new/"}, "estmod: cannot open or create the listing (unit 6) \"" + dir + "/new/\": Is a directory\n"},
      {{tidal, dir + "/none\n\x1b[2J/o.lst"},
       "estmod: cannot open or create the listing (unit 6) \"" + dir +
           "/none\\x0A\\x1B[2J/o.lst\": No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    const ProcessResult p = run_binary(c.args);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, c.err);
    EXPECT_EQ(p.out, "");
  }
  if (!block.empty()) {
    const ProcessResult p = run_binary({tidal, block});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, "estmod: the listing (unit 6) \"" + block +
                         "\" is a block device; the program writes no device but a character device\n");
  }
  EXPECT_TRUE(temporaries(dir).empty());
}

TEST(WrittenThrough, ClosedStandardOutputIsNamedAsSuch) {
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", read_file(kExamples + "tidal.dat"));
  // Standard output closed in the child, the deck map asked for there.
  ASSERT_EQ(shell(dir, "E --explain - deck.dat o.lst >&- 2>err; echo $? >status"), 0);
  EXPECT_EQ(read_file(dir + "/status"), "2\n");
  EXPECT_EQ(read_file(dir + "/err"), "estmod: cannot write the deck map to standard output: it is closed\n");
  EXPECT_EQ(read_file(dir + "/deck.dat"), read_file(kExamples + "tidal.dat"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/o.lst"));
  // Standard input closed, and given as the deck.
  ASSERT_EQ(shell(dir, "E /dev/stdin o.lst <&- 2>err; echo $? >status"), 0);
  EXPECT_EQ(read_file(dir + "/status"), "2\n");
  EXPECT_EQ(read_file(dir + "/err"), "estmod: cannot open the deck (unit 5) \"/dev/stdin\": Bad file descriptor\n");
}

TEST(WrittenThrough, OptionValuesAreTrimmedLikeFileNames) {
  const std::string dir = temp_dir();
  const ProcessResult p = run_binary({"--csv", " " + dir + "/r.csv\t", "--svg= " + dir + "/r.svg ", kExamples + "tidal.dat", dir + "/o.lst"});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_TRUE(read_file(dir + "/r.csv").starts_with("run,table,section,quantity,unit,value\r\n1,results,1,"));
  EXPECT_TRUE(read_file(dir + "/r.svg") == read_file(kExamples + "tidal.svg"));
}

// The summary at the terminal names only what was written.
TEST(WrittenThrough, TheSummaryNamesTheOutputThatFailed) {
  const std::string dir = temp_dir();
  Console console({"--svg", "/dev/full", kExamples + "tidal.dat", dir + "/out.lst"}, true);
  const ProcessResult p = console.finish();
  EXPECT_EQ(p.status, 2);
  const std::string screen = console.screen();
  EXPECT_EQ(p.err, "estmod: the SVG file \"/dev/full\" could not be written: No space left on device\n");
  EXPECT_EQ(screen.find("estmod: wrote the listing " + dir + "/out.lst\r\n"
                        "estmod: could not write the SVG file /dev/full\r\n"
                        "estmod: 3 runs ended\r\n"),
            0u)
      << screen;
  EXPECT_TRUE(read_file(dir + "/out.lst") == read_file(kExamples + "tidal.lst"));
}

}  // namespace
}  // namespace estmod::testing
