// Signals and limits in the middle of a run, through the binary: every
// signal sent to end a process ends it as that signal with no temporary left
// and every earlier output as it was, even when its outputs' reader has
// stopped reading; a signal ignored from the start stays ignored; a
// file-size limit fails the output that passes it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/deck_fixture.h"
#include "tests/support/processes.h"

namespace estmod::testing {
namespace {

const std::string kExamples = ESTMOD_SOURCE_DIR "/examples/";

// The error stream of a run, written into a file of the test's.
int error_file(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644); }

// A signal at a random point of a long run leaves the listing, CSV file,
// picture and map of the run before as they were, and no temporary; a run
// the signal comes too late for has replaced all four.
TEST(Signal, ASignalLeavesThePreviousOutputsAsTheyWere) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  const std::vector<std::string> names = {"out.lst", "out.csv", "out.svg", "out.map"};
  auto args = [&](const std::string& d) {
    return std::vector<std::string>{"--csv",     dir + "/out.csv", "--svg", dir + "/out.svg",
                                    "--explain", dir + "/out.map", d,       dir + "/out.lst"};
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
    const std::string said = std::string("estmod: interrupted by ") +
                             (sig == SIGTERM  ? "SIGTERM"
                              : sig == SIGINT ? "SIGINT"
                                              : "SIGHUP") +
                             "; no output file was replaced: each is left as it was\n";
    ASSERT_GE(err.size(), said.size()) << err;
    EXPECT_EQ(err.substr(err.size() - said.size()), said);
    EXPECT_EQ(full_run.err.substr(0, err.size() - said.size()), err.substr(0, err.size() - said.size()));
  }
  EXPECT_GT(interrupted, 0);
}

// A listing on a pipe that nobody reads: the run blocks in its write, and a
// signal still ends it at once, with the other outputs left as they were;
// also when the error stream is that same full pipe (its line is then dropped).
TEST(Signal, ASignalEndsARunBlockedOnAFullPipe) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  const std::vector<std::string> args = {"--quiet", "--csv", dir + "/out.csv", deck, "/dev/stdout"};
  for (const bool err_on_the_pipe : {false, true}) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::to_string(sig) + (err_on_the_pipe ? ", error stream on the pipe" : ", error stream in a file"));
      ASSERT_EQ(run_binary({"--csv", dir + "/out.csv", kExamples + "tidal.dat", dir + "/tidal.lst"}).status, 0);
      const std::string before = read_file(dir + "/out.csv");
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      const int err = error_file(dir + "/err");
      const pid_t pid = start_on(args, -1, ends[1], err_on_the_pipe ? ends[1] : err);
      close(err);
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
      if (!err_on_the_pipe) {
        EXPECT_NE(read_file(dir + "/err").find("estmod: interrupted by SIG"), std::string::npos)
            << read_file(dir + "/err");
      }
    }
  }
}

// Each signal whose default action ends a process, sent once the run has
// made its temporaries: the run ends by that very signal (a waiting program
// sees the signal, not an exit status), removes its temporaries, leaves the
// outputs before as they were and says so last on its error stream.
TEST(Signal, EverySignalThatEndsAProcessEndsTheRunAsItself) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  const std::vector<std::string> args = {"--csv", dir + "/out.csv", deck, dir + "/out.lst"};
  ASSERT_EQ(run_binary({"--csv", dir + "/out.csv", kExamples + "tidal.dat", dir + "/out.lst"}).status, 0);
  const std::string listing = read_file(dir + "/out.lst");
  const std::string csv = read_file(dir + "/out.csv");
  const struct {
    int sig;
    std::string name;
  } cases[] = {
      {SIGQUIT, "SIGQUIT"},     {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},         {SIGALRM, "SIGALRM"},
      {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"}, {SIGXCPU, "SIGXCPU"},         {SIGIO, "SIGIO"},
      {SIGPWR, "SIGPWR"},       {SIGTERM, "SIGTERM"}, {SIGRTMIN + 3, "SIGRTMIN+3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = start(args, -1, -1, dir + "/err");
    ASSERT_FALSE(wait_for_temporary(dir, pid)) << "the run ended before the signal";
    kill(pid, c.sig);
    const std::optional<int> status = wait_status(pid, 200, std::chrono::milliseconds(50));
    ASSERT_TRUE(status) << "still running ten seconds after the signal";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig) << "wait status " << *status;
    EXPECT_FALSE(WCOREDUMP(*status));
    // Under an emulator the emulator's own report of the signal follows the program's.
    std::string err = read_file(dir + "/err");
    if (const size_t own = err.find("\nqemu: "); *ESTMOD_RUNNER != '\0' && own != std::string::npos)
      err.resize(own + 1);
    EXPECT_TRUE(
        err.ends_with("estmod: interrupted by " + c.name + "; no output file was replaced: each is left as it was\n"))
        << err.substr(err.size() > 300 ? err.size() - 300 : 0);
    EXPECT_TRUE(read_file(dir + "/out.lst") == listing);
    EXPECT_TRUE(read_file(dir + "/out.csv") == csv);
    EXPECT_TRUE(temporaries(dir).empty());
  }
}

// Started with SIGHUP and SIGINT ignored (nohup, a background job of a
// script): the signals are left ignored and the run ends by itself, its
// listing a file, or a pipe (the run then has a thread that waits for signals).
TEST(Signal, ASignalIgnoredFromTheStartStaysIgnored) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  ASSERT_EQ(run_binary({deck, dir + "/whole.lst"}).status, 0);
  const std::string whole = read_file(dir + "/whole.lst");
  for (const bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "the listing on a pipe" : "the listing a file");
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    const std::vector<std::string> args = {"--csv", dir + "/out.csv", deck, piped ? "/dev/stdout" : dir + "/out.lst"};
    const pid_t pid = start_on(args, -1, ends[1], -1, [] {
      signal(SIGHUP, SIG_IGN);
      signal(SIGINT, SIG_IGN);
    });
    close(ends[1]);
    std::string through;
    std::thread reader([&] {
      char buf[1 << 16];
      for (ssize_t n; (n = read(ends[0], buf, sizeof buf)) > 0;) through.append(buf, static_cast<size_t>(n));
    });
    const std::optional<int> early = wait_for_temporary(dir, pid);
    kill(pid, SIGHUP);
    kill(pid, SIGINT);
    EXPECT_EQ(early ? *early : wait_at_most(pid, 600, std::chrono::milliseconds(50)), 0);
    reader.join();
    close(ends[0]);
    EXPECT_FALSE(early) << "the run ended before the signals";
    EXPECT_TRUE((piped ? through : read_file(dir + "/out.lst")) == whole);
    EXPECT_TRUE(temporaries(dir).empty());
  }
}

// The bytes the process has read so far, from /proc; -1 once it has gone.
long long bytes_read(pid_t pid) {
  const std::string io = read_file("/proc/" + std::to_string(pid) + "/io");
  const size_t at = io.find("rchar: ");
  return at == std::string::npos ? -1 : std::stoll(io.substr(at + 7));
}

// A signal while an existing listing of 1 GiB is read whole to see what it
// holds (a file that turns out not to be a listing at its last line): the
// run ends at once, by the signal, instead of finishing the read and ending
// as refused. The file is sparse: a page of it in every 64 KiB is written.
TEST(Signal, ASignalDuringTheKindTestOfALongFileEndsTheRun) {
  const std::string dir = temp_dir();
  const std::string old = dir + "/old.lst";
  {
    const std::string listing = read_file(kExamples + "tidal.lst");
    size_t first_page = 0;
    for (int line = 0; line < 7; ++line) first_page = listing.find("\r\n", first_page) + 2;
    const int fd = open(old.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, listing.data(), first_page), static_cast<ssize_t>(first_page));
    constexpr off_t kSize = off_t{1} << 30, kLine = off_t{1} << 16;
    for (off_t end = kLine; end < kSize; end += kLine) ASSERT_EQ(pwrite(fd, "\r\n", 2, end - 2), 2);
    ASSERT_EQ(pwrite(fd, "\n", 1, kSize - 1), 1);
    close(fd);
  }
  const ProcessResult refused = run_binary({kExamples + "tidal.dat", old});
  ASSERT_EQ(refused.status, 2) << refused.err;
  ASSERT_EQ(refused.err, "estmod: \"" + old + "\" exists and is not a listing; nothing was written\n");
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    const pid_t pid = start({kExamples + "tidal.dat", old}, -1, -1, dir + "/err");
    // Once the kind test has read a MiB of the file.
    long long read = 0;
    for (int i = 0; i < 50000 && (read = bytes_read(pid)) >= 0 && read < (1 << 20); ++i)
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_GE(read, 1 << 20) << "the run ended before the signal";
    kill(pid, sig);
    EXPECT_EQ(wait_at_most(pid, 200, std::chrono::milliseconds(50)), 128 + sig);
    EXPECT_TRUE(read_file(dir + "/err").ends_with("; no output file was replaced: each is left as it was\n"))
        << read_file(dir + "/err");
    EXPECT_TRUE(temporaries(dir).empty());
  }
  std::filesystem::remove(old);
}

// Real limits set as `ulimit` sets them. Past the file-size limit the write
// fails (EFBIG) instead of ending the process: the listing is named as not
// written, status 2, the file before it kept. Past the processor-time limit
// the run ends as SIGXCPU, told from status 152 of an index beyond a table
// by the wait status and by the last line of the error stream.
TEST(Signal, LimitsOfFileSizeAndProcessorTime) {
  const std::string dir = temp_dir();
  const std::string deck = long_deck(dir);
  if (deck.empty()) GTEST_SKIP() << "python3 cannot make the long deck";
  write_file(dir + "/out.lst", read_file(kExamples + "tidal.lst"));
  int err = error_file(dir + "/err");
  const pid_t pid = start_on({"--quiet", deck, dir + "/out.lst"}, -1, -1, err, [] {
    const struct rlimit two_mb = {2 << 20, 2 << 20};
    setrlimit(RLIMIT_FSIZE, &two_mb);
  });
  close(err);
  EXPECT_EQ(wait_at_most(pid, 600, std::chrono::milliseconds(50)), 2);
  EXPECT_EQ(read_file(dir + "/err"),
            "estmod: the listing (unit 6) \"" + dir + "/out.lst\" could not be written: File too large\n");
  EXPECT_TRUE(read_file(dir + "/out.lst") == read_file(kExamples + "tidal.lst"));
  EXPECT_TRUE(temporaries(dir).empty());

  // A run of well over a second of processor time, with a soft limit of one second.
  const std::string busy_deck = long_deck(dir, 9000, "busy.dat");
  ASSERT_FALSE(busy_deck.empty());
  err = error_file(dir + "/err");
  const pid_t busy = start_on({"--quiet", "--csv", dir + "/out.csv", busy_deck, "/dev/null"}, -1, -1, err, [] {
    const struct rlimit one_second = {1, 60};
    setrlimit(RLIMIT_CPU, &one_second);
  });
  close(err);
  const std::optional<int> status = wait_status(busy, 1200, std::chrono::milliseconds(50));
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGXCPU) << "wait status " << *status;
  EXPECT_EQ(read_file(dir + "/err"),
            "estmod: interrupted by SIGXCPU; no output file was replaced: each is left as it was\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/out.csv"));
  EXPECT_TRUE(temporaries(dir).empty());
}

}  // namespace
}  // namespace estmod::testing
