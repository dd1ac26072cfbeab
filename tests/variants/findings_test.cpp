// Every deck in tests/data/findings/ (decks that once broke the program, found
// by the deck fuzzer or by hand, and the numerical-fault decks) must end in one
// of the program's ways, give the same outcome when run twice in one process,
// and give the same listing and status through the real binary. Each deck has
// a NAME.txt beside it that says what it shows.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "estmod/cards/files.h"
#include "estmod/driver/run.h"
#include "tests/support/deck_fixture.h"
#include "tests/variants/outcome.h"
#include "tests/variants/stretched.h"

namespace estmod {
namespace {

using testing::read_file;
using testing::run_binary;
using testing::temp_dir;
using testing::write_file;

const std::string kDir = std::string(ESTMOD_TESTDATA) + "/findings/";

std::vector<std::string> regress_decks() {
  std::vector<std::string> names;
  if (DIR* d = opendir(kDir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string f = e->d_name;
      if (f.size() > 4 && f.substr(f.size() - 4) == ".dat") names.push_back(f.substr(0, f.size() - 4));
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class RegressionDeck : public ::testing::TestWithParam<std::string> {};

TEST_P(RegressionDeck, EndsInOneOfTheProgramsWaysInProcessAndThroughTheBinary) {
  const std::string name = GetParam();
  const std::string path = kDir + name + ".dat";
  const std::string text = read_file(path);
  const std::string why = read_file(kDir + name + ".txt");
  EXPECT_FALSE(why.empty()) << name << ".txt should say what the deck shows";

  struct Run {
    int status;
    std::string listing, err;
  } first{}, again{};
  for (Run* r : {&first, &again}) {
    Deck deck(text, path);
    Listing listing;
    r->status = execute(deck, listing, r->err);
    r->listing = listing.memory();
  }
  EXPECT_EQ(robust::check_outcome(text, path, first.status, first.listing, first.err), "")
      << why << "exit status " << first.status << "\n"
      << first.err;
  EXPECT_EQ(again.status, first.status) << "a second execution in the same process differs";
  EXPECT_TRUE(again.listing == first.listing) << "a second execution in the same process lists otherwise";
  EXPECT_EQ(again.err, first.err);

  // The same deck with its lines made long past the columns a card keeps reads
  // as it does with its cards filled to column 80.
  Run filled{}, long_lines{};
  for (auto [r, long_tail] : {std::pair{&filled, false}, std::pair{&long_lines, true}}) {
    Deck deck(robust::stretched(text, long_tail), path);
    Listing listing;
    r->status = execute(deck, listing, r->err);
    r->listing = listing.memory();
  }
  EXPECT_EQ(long_lines.status, filled.status) << "lines made long change the exit status";
  EXPECT_TRUE(long_lines.listing == filled.listing) << "lines made long change the listing";
  EXPECT_EQ(robust::without_unread_count(long_lines.err), robust::without_unread_count(filled.err));

  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", text);
  const auto bin = run_binary({dir + "/deck.dat", dir + "/deck.lst"});
  EXPECT_EQ(bin.status, first.status & 0xff) << bin.err;
  EXPECT_TRUE(read_file(dir + "/deck.lst") == first.listing) << "the listing file differs from the run in process";
}

INSTANTIATE_TEST_SUITE_P(Decks, RegressionDeck, ::testing::ValuesIn(regress_decks()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           std::replace_if(
                               n.begin(), n.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return n;
                         });

}  // namespace
}  // namespace estmod
