// The outputs in ordinary shell use, through the binary: files replaced
// whole or not at all (interrupted, concurrent and refused runs), pipes and
// descriptors written through (appends, a reader that goes away, a deck that
// stays open), and no deck ever taken for an output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <thread>

#include "tests/support/console.h"
#include "tests/support/deck_fixture.h"
#include "tests/support/processes.h"

namespace estmod::testing {
namespace {

const std::string kExamples = ESTMOD_SOURCE_DIR "/examples/";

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
  write_file(dir + "/l.dat",
             "1\n\n" + std::string(40, ' ') + std::string(40, 'T') + "\n\n\n\n          **SYSTEM PARAMETERS**\n 0 1\n");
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

// A replaced file keeps its owner and group where the process may give them
// (as root: a listing of another user's stays that user's, readable to them),
// and never takes a setuid or setgid bit onto the replacement: as root, a
// setuid file of nobody's would otherwise become a setuid file of root's.
TEST(Replacement, KeepsTheOwnerAndGroupButNeverASetuidOrSetgidBit) {
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNogroup = 65534;
  const bool root = geteuid() == 0;
  struct Case {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    mode_t after;
    bool needs_root;
  };
  const Case cases[] = {
      {kNobody, kNogroup, 04751, 0751, true},
      {kNobody, kNogroup, 0600, 0600, true},
      {geteuid(), kNogroup, 02640, 0640, true},
      {geteuid(), getegid(), 06755, 0755, false},
  };
  const std::string dir = temp_dir();
  for (const Case& c : cases) {
    if (c.needs_root && !root) continue;
    SCOPED_TRACE("owner " + std::to_string(c.uid) + ":" + std::to_string(c.gid) + " mode " + std::to_string(c.mode));
    const std::string listing = dir + "/out.lst";
    write_file(listing, read_file(kExamples + "nitrogen.lst"));
    ASSERT_EQ(chown(listing.c_str(), c.uid, c.gid), 0);
    ASSERT_EQ(chmod(listing.c_str(), c.mode), 0);
    const ProcessResult p = run_binary({kExamples + "tidal.dat", listing});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(read_file(listing), read_file(kExamples + "tidal.lst"));
    struct stat st {};
    ASSERT_EQ(stat(listing.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, c.uid);
    EXPECT_EQ(st.st_gid, c.gid);
    EXPECT_EQ(st.st_mode & 07777, c.after);
    EXPECT_TRUE(temporaries(dir).empty());
  }
}

// Two runs onto one listing name at once: the file is one of the two listings, whole.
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

// Runs at once onto the same listing and CSV file, each a new file renamed
// over the name while the others check what the name holds: a file replaced
// under a run is an ordinary event. Every run ends normally with nothing on
// its error stream (no read of a file gone stale, no two outputs taken for
// one file through an inode freed and made again), and after each round both
// files are whole, each the output of one of the two decks run.
TEST(Replacement, ConcurrentRunsOntoTheSameOutputsAllSucceed) {
  const std::string dir = temp_dir();
  const std::string decks[] = {kExamples + "tidal.dat", kExamples + "nitrogen.dat"};
  std::vector<std::string> listings, csvs;
  for (const std::string& deck : decks) {
    ASSERT_EQ(run_binary({"--csv", dir + "/o.csv", deck, dir + "/o.lst"}).status, 0);
    listings.push_back(read_file(dir + "/o.lst"));
    csvs.push_back(read_file(dir + "/o.csv"));
  }
  constexpr int kAtOnce = 20;
  constexpr int kRounds = 40;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<pid_t> runs;
    for (int i = 0; i < kAtOnce; ++i)
      runs.push_back(start({"--quiet", "--csv", dir + "/o.csv", decks[i % 2], dir + "/o.lst"}, -1, -1,
                           dir + "/err" + std::to_string(i)));
    for (int i = 0; i < kAtOnce; ++i) {
      const int status = finish(runs[static_cast<size_t>(i)]);
      const std::string err = read_file(dir + "/err" + std::to_string(i));
      if (status == 0 && err.empty()) continue;
      ++failed;
      ADD_FAILURE() << "round " << round << ", run " << i << ": status " << status << "\n" << err;
    }
    const std::string listing = read_file(dir + "/o.lst");
    const std::string csv = read_file(dir + "/o.csv");
    EXPECT_TRUE(listing == listings[0] || listing == listings[1]) << "round " << round << ": " << listing.size();
    EXPECT_TRUE(csv == csvs[0] || csv == csvs[1]) << "round " << round << ": " << csv.size();
    EXPECT_TRUE(temporaries(dir).empty());
    if (failed > 5) break;  // the cause is plain by then
  }
  EXPECT_EQ(failed, 0);
}

// The binary run in dir under strace, which records its syncs and renames
// and may make one of its syncs fail (inject: strace's "when" of the fsync to
// fail with EIO, 0 for none), its standard output into a pipe to `to` (a
// shell command): its exit status, its error stream, and the calls in order as
// "fsync .o.lst" (a new file, named without its suffix), "fsync ." (the
// directory) and "rename o.lst". Nothing when strace cannot run.
struct Traced {
  int status = -1;
  std::string err;
  std::vector<std::string> calls;
};
std::optional<Traced> traced(const std::string& dir, const std::string& args, int inject = 0,
                             const std::string& to = "cat >/dev/null") {
  if (*ESTMOD_RUNNER != '\0' || std::system("strace -qq -o /dev/null true 2>/dev/null") != 0) return std::nullopt;
  const std::string fail = inject > 0 ? " -e inject=fsync:error=EIO:when=" + std::to_string(inject) : "";
  // LeakSanitizer cannot stop a traced process to look for leaks.
  Traced t;
  shell(dir, "{ ASAN_OPTIONS=detect_leaks=0 strace -f -y -qq -o trace -e trace=fsync,rename" + fail + " '" +
                 ESTMOD_BINARY + "' " + args + " 2>err; echo $? >status; } | " + to);
  t.status = std::atoi(read_file(dir + "/status").c_str());
  t.err = read_file(dir + "/err");
  const std::string trace = read_file(dir + "/trace");
  for (size_t p = 0; p < trace.size();) {
    const size_t e = trace.find('\n', p);
    const std::string line = trace.substr(p, e - p);
    p = e == std::string::npos ? trace.size() : e + 1;
    const size_t call = line.find_first_not_of("0123456789 ");
    if (call == std::string::npos) continue;
    const std::string name = line.substr(call, line.find('(', call) - call);
    // The path of the descriptor synced, or the name a new file is renamed to.
    const size_t from = name == "fsync" ? line.find('<') + 1 : line.find(", \"") + 3;
    std::string path = line.substr(from, line.find_first_of(">\"", from) - from);
    if (path == dir) path = "/.";
    path = path.substr(path.rfind('/') + 1);
    if (name == "fsync" && path.starts_with(".") && path.size() > 1) path = path.substr(0, path.rfind('.'));
    t.calls.push_back(name + " " + path);
  }
  return t;
}

// Each new file is synced before it is renamed over the file it replaces,
// every one before the first rename, and the directory once after the
// renames, so that after a power cut each name holds the old file or the
// whole new one. What is written through (a pipe, the null device) is never
// synced.
TEST(Replacement, EachNewFileIsSyncedBeforeItsRenameAndTheDirectoryAfter) {
  const std::string dir = temp_dir();
  write_file(dir + "/tidal.dat", read_file(kExamples + "tidal.dat"));
  write_file(dir + "/o.lst", read_file(kExamples + "nitrogen.lst"));
  const std::optional<Traced> files = traced(dir, "--csv o.csv tidal.dat o.lst");
  if (!files) GTEST_SKIP() << "strace cannot run here";
  EXPECT_EQ(files->status, 0) << files->err;
  const std::vector<std::string> in_order = {"fsync .o.lst", "fsync .o.csv", "rename o.lst", "rename o.csv", "fsync ."};
  EXPECT_EQ(files->calls, in_order);
  EXPECT_EQ(read_file(dir + "/o.lst"), read_file(kExamples + "tidal.lst"));
  const std::optional<Traced> through = traced(dir, "--csv /dev/null tidal.dat /dev/stdout", 0, "cat >piped.lst");
  ASSERT_TRUE(through);
  EXPECT_EQ(through->status, 0) << through->err;
  EXPECT_TRUE(through->calls.empty()) << through->calls.front();
  EXPECT_EQ(read_file(dir + "/piped.lst"), read_file(kExamples + "tidal.lst"));
}

// A sync that fails: of the new file's data, a failure to write that output
// (status 2, its file left as it was, no temporary left); of the directory
// after the rename, the output is in place and the diagnostic says that it
// may not survive a power cut.
TEST(Replacement, ASyncThatFailsIsTheFailureOfItsOutput) {
  const std::string dir = temp_dir();
  write_file(dir + "/tidal.dat", read_file(kExamples + "tidal.dat"));
  struct Case {
    int fsync;  // which fsync fails: 1 the new listing's, 2 the directory's
    std::string err;
    std::string listing;  // what o.lst holds after the run
  };
  const Case cases[] = {
      {1, "estmod: the listing (unit 6) \"o.lst\" could not be written: Input/output error\n", "nitrogen.lst"},
      {2,
       "estmod: the listing (unit 6) \"o.lst\" was put in place, but its directory could not be synced: "
       "Input/output error\n",
       "tidal.lst"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fsync);
    write_file(dir + "/o.lst", read_file(kExamples + "nitrogen.lst"));
    const std::optional<Traced> t = traced(dir, "tidal.dat o.lst", c.fsync);
    if (!t) GTEST_SKIP() << "strace cannot run here";
    EXPECT_EQ(t->status, 2);
    EXPECT_EQ(t->err, c.err);
    EXPECT_EQ(read_file(dir + "/o.lst"), read_file(kExamples + c.listing));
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
  for (const char* d : {"tidal", "nitrogen", "branched"})
    write_file(dir + "/" + d + ".dat", read_file(kExamples + d + ".dat"));
  write_file(dir + "/all.lst", "");
  ASSERT_EQ(shell(dir, "for d in tidal nitrogen branched; do E $d.dat /dev/stdout >> all.lst || exit 9; done"), 0);
  EXPECT_TRUE(read_file(dir + "/all.lst") == read_file(kExamples + "tidal.lst") +
                                                 read_file(kExamples + "nitrogen.lst") +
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
    ASSERT_EQ(shell(dir, std::string("{ E ") + c.option + " " + c.name +
                             " long.dat p.lst 2>err; echo $? >status; } | head -1 >first"),
              0);
    EXPECT_EQ(read_file(dir + "/status"), "2\n");
    EXPECT_EQ(read_file(dir + "/first"), std::string(c.first) + "\n");
    EXPECT_NE(read_file(dir + "/err").find(std::string(c.what) + " could not be written: Broken pipe"),
              std::string::npos)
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
    if (struct stat st{}; stat(b, &st) == 0 && S_ISBLK(st.st_mode)) block = b;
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
       "estmod: cannot open or create the CSV file \"" + dir +
           "/x\\x1B]0;t\\x07\\t/r.csv\": No such file or directory\n"},
      {{tidal, dir + "/new/"},
       "estmod: cannot open or create the listing (unit 6) \"" + dir + "/new/\": Is a directory\n"},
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

// The deck's own FIFO, or its own pipe, given as an output: the run would
// read back what it writes (or wait on itself), so it is refused before
// anything is written.
TEST(WrittenThrough, TheDecksOwnPipeIsNoOutput) {
  const std::string dir = temp_dir();
  const std::string fifo = dir + "/d.fifo";
  const std::string deck = read_file(kExamples + "tidal.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  signal(SIGPIPE, SIG_IGN);
  const std::string refused = "; the run would read what it writes; nothing was written\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{fifo, fifo}, "estmod: the listing (unit 6) \"" + fifo + "\" is the pipe of the deck (unit 5) \"" + fifo + "\""},
      {{"--csv", fifo, fifo, dir + "/out.lst"},
       "estmod: the CSV file \"" + fifo + "\" is the pipe of the deck (unit 5) \"" + fifo + "\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    // The deck's writer, once the run has opened the FIFO to read it.
    std::thread writer([&] {
      int fd = -1;
      for (int tries = 0; tries < 20000 && fd < 0; ++tries) {
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
      if (fd < 0) return;
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      (void)!write(fd, deck.data(), deck.size());
      close(fd);
    });
    const ProcessResult p = run_binary(c.args);
    writer.join();
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, c.err + refused);
    EXPECT_FALSE(std::filesystem::exists(dir + "/out.lst"));
    EXPECT_TRUE(temporaries(dir).empty());
  }
  // Standard input and output the two ends of one pipe, the deck in it.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], deck.data(), deck.size()), static_cast<ssize_t>(deck.size()));
  const pid_t pid = start({"/dev/stdin", "/dev/stdout"}, ends[0], ends[1], dir + "/err");
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(wait_at_most(pid, 600, std::chrono::milliseconds(50)), 2);
  EXPECT_EQ(read_file(dir + "/err"),
            "estmod: the listing (unit 6) \"/dev/stdout\" is the pipe of the deck (unit 5) \"/dev/stdin\"" + refused);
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
  const ProcessResult p = run_binary(
      {"--csv", " " + dir + "/r.csv\t", "--svg= " + dir + "/r.svg ", kExamples + "tidal.dat", dir + "/o.lst"});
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
  EXPECT_EQ(screen.find("estmod: wrote the listing " + dir +
                        "/out.lst\r\n"
                        "estmod: could not write the SVG file /dev/full\r\n"
                        "estmod: 3 runs ended\r\n"),
            0u)
      << screen;
  EXPECT_TRUE(read_file(dir + "/out.lst") == read_file(kExamples + "tidal.lst"));
}

}  // namespace
}  // namespace estmod::testing
