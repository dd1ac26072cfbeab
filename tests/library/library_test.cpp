// The library entry against the program: every deck of the corpus run through
// estmod::run in eight threads at once, each deck several times over, gives
// the listing, exit status and diagnostics the binary gives it; a run without
// a listing or without warnings differs in nothing else.
#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "estmod/estmod.h"
#include "estmod/version.h"
#include "tests/support/corpus.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

struct Expected {
  std::string path;  // as the binary names it in its diagnostics
  std::string text;
  ProcessResult binary;
  std::string listing;
};

// Every deck of the corpus as the binary runs it.
std::vector<Expected> corpus_through_the_binary() {
  std::vector<Expected> all;
  const std::string dir = temp_dir();
  for (const std::string& deck : corpus_decks()) {
    Expected e;
    e.path = std::filesystem::canonical(deck).string();
    e.text = read_file(deck);
    e.binary = run_binary({deck, dir + "/deck.lst"});
    e.listing = read_file(dir + "/deck.lst");
    all.push_back(std::move(e));
  }
  return all;
}

bool same_values(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::bit_cast<uint32_t>(a[i]) != std::bit_cast<uint32_t>(b[i])) return false;
  return true;
}

// What differs between two results of one deck, "" for nothing; the listings
// are compared only when both were kept.
std::string difference(const Result& a, const Result& b) {
  if (a.status != b.status) return "status";
  if (a.diagnostics != b.diagnostics) return "diagnostics";
  if (a.network.title != b.network.title || a.network.sections != b.network.sections) return "network";
  if (a.stop.has_value() != b.stop.has_value() ||
      (a.stop && (a.stop->where != b.stop->where || a.stop->cards_read != b.stop->cards_read)))
    return "stop";
  if (a.runs.size() != b.runs.size()) return "number of runs";
  for (size_t r = 0; r < a.runs.size(); ++r) {
    const RunRecord &x = a.runs[r], &y = b.runs[r];
    if (x.results.run != y.results.run || x.results.constituent != y.results.constituent ||
        !same_values(x.results.values, y.results.values) || x.table.has_value() != y.table.has_value())
      return "run " + std::to_string(r + 1);
    if (x.table)
      for (size_t i = 0; i < x.table->rows.size(); ++i)
        if (std::bit_cast<uint32_t>(x.table->rows[i].oxygen) != std::bit_cast<uint32_t>(y.table->rows[i].oxygen))
          return "table of run " + std::to_string(r + 1);
  }
  return "";
}

int repeats() {
  const char* r = std::getenv("ESTMOD_LIBRARY_REPEATS");
  return r != nullptr && std::atoi(r) > 0 ? std::atoi(r) : 3;
}

TEST(Library, EveryDeckInEightThreadsGivesWhatTheBinaryGives) {
  const std::vector<Expected> decks = corpus_through_the_binary();
  ASSERT_GT(decks.size(), 200u);
  constexpr int kThreads = 8;
  const int times = repeats();
  std::vector<std::vector<std::string>> faults(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread starts at another deck, so that different decks run side by side.
      for (size_t k = 0; k < decks.size() * static_cast<size_t>(times); ++k) {
        const Expected& e = decks[(k + static_cast<size_t>(t) * 29) % decks.size()];
        const Result r = run(e.text, e.path);
        if (r.listing != e.listing) faults[t].push_back(e.path + ": listing");
        if ((exit_status(r.status) & 0xff) != e.binary.status)
          faults[t].push_back(e.path + ": status " + std::to_string(exit_status(r.status)));
        if (r.diagnostics != e.binary.err) faults[t].push_back(e.path + ": diagnostics\n" + r.diagnostics);
        if (faults[t].size() > 10) return;
      }
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t)
    for (const std::string& f : faults[t]) ADD_FAILURE() << "thread " << t << ": " << f;
}

TEST(Library, WithoutAListingOrWarningsNothingElseChanges) {
  int warned = 0, stopped = 0, tables = 0;
  for (const std::string& deck : corpus_decks()) {
    SCOPED_TRACE(deck);
    const std::string text = read_file(deck);
    const Result full = run(text, deck);
    ASSERT_FALSE(full.listing.empty());
    RunOptions no_listing;
    no_listing.listing = false;
    const Result bare = run(text, deck, no_listing);
    EXPECT_EQ(bare.listing, "");
    EXPECT_EQ(difference(full, bare), "");

    RunOptions quiet;
    quiet.quiet = true;
    const Result q = run(text, deck, quiet);
    EXPECT_EQ(q.listing, full.listing);
    EXPECT_EQ(q.status, full.status);
    // The same diagnostics without their warning lines.
    std::string unwarned;
    std::istringstream lines(full.diagnostics);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("estmod: warning: ", 0) != 0) unwarned += line + "\n";
    EXPECT_EQ(q.diagnostics, unwarned);
    warned += full.diagnostics.find("warning") != std::string::npos;
    stopped += full.stop.has_value();
    for (const auto& r : full.runs) tables += r.table.has_value();
  }
  // The corpus holds decks of every kind these checks need.
  EXPECT_GT(warned, 5);
  EXPECT_GT(stopped, 5);
  EXPECT_GT(tables, 50);
}

// The results are those the listing prints: each run's values as its results
// block shows them, and the runs numbered from 1.
TEST(Library, RunsAreTheResultsBlocksOfTheListing) {
  const Result r = run(read_file(ESTMOD_SOURCE_DIR "/examples/tidal.dat"), "tidal.dat");
  ASSERT_EQ(r.status, Status::Normal);
  ASSERT_GE(r.runs.size(), 3u);
  EXPECT_EQ(r.network.sections, static_cast<int>(r.runs[0].results.values.size()));
  for (size_t i = 0; i < r.runs.size(); ++i) EXPECT_EQ(r.runs[i].results.run, static_cast<int>(i + 1));
  EXPECT_EQ(r.runs[0].results.constituent, Constituent::Chlorides);
  char line[32];
  std::snprintf(line, sizeof line, "      1   %14.3f", r.runs[0].results.values[0]);
  EXPECT_NE(r.listing.find(std::string(line) + "\r\n"), std::string::npos) << line;
  EXPECT_FALSE(r.stop.has_value());
}

// Each way a deck ends has its named status, and its number is the status the
// program exits with (the manifest's; 152 is 408 as the shell keeps it).
TEST(Library, StatusNamesHowTheDeckEnded) {
  const struct {
    const char* deck;
    Status status;
    int exits;
  } cases[] = {
      {"est3", Status::Normal, 0},      {"misslen", Status::Network, 3},     {"eofnet", Status::EndOfFile, 24},
      {"conv", Status::Conversion, 64}, {"load101", Status::Subscript, 152},
  };
  for (const auto& c : cases) {
    const std::string path = std::string(ESTMOD_TESTDATA) + "/acceptance/" + c.deck + ".dat";
    const Result r = run(read_file(path), path);
    EXPECT_EQ(r.status, c.status) << c.deck;
    EXPECT_EQ(exit_status(r.status) & 0xff, c.exits) << c.deck;
    EXPECT_EQ(r.stop.has_value(), c.status != Status::Normal) << c.deck;
    if (r.stop) {
      EXPECT_EQ(r.stop->status, exit_status(r.status)) << c.deck;
    }
  }
}

// The version linked is the project's, and the headers' macros say the same.
TEST(Library, VersionIsTheProjects) {
  EXPECT_EQ(version(), ESTMOD_PROJECT_VERSION);
  EXPECT_EQ(version(), ESTMOD_VERSION_STRING);
  EXPECT_EQ(std::to_string(ESTMOD_VERSION_MAJOR) + "." + std::to_string(ESTMOD_VERSION_MINOR) + "." +
                std::to_string(ESTMOD_VERSION_PATCH),
            ESTMOD_PROJECT_VERSION);
}

}  // namespace
}  // namespace estmod::testing
