// Signals in the middle of a run, through the binary: a signal ends it with
// no temporary left and every earlier output as it was, even when its
// outputs' reader has stopped reading.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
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
        EXPECT_NE(read_file(dir + "/err").find("estmod: interrupted by SIG"), std::string::npos) << read_file(dir + "/err");
      }
    }
  }
}

}  // namespace
}  // namespace estmod::testing
