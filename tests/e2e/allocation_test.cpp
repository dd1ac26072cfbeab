// The allocation options through the binary: the two-section deck whose
// deficit is linear in its loads worked by hand, values refused before any
// file is opened, decks that allow no allocation, the listing untouched, the
// standard on the terminal and the bundled example report kept current.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <sstream>

#include "tests/support/console.h"
#include "tests/support/csv_rows.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kTwo = ESTMOD_TESTDATA "/allocation/two.dat";
const std::string kNitrogen = ESTMOD_SOURCE_DIR "/examples/nitrogen.dat";

// The allocation rows of a results file: "quantity/run/section" -> value.
std::map<std::string, double> allocation_rows(const std::string& csv) {
  std::map<std::string, double> rows;
  std::istringstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream cells(line.substr(0, line.find('\r')));
    for (std::string cell; std::getline(cells, cell, ',');) f.push_back(cell);
    if (f.size() == 6 && f[1] == "allocation") rows[f[3] + "/" + f[0] + "/" + f[2]] = std::stod(f[5]);
  }
  return rows;
}

// The two sections share no water: section I's BOD is its load over
// 8.34 KA VOL (VOL in million gallons, 7.48 per million cubic feet), its
// deficit that BOD times KD FL over the reaeration rate, at 20 C where no
// rate is corrected; the saturation with no chlorides is 9.021808 mg/L.
struct TwoSections {
  const double saturation = 14.652 - 0.41022 * 20 + 0.007991 * 400 - 7.7774e-5 * 8000;
  const double per_pound[2] = {0.3 * 1.0 / (8.34 * 0.2 * 7.48 * 1.0 * 0.4),
                               0.25 * 1.0 / (8.34 * 0.3 * 7.48 * 2.0 * 0.5)};  // mg/L of deficit per lb/day
  const double load[2] = {50.0, 200.0};
  double oxygen(int s, double l) const { return saturation - per_pound[s] * l; }
  double capacity(int s, double target) const { return (saturation - target) / per_pound[s]; }
};

void expect_close(double got, double want, const std::string& what) {
  EXPECT_NEAR(got, want, 2e-5 * std::fabs(want) + 1e-6) << what;
}

TEST(Allocation, TheTwoSectionDeckWorkedByHand) {
  const TwoSections hand;
  const std::string dir = temp_dir();
  struct Case {
    const char* standard;
    const char* margin;
    double target;
  } cases[] = {{"6.0", "0.2", 6.2}, {"6.2", "0", 6.2}, {"5.9", "0", 5.9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.standard + std::string(" + ") + c.margin);
    ProcessResult p = run_binary({"--standard", c.standard, "--margin", c.margin, "--allocate", dir + "/r.alloc",
                                  "--csv", dir + "/r.csv", kTwo, dir + "/r.lst"});
    ASSERT_EQ(p.status, 0) << p.err;
    const auto rows = allocation_rows(read_file(dir + "/r.csv"));
    // Equal percent: the factor that brings the worse section to the target.
    const double factor =
        std::min(hand.capacity(0, c.target) / hand.load[0], hand.capacity(1, c.target) / hand.load[1]);
    expect_close(rows.at("removal/0/0"), factor < 1 ? (1 - factor) * 100 : 0.0, "removal");
    expect_close(rows.at("allowed load/1/1"), hand.load[0] * factor, "allowed load, section 1");
    expect_close(rows.at("allowed load/1/2"), hand.load[1] * factor, "allowed load, section 2");
    expect_close(rows.at("loading capacity/0/0"), (hand.load[0] + hand.load[1]) * factor, "loading capacity");
    EXPECT_EQ(rows.at("current load/1/1"), 50.0);
    // Alone: each section answers only to its own card, so a card has a
    // capacity only where the other section meets the target as punched.
    for (int s = 0; s < 2; ++s) {
      const std::string key = "capacity alone/1/" + std::to_string(s + 1);
      if (hand.oxygen(1 - s, hand.load[1 - s]) >= c.target)
        expect_close(rows.at(key), hand.capacity(s, c.target), key);
      else
        EXPECT_TRUE(std::isnan(rows.at(key))) << key;
    }
    // The binding section is the one with the lesser factor, at the target.
    const int binding = hand.capacity(0, c.target) / hand.load[0] < hand.capacity(1, c.target) / hand.load[1] ? 1 : 2;
    EXPECT_EQ(rows.count("lowest dissolved oxygen after allocation/2/" + std::to_string(binding)), 1u);
    const std::string report = read_file(dir + "/r.alloc");
    EXPECT_NE(
        report.find("binding: section " + std::to_string(binding) + " of the dissolved-oxygen table after run 2\n"),
        std::string::npos)
        << report;
  }
}

// The total maximum daily load of the same deck by hand: the equal-percent
// capacity, 250 lb/day times the factor, at the standard and at the target,
// and the reserve taken off the target's before the loads are shared out.
TEST(Allocation, TheTwoSectionTmdlWorkedByHand) {
  const TwoSections hand;
  const std::string dir = temp_dir();
  const auto capacity = [&hand](double target) {
    return (hand.load[0] + hand.load[1]) *
           std::min(hand.capacity(0, target) / hand.load[0], hand.capacity(1, target) / hand.load[1]);
  };
  const struct {
    const char* standard;
    const char* margin;
    const char* reserve;
    double share;  // of the capacity at the target shared out
  } cases[] = {{"6.0", "0.2", "10", 0.9}, {"5.9", "0.5", "0", 1.0}, {"6.2", "0", "37.5", 0.625}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.standard + std::string(" + ") + c.margin + ", reserve " + c.reserve);
    const ProcessResult p = run_binary({"--standard", c.standard, "--margin", c.margin, "--reserve", c.reserve,
                                        "--allocate", dir + "/r.alloc", "--csv", dir + "/r.csv", kTwo, dir + "/r.lst"});
    ASSERT_EQ(p.status, 0) << p.err;
    const auto rows = allocation_rows(read_file(dir + "/r.csv"));
    const double standard = std::stod(c.standard), at_target = capacity(standard + std::stod(c.margin)),
                 at_standard = capacity(standard);
    expect_close(rows.at("loading capacity at the standard/0/0"), at_standard, "capacity at the standard");
    EXPECT_NEAR(rows.at("margin of safety/0/0"), at_standard - at_target, 2e-5 * at_standard) << "margin";
    EXPECT_NEAR(rows.at("reserve for growth/0/0"), (1.0 - c.share) * at_target, 2e-5 * at_target) << "reserve";
    expect_close(rows.at("wasteload allocation/0/0"), c.share * at_target, "wasteload allocation");
    expect_close(rows.at("allowed load/1/2"), c.share * at_target * hand.load[1] / 250.0, "allowed load, section 2");
  }
}

TEST(Allocation, BadValuesAreRefusedBeforeAnyFileIsOpened) {
  const std::string dir = temp_dir();
  const std::string report = dir + "/r.alloc", listing = dir + "/r.lst";
  const struct {
    std::vector<std::string> args;
    const char* says;
    bool last = false;  // the option ends the command line
  } cases[] = {
      {{"--allocate", report}, "option '--allocate' needs '--standard'"},
      {{"--margin", "1", "--allocate", report}, "option '--allocate' needs '--standard'"},
      {{"--standard", "-1"}, "not '-1'"},
      {{"--standard", "nan", "--allocate", report}, "not 'nan'"},
      {{"--standard", "inf"}, "not 'inf'"},
      {{"--standard", "1e39"}, "not '1e39'"},
      {{"--standard", "five"}, "not 'five'"},
      {{"--standard", ""}, "not ''"},
      {{"--standard=5x"}, "not '5x'"},
      {{"--standard", "5", "--margin", "-0.5", "--allocate", report}, "not '-0.5'"},
      {{"--standard", "5", "--margin", "1\n"}, "not '1\\x0A'"},
      {{"--standard", "5 0"}, "not '5 0'"},
      {{"--standard", "5", "--allocate="}, "option '--allocate' needs a file name"},
      {{"--standard", "5", "--allocate"}, "option '--allocate' needs a file name", true},
      {{"--standard"}, "option '--standard' needs a value in mg/L", true},
      {{"--standard", "5", "--reserve", "10"}, "option '--reserve' needs '--allocate'"},
      {{"--standard", "5", "--allocate", report, "--reserve", "-1"}, "not '-1'"},
      {{"--standard", "5", "--allocate", report, "--reserve", "100"}, "not '100'"},
      {{"--standard", "5", "--allocate", report, "--reserve=ten"}, "not 'ten'"},
      {{"--standard", "5", "--allocate", report, "--reserve", "nan"}, "not 'nan'"},
      {{"--standard", "5", "--allocate", report, "--reserve", "1e400"}, "not '1e400'"},
      {{"--standard", "5", "--allocate", report, "--reserve", ""}, "not ''"},
      {{"--standard", "5", "--allocate", report, "--reserve"}, "option '--reserve' needs a percentage", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = c.args;
    if (!c.last) args.insert(args.end(), {kNitrogen, listing});
    const ProcessResult p = run_binary(args);
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    EXPECT_FALSE(std::filesystem::exists(listing));
    EXPECT_FALSE(std::filesystem::exists(report));
  }
  // 0 is a standard, and the margin may be given without an allocation.
  EXPECT_EQ(run_binary({"--standard", "0", "--margin", "0", kNitrogen, listing}).status, 0);
  // Blanks around a value are removed, as around a file name: the same allocation.
  ASSERT_EQ(run_binary({"--standard", "5", "--margin", "0.5", "--allocate", report, kNitrogen, listing}).status, 0);
  const std::string plain = read_file(report);
  for (const auto& [standard, margin] : {std::pair{"5 ", " 0.5"}, std::pair{"\t5\t", "0.5\r"}}) {
    SCOPED_TRACE(standard);
    std::filesystem::remove(report);
    const ProcessResult p = run_binary(
        {"--standard", standard, std::string("--margin=") + margin, "--allocate", report, kNitrogen, listing});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(read_file(report) == plain);
  }
}

// The two-section deck with its deficit run made `deficit_runs` times (each
// prints a table), or its BOD run given `load_cards` cards of 0.1 lb/day.
std::string two_sections(const std::string& dir, int deficit_runs, int load_cards) {
  std::vector<std::string> cards;
  std::istringstream in(read_file(kTwo));
  for (std::string card; std::getline(in, card);) cards.push_back(card);
  const auto deficit_run = std::find(cards.begin(), cards.end(), " 1 0");
  const std::vector<std::string> run(deficit_run, cards.end() - 1);
  cards.erase(deficit_run, cards.end());
  for (int k = 0; k < deficit_runs; ++k) cards.insert(cards.end(), run.begin(), run.end());
  cards.push_back(" 0 1");
  const auto loads = std::find(cards.begin(), cards.end(), "       50.  1");
  cards.insert(loads, static_cast<size_t>(load_cards), "       0.1  1");
  const std::string text = testing::cards(cards);
  const std::string path = dir + "/two-" + std::to_string(deficit_runs) + "-" + std::to_string(load_cards) + ".dat";
  write_file(path, text);
  return path;
}

TEST(Allocation, DecksThatAllowNoAllocationSayWhyWithTheRunsStatus) {
  const std::string dir = temp_dir();
  const std::string decks = ESTMOD_TESTDATA "/acceptance/";
  const struct {
    std::string deck;
    int status;
    const char* why;
  } cases[] = {
      {decks + "bcc5.dat", 0, "the deck prints no dissolved-oxygen or combined table"},
      {decks + "conv.dat", 64, "the deck stopped: "},
      {decks + "singular.dat", 0, "has a singular run matrix or a solution that is not finite"},
      {decks + "misslen.dat", 3, "the deck describes a network that cannot be computed (status 3)"},
      {decks + "load101.dat", 152, "(status 152)"},
      // Bounded: 1 + 1000 runs; 502 load cards.
      {two_sections(dir, 1000, 0), 0, "the deck makes 1001 runs, more than the 1000 an allocation runs again"},
      {two_sections(dir, 1, 500), 0, "the deck's BOD runs have 502 load cards, more than the 500 an allocation takes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    const ProcessResult plain = run_binary({c.deck, dir + "/plain.lst"});
    const ProcessResult p = run_binary(
        {"--standard", "5", "--allocate", dir + "/r.alloc", "--csv", dir + "/r.csv", c.deck, dir + "/r.lst"});
    EXPECT_EQ(plain.status, c.status);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.err, plain.err);
    const std::string report = read_file(dir + "/r.alloc");
    EXPECT_NE(report.find("\nNo allocation is possible: "), std::string::npos) << report;
    EXPECT_NE(report.find(c.why), std::string::npos) << report;
    EXPECT_TRUE(allocation_rows(read_file(dir + "/r.csv")).empty());
  }
}

// The allocation runs again the cards the deck's own run read: the deck
// through a pipe (read once, as /dev/stdin), from a FIFO or in a file named
// "-" is allocated as the same deck in a file, row for row.
TEST(Allocation, ADeckOnAPipeIsAllocatedAsTheFileIs) {
  const std::string dir = temp_dir();
  write_file(dir + "/nitrogen.dat", read_file(kNitrogen));
  write_file(dir + "/-", read_file(kNitrogen));
  std::filesystem::create_directory(dir + "/fifo");
  ASSERT_EQ(mkfifo((dir + "/fifo/nitrogen.dat").c_str(), 0600), 0);
  // Quiet: a pipe may still be open when the end card is read, which a warning says.
  const std::string options = "--quiet --standard 5 --margin 0.2 --allocate ";
  auto command = [&](const std::string& way, const std::string& deck) {
    return "E " + options + way + ".alloc --csv " + way + ".csv " + deck + " " + way + ".lst 2>" + way + ".err";
  };
  const struct {
    std::string way, command, deck_line;
  } ways[] = {
      {"pipe", "cat nitrogen.dat | " + command("pipe", "/dev/stdin"), "deck: stdin"},
      {"fifo",
       "cat nitrogen.dat >fifo/nitrogen.dat & " + command("fifo", "fifo/nitrogen.dat") + "; s=$?; wait; exit $s",
       "deck: nitrogen.dat"},
      {"dash", command("dash", "-"), "deck: -"},
  };
  ASSERT_EQ(shell(dir, command("file", "nitrogen.dat")), 0) << read_file(dir + "/file.err");
  const std::string file_report = read_file(dir + "/file.alloc");
  ASSERT_NE(file_report.find("\nEqual-percent removal\n"), std::string::npos) << file_report;
  const std::vector<Row> file_rows = read_back(dir + "/file.csv");
  ASSERT_GT(std::count_if(file_rows.begin(), file_rows.end(), [](const Row& r) { return r.table == "allocation"; }),
            10);
  const std::string deck_line = "deck: nitrogen.dat\n";
  const size_t after = file_report.find(deck_line);
  ASSERT_NE(after, std::string::npos);
  for (const auto& w : ways) {
    SCOPED_TRACE(w.command);
    EXPECT_EQ(shell(dir, w.command), 0) << read_file(dir + "/" + w.way + ".err");
    EXPECT_EQ(read_file(dir + "/" + w.way + ".err"), read_file(dir + "/file.err"));
    const std::string report = read_file(dir + "/" + w.way + ".alloc");
    std::string want = file_report;
    want.replace(after, deck_line.size(), w.deck_line + "\n");
    EXPECT_EQ(report, want);
    const std::vector<Row> rows = read_back(dir + "/" + w.way + ".csv");
    ASSERT_EQ(rows.size(), file_rows.size());
    for (size_t k = 0; k < rows.size(); ++k)
      EXPECT_EQ(std::tie(rows[k].run, rows[k].table, rows[k].section, rows[k].quantity, rows[k].text),
                std::tie(file_rows[k].run, file_rows[k].table, file_rows[k].section, file_rows[k].quantity,
                         file_rows[k].text))
          << "row " << k;
    EXPECT_TRUE(read_file(dir + "/" + w.way + ".lst") == read_file(dir + "/file.lst"));
  }
}

TEST(Allocation, TheListingAndTheResultsAreTheDecksOwn) {
  const std::string dir = temp_dir();
  const ProcessResult plain = run_binary({"--csv", dir + "/plain.csv", kNitrogen, dir + "/plain.lst"});
  const ProcessResult p = run_binary({"--standard", "5.2", "--allocate", dir + "/r.alloc", "--csv", dir + "/r.csv",
                                      "--svg", dir + "/r.svg", kNitrogen, dir + "/r.lst"});
  ASSERT_EQ(p.status, 0);
  EXPECT_EQ(p.err, plain.err);
  EXPECT_TRUE(read_file(dir + "/r.lst") == read_file(dir + "/plain.lst"));
  // The results file is the plain one with the allocation's rows after it.
  const std::string csv = read_file(dir + "/r.csv"), plain_csv = read_file(dir + "/plain.csv");
  ASSERT_GT(csv.size(), plain_csv.size());
  EXPECT_TRUE(csv.compare(0, plain_csv.size(), plain_csv) == 0);
  EXPECT_EQ(csv.substr(plain_csv.size(), 26), "2,allocation,3,current loa");
  // The deck map read beside the allocation's own reading of the load cards is the plain one.
  ASSERT_EQ(run_binary({"--explain", dir + "/plain.map", kNitrogen, dir + "/m.lst"}).status, 0);
  ASSERT_EQ(run_binary({"--standard", "5", "--allocate", dir + "/m.alloc", "--explain", dir + "/m.map", kNitrogen,
                        dir + "/m.lst"})
                .status,
            0);
  EXPECT_TRUE(read_file(dir + "/m.map") == read_file(dir + "/plain.map"));
  // A report that cannot be written: status 2, and the diagnostic names it.
  if (std::filesystem::exists("/dev/full")) {
    const ProcessResult full = run_binary({"--standard", "5", "--allocate", "/dev/full", kNitrogen, dir + "/f.lst"});
    EXPECT_EQ(full.status, 2);
    EXPECT_NE(full.err.find("the allocation report \"/dev/full\""), std::string::npos) << full.err;
  }
  // An allocation report is replaced by the next one; a listing is not overwritten by one.
  EXPECT_EQ(run_binary({"--standard", "5", "--allocate", dir + "/r.alloc", kNitrogen, dir + "/r.lst"}).status, 0);
  const ProcessResult refused =
      run_binary({"--standard", "5", "--allocate", dir + "/plain.lst", kNitrogen, dir + "/r2.lst"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(read_file(dir + "/plain.lst") == read_file(dir + "/r.lst"));
}

TEST(Allocation, TheTerminalSummaryCountsTheSectionsBelowTheStandard) {
  const std::string dir = temp_dir();
  ProcessResult with_csv = run_binary(
      {"--standard", "5.5", "--allocate", dir + "/c.alloc", "--csv", dir + "/c.csv", kNitrogen, dir + "/c.lst"});
  ASSERT_EQ(with_csv.status, 0);
  const auto rows = allocation_rows(read_file(dir + "/c.csv"));
  char found[128];
  std::snprintf(found, sizeof found, "every load cut by %.2f %%, loading capacity %.1f lb/day", rows.at("removal/0/0"),
                rows.at("loading capacity/0/0"));
  Console console({"--standard", "5.5", "--allocate", dir + "/r.alloc", kNitrogen, dir + "/out.lst"}, true);
  const ProcessResult p = console.finish();
  EXPECT_EQ(p.status, 0);
  // No section of the DO table is below 5.5 (its lowest is 5.5218); the
  // combined table has 5.44, 5.08 and 5.21 in sections 3 to 5.
  EXPECT_EQ(console.screen(),
            "estmod: wrote the listing " + dir + "/out.lst and the allocation report " + dir +
                "/r.alloc\r\n"
                "estmod: 5 runs ended\r\n"
                "estmod: lowest dissolved oxygen of the dissolved-oxygen table after run 3: 5.52 mg/L in section 4; "
                "no section below the standard of 5.50 mg/L\r\n"
                "estmod: lowest dissolved oxygen of the combined table after run 5: 5.08 mg/L in section 4; "
                "3 sections below the standard of 5.50 mg/L\r\n"
                "estmod: allocation: " +
                std::string(found) + "\r\n");
}

// A margin without an allocation reaches the summary: each table's line counts
// the sections below the target as well as those below the standard.
TEST(Allocation, AMarginWithoutAnAllocationCountsTheSectionsBelowTheTarget) {
  const std::string dir = temp_dir();
  // The combined table's 5.44, 5.08 and 5.21 in sections 3 to 5 are below 5.5 and above 5, its
  // 5.52 in section 6 below 5.7; the dissolved-oxygen table's 5.52 and 5.63 in sections 4 and 5
  // are below 5.7 only.
  const std::string combined =
      "estmod: lowest dissolved oxygen of the combined table after run 5: 5.08 mg/L in section 4; ";
  const std::string table =
      "estmod: lowest dissolved oxygen of the dissolved-oxygen table after run 3: 5.52 mg/L in "
      "section 4; ";
  const struct {
    std::vector<std::string> options;
    std::string table, combined;
  } cases[] = {
      {{"--standard", "5", "--margin", "0.5"},
       "no section below the standard of 5.00 mg/L, no section below the target of 5.50 mg/L (standard + margin "
       "0.50 mg/L)",
       "no section below the standard of 5.00 mg/L, 3 sections below the target of 5.50 mg/L (standard + margin "
       "0.50 mg/L)"},
      {{"--margin=0.5", "--standard=5.2"},
       "no section below the standard of 5.20 mg/L, 2 sections below the target of 5.70 mg/L (standard + margin "
       "0.50 mg/L)",
       "1 section below the standard of 5.20 mg/L, 4 sections below the target of 5.70 mg/L (standard + margin "
       "0.50 mg/L)"},
      // A margin of 0 is the standard alone.
      {{"--standard", "5.5", "--margin", "0"},
       "no section below the standard of 5.50 mg/L",
       "3 sections below the standard of 5.50 mg/L"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.combined);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {kNitrogen, dir + "/out.lst"});
    Console console(args, true);
    const ProcessResult p = console.finish();
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(console.screen(), "estmod: wrote the listing " + dir + "/out.lst\r\nestmod: 5 runs ended\r\n" + table +
                                    c.table + "\r\n" + combined + c.combined + "\r\n");
  }
  // Without a standard there is nothing to add a margin to.
  const ProcessResult alone = run_binary({"--margin", "0.5", kNitrogen, dir + "/alone.lst"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_EQ(alone.err, "estmod: option '--margin' needs '--standard'; try 'estmod --help'\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/alone.lst"));
}

// A target above the saturation of sections cannot be met there with any
// load: the report lists those sections with their saturation, the very
// figures of the results file, and the terminal summary says so. A target out
// of reach below every saturation says nothing of it.
TEST(Allocation, ATargetAboveTheSaturationNamesTheSectionsAndTheirSaturation) {
  const std::string dir = temp_dir();
  const struct {
    std::string deck;
    const char* standard;
    size_t sections;
    const char* summary;
  } cases[] = {
      {kNitrogen, "8", 16,
       "the target is not reachable: it is above the dissolved-oxygen saturation of 16 sections of 2 tables "
       "(6.9201 to 7.8682 mg/L)"},
      {ESTMOD_SOURCE_DIR "/examples/tidal.dat", "7.5", 1,
       "the target is not reachable: it is above the dissolved-oxygen saturation of 1 section of the "
       "dissolved-oxygen table after run 3 (7.2895 mg/L)"},
      {kNitrogen, "6.5", 0, "the target is not reachable even with no discharger load"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck + " at " + c.standard);
    const ProcessResult p = run_binary(
        {"--standard", c.standard, "--allocate", dir + "/s.alloc", "--csv", dir + "/s.csv", c.deck, dir + "/s.lst"});
    ASSERT_EQ(p.status, 0) << p.err;
    const std::string report = read_file(dir + "/s.alloc");
    const float target = std::stof(c.standard);
    // The report's rows "run table section saturation" against the results file's saturation below the target.
    std::vector<std::string> want;
    for (const Row& r : read_back(dir + "/s.csv"))
      if (r.quantity == "saturation" && r.value < target) {
        char line[96];
        std::snprintf(line, sizeof line, "  %6d  %-16s%9d%12.4f\n", r.run, r.table.c_str(), r.section, r.value);
        want.push_back(line);
      }
    EXPECT_EQ(want.size(), c.sections);
    const std::string head = "     run  table             section  saturation\n";
    const size_t at = report.find(head);
    if (c.sections == 0) {
      EXPECT_EQ(at, std::string::npos) << report;
      EXPECT_EQ(report.find("saturation of"), std::string::npos) << report;
    } else {
      ASSERT_NE(at, std::string::npos) << report;
      std::string rows;
      for (const std::string& line : want) rows += line;
      EXPECT_EQ(report.substr(at + head.size(), rows.size()), rows);
      EXPECT_NE(report.find("  the target is above the dissolved-oxygen saturation of " +
                            std::string(c.summary).substr(std::string(c.summary).find("of ") + 3) +
                            ",\n  which even with no discharger load stay below it\n" + head),
                std::string::npos)
          << report;
    }
    Console console({"--standard", c.standard, "--allocate", dir + "/t.alloc", c.deck, dir + "/t.lst"}, true);
    EXPECT_EQ(console.finish().status, 0);
    EXPECT_NE(console.screen().find("estmod: allocation: " + std::string(c.summary) + "\r\n"), std::string::npos)
        << console.screen();
  }
}

// examples/nitrogen.alloc is the report the README works through, as the program writes it today.
TEST(Allocation, TheNitrogenReportIsCurrent) {
  const std::string dir = temp_dir();
  const ProcessResult p = run_binary(
      {"--standard", "5", "--margin", "0.4", "--allocate", dir + "/nitrogen.alloc", kNitrogen, dir + "/n.lst"});
  EXPECT_EQ(p.status, 0);
  const std::string kept = read_file(ESTMOD_SOURCE_DIR "/examples/nitrogen.alloc");
  ASSERT_FALSE(kept.empty());
  EXPECT_TRUE(read_file(dir + "/nitrogen.alloc") == kept) << "examples/nitrogen.alloc is not what the program writes";
  // Every line the README quotes from the report is in it.
  int lines = 0;
  for (const std::string& line :
       quoted_block(read_file(ESTMOD_SOURCE_DIR "/README.md"), "Allocating loads", "examples/nitrogen.alloc")) {
    EXPECT_NE(kept.find(line + "\n"), std::string::npos) << line;
    ++lines;
  }
  EXPECT_GT(lines, 8);
}

}  // namespace
}  // namespace estmod::testing
