// The results file through the binary: read back by Python's csv module, every
// value formatted with the listing's own field gives the listing's text on
// its line, the listing is the same with the option or without, and a deck
// that stops keeps the complete rows of the runs that ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <span>
#include <sstream>

#include "estmod/cards/fieldlist.h"
#include "estmod/cards/files.h"
#include "tests/support/csv_rows.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kAcceptance = ESTMOD_TESTDATA "/acceptance/";
// One line as the program's field-list writer lays it out.
template <typename... Values>
std::string field_line(const FieldList& f, const Values&... values) {
  Listing memory;
  write(memory, f, values...);
  std::vector<std::string> lines = lines_of(std::string(memory.memory()));
  return lines.empty() ? "" : lines.back();
}

bool starts(const std::string& line, std::string_view head) { return line.compare(0, head.size(), head) == 0; }

constexpr const FieldList& kResult = field_list<"(3X,I4,3X,F14.3)">;
constexpr const FieldList& kOxygenLine = field_list<"(10X,I3,5(4X,F9.2))">;
constexpr std::string_view kResultHeads[] = {"1 SECTION     CHLORIDES(MG/L)", "1 SECTION        BOD(MG/L)",
                                             "1 SECTION      DEFICIT(MG/L)"};
// The line before a table's first row, and how far after it the rows start.
constexpr std::string_view kOxygenHead = "1       SECTION   CHLORIDES    TEMPERATURE";
constexpr std::string_view kCombinedHead = "        SECTION   CHLORIDES    TEMPERATURE";

bool is_result_head(const std::string& line) {
  for (std::string_view h : kResultHeads)
    if (line == h) return true;
  return false;
}

// Checks every row against the listing: the run's results block, and the
// table STORE printed after it, and as many runs and tables as the listing has.
void expect_rows_match_listing(const std::vector<Row>& rows, const std::string& listing) {
  const std::vector<std::string> lines = lines_of(listing);
  std::vector<size_t> blocks;  // the head line of each run's results block
  size_t tables = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (is_result_head(lines[i])) blocks.push_back(i);
    if (starts(lines[i], kOxygenHead) || starts(lines[i], kCombinedHead)) ++tables;
  }
  std::map<std::pair<int, std::string>, std::vector<const Row*>> by_table;
  int runs = 0;
  for (const Row& r : rows) {
    // The shortest text that reads back as the same float, or inf, -inf, nan.
    char shortest[32];
    std::string want = r.text == "nan" || r.text == "inf" || r.text == "-inf"
                           ? r.text
                           : std::string(shortest, std::to_chars(shortest, shortest + 32, r.value).ptr);
    EXPECT_EQ(r.text, want);
    runs = std::max(runs, r.run);
    by_table[{r.run, r.table}].push_back(&r);
  }
  // A network of no sections has runs but no value to write.
  if (!rows.empty()) {
    ASSERT_EQ(blocks.size(), static_cast<size_t>(runs)) << "one results block per run in the CSV";
  }
  size_t csv_tables = 0;
  for (const auto& [key, group] : by_table) {
    const auto& [run, table] = key;
    SCOPED_TRACE("run " + std::to_string(run) + ", " + table);
    const size_t head = blocks[static_cast<size_t>(run) - 1];
    if (table == "results") {
      for (const Row* r : group) {
        ASSERT_LT(head + static_cast<size_t>(r->section), lines.size());
        EXPECT_EQ(lines[head + static_cast<size_t>(r->section)], field_line(kResult, r->section, r->value));
      }
      continue;
    }
    ++csv_tables;
    const std::string_view table_head = table == "combined" ? kCombinedHead : kOxygenHead;
    const size_t skip = table == "combined" ? 2 : 3;
    size_t at = head + 1;
    while (at < lines.size() && !starts(lines[at], table_head)) ++at;
    ASSERT_LT(at, lines.size()) << "no table after the results block";
    ASSERT_EQ(group.size() % 5, 0u);
    for (size_t k = 0; k < group.size(); k += 5) {
      const int section = group[k]->section;
      for (size_t q = 0; q < 5; ++q) EXPECT_EQ(group[k + q]->section, section);
      EXPECT_EQ(group[k]->quantity, "chlorides");
      EXPECT_EQ(group[k + 4]->quantity, "dissolved oxygen");
      ASSERT_LT(at + skip + k / 5, lines.size());
      EXPECT_EQ(lines[at + skip + k / 5], field_line(kOxygenLine, section, group[k]->value, group[k + 1]->value,
                                                     group[k + 2]->value, group[k + 3]->value, group[k + 4]->value));
    }
  }
  EXPECT_EQ(csv_tables, tables) << "one table in the CSV per table in the listing";
}

std::vector<std::string> decks_with_results() {
  std::vector<std::string> decks;
  for (const std::string& dir : {kAcceptance, std::string(ESTMOD_SOURCE_DIR "/examples/")})
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".dat") decks.push_back(e.path().string());
  std::sort(decks.begin(), decks.end());
  return decks;
}

class EveryDeck : public ::testing::TestWithParam<std::string> {};

TEST_P(EveryDeck, CsvValuesGiveTheListingsTextAndLeaveTheListingAsItIs) {
  const std::string dir = temp_dir();
  const ProcessResult plain = run_binary({GetParam(), dir + "/plain.lst"});
  const ProcessResult with = run_binary({"--csv", dir + "/r.csv", GetParam(), dir + "/with.lst"});
  EXPECT_EQ(with.status, plain.status);
  EXPECT_EQ(with.err, plain.err);
  EXPECT_EQ(with.out, "");
  const std::string listing = read_file(dir + "/with.lst");
  ASSERT_TRUE(read_file(dir + "/plain.lst") == listing) << "the listing changed with --csv";
  expect_rows_match_listing(read_back(dir + "/r.csv"), listing);
}

INSTANTIATE_TEST_SUITE_P(Decks, EveryDeck, ::testing::ValuesIn(decks_with_results()), [](const auto& info) {
  std::string name = std::filesystem::path(info.param).stem().string();
  if (info.param.find("/examples/") != std::string::npos) name = "example_" + name;
  return name;
});

std::vector<std::string> cards_of(const std::string& deck) {
  std::vector<std::string> cards;
  std::istringstream in(deck);
  for (std::string c; std::getline(in, c);) cards.push_back(c);
  return cards;
}

TEST(CsvFile, ADeckThatStopsInItsThirdRunLeavesExactlyTheRowsOfTheFirstTwo) {
  // est3: cards 14, 19 and 26 are its three run cards; card 29 is read by RATE in run 3.
  const std::vector<std::string> est3 = cards_of(read_file(kAcceptance + "est3.dat"));
  ASSERT_GT(est3.size(), 31u);
  ASSERT_EQ(est3[25], " 1 0");
  std::vector<std::string> mistyped = est3;
  mistyped[28][0] = 'X';
  const struct {
    const char* name;
    std::string deck;
    int status;
  } cases[] = {{"the deck ends", cards(std::span(est3).first(31)), 24},
               {"a field is not a number", cards(mistyped), 64}};

  const std::string dir = temp_dir();
  write_file(dir + "/full.dat", cards(est3));
  ASSERT_EQ(run_binary({"--csv", dir + "/full.csv", dir + "/full.dat", dir + "/full.lst"}).status, 0);
  const std::string full = read_file(dir + "/full.csv");
  // The full file up to the first row of run 3.
  const std::string two_runs = full.substr(0, full.find("\r\n3,") + 2);
  ASSERT_LT(two_runs.size(), full.size());
  ASSERT_NE(two_runs.find("\r\n2,results,3,BOD,"), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_file(dir + "/deck.dat", c.deck);
    const ProcessResult p = run_binary({"--csv=" + dir + "/r.csv", dir + "/deck.dat", dir + "/out.lst"});
    EXPECT_EQ(p.status, c.status) << p.err;
    EXPECT_EQ(read_file(dir + "/r.csv"), two_runs);
    expect_rows_match_listing(read_back(dir + "/r.csv"), read_file(dir + "/out.lst"));
  }
}

TEST(CsvFile, InfinitiesAndNotANumberAreWrittenSoThatReadersTakeThemAsFloats) {
  // est3 with a volume of 1E-30 and a huge load: a regular matrix whose
  // solution overflows to infinities and not-a-numbers.
  std::string deck = read_file(kAcceptance + "singular.dat");
  deck.replace(deck.find("       20.        0."), 20, "       20.    1.E-30");
  deck.replace(deck.find("  8340000.  1"), 13, "   8.34E10  2");
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", deck);
  const ProcessResult p = run_binary({"--csv", dir + "/r.csv", dir + "/deck.dat", dir + "/out.lst"});
  EXPECT_EQ(p.status, 0) << p.err;
  const std::vector<Row> rows = read_back(dir + "/r.csv");
  int not_finite = 0;
  for (const Row& r : rows) not_finite += r.text == "inf" || r.text == "-inf" || r.text == "nan";
  EXPECT_GT(not_finite, 0) << read_file(dir + "/r.csv");
  expect_rows_match_listing(rows, read_file(dir + "/out.lst"));
}

TEST(CsvFile, AFileThatCannotBeWrittenStopsTheRunBeforeTheListingIsTouched) {
  const std::string dir = temp_dir();
  const std::string old = read_file(kAcceptance + "flow.lst");
  write_file(dir + "/old.lst", old);
  const ProcessResult p = run_binary({"--csv", "/dev/full", kAcceptance + "est3.dat", dir + "/old.lst"});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, "estmod: cannot write the CSV file \"/dev/full\": No space left on device\n");
  EXPECT_EQ(read_file(dir + "/old.lst"), old);
}

TEST(CsvFile, AFileThatFillsUpDuringTheRunEndsWithItsDiagnostic) {
  // Files of at most 100 bytes for the child, which ignores the signal and
  // sees its write fail; the listing goes to a device, which has no size.
  const std::string dir = temp_dir();
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  struct rlimit small = before;
  small.rlim_cur = 100;
  auto* old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const ProcessResult p = run_binary({"--csv", dir + "/r.csv", kAcceptance + "est3.dat", "/dev/null"});
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, old_handler);
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, "estmod: the CSV file \"" + dir + "/r.csv\" could not be written: File too large\n");
}

}  // namespace
}  // namespace estmod::testing
