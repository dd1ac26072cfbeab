// The total maximum daily load and the BOD basis of the allocation report
// through the binary: the parts adding up to the loading capacity on several
// decks, the margin of safety held against an allocation at the standard
// alone, the reserve taken off before the loads are shared out, and the
// background and the BOD basis read from the deck's own cards.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "tests/support/csv_rows.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kNitrogen = ESTMOD_SOURCE_DIR "/examples/nitrogen.dat";
const std::string kData = ESTMOD_TESTDATA "/allocation/";

struct Made {
  ProcessResult p;
  std::vector<Row> rows;  // of table allocation
  std::string report;
};

// The allocation of the deck against standard + margin, with --reserve PCT
// (0 when none is given: the CSV file holds the table only with --reserve),
// and the options in more.
Made allocate(const std::string& deck, const std::string& standard, const std::string& margin,
              const std::optional<std::string>& reserve = std::nullopt, const std::vector<std::string>& more = {}) {
  const std::string dir = temp_dir();
  std::vector<std::string> args = {"--standard", standard,         "--margin", margin,
                                   "--allocate", dir + "/r.alloc", "--csv",    dir + "/r.csv"};
  args.insert(args.end(), {"--reserve", reserve.value_or("0")});
  args.insert(args.end(), more.begin(), more.end());
  args.insert(args.end(), {deck, dir + "/r.lst"});
  Made m;
  m.p = run_binary(args);
  if (m.p.status != 0) return m;
  for (const Row& r : read_back(dir + "/r.csv"))
    if (r.table == "allocation") m.rows.push_back(r);
  m.report = read_file(dir + "/r.alloc");
  return m;
}

// The value of the one row named quantity (run and section 0 unless given).
double value(const Made& m, const std::string& quantity, int run = 0, int section = 0) {
  for (const Row& r : m.rows)
    if (r.quantity == quantity && r.run == run && r.section == section) return std::strtod(r.text.c_str(), nullptr);
  ADD_FAILURE() << "no row " << quantity << " in run " << run << ", section " << section;
  return std::nan("");
}

std::vector<double> every(const Made& m, const std::string& quantity) {
  std::vector<double> v;
  for (const Row& r : m.rows)
    if (r.quantity == quantity) v.push_back(std::strtod(r.text.c_str(), nullptr));
  return v;
}

// The figure that ends the report's line beginning (after its blanks) with words.
double figure(const std::string& report, const std::string& words) {
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (const size_t at = line.find(words); at != std::string::npos && at == line.find_first_not_of(' '))
      return std::stod(line.substr(line.rfind(' ') + 1));
  ADD_FAILURE() << "no line " << words << " in\n" << report;
  return std::nan("");
}

// The CSV file holds each value in single precision.
double single(double v) { return 2e-7 * std::fabs(v) + 1e-6; }

TEST(Tmdl, ThePartsAddUpToTheLoadingCapacityAtTheStandard) {
  const struct {
    std::string deck;
    const char* standard;
    const char* margin;
    std::optional<std::string> reserve;
  } cases[] = {
      {kNitrogen, "5", "0.4", std::nullopt},
      {kNitrogen, "5", "0.4", "25"},
      {kData + "two.dat", "6.0", "0.2", "10"},
      {kData + "shared.dat", "5", "0.3", "5"},
      {kData + "samesection.dat", "5", "0.5", std::nullopt},
      {kData + "nine.dat", "5.2", "0.25", "12.5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck + " " + c.standard + " + " + c.margin + " reserve " + c.reserve.value_or("none"));
    const Made m = allocate(c.deck, c.standard, c.margin, c.reserve);
    ASSERT_EQ(m.p.status, 0) << m.p.err;
    const double capacity = value(m, "loading capacity at the standard"), allowed = value(m, "wasteload allocation"),
                 reserve = value(m, "reserve for growth"), margin = value(m, "margin of safety");
    EXPECT_NEAR(allowed + reserve + margin, capacity, 4 * single(capacity));
    // As the report shows them, to four decimals.
    const double shown[4] = {figure(m.report, "loading capacity at the standard"),
                             figure(m.report, "wasteload allocation"), figure(m.report, "reserve for growth"),
                             figure(m.report, "margin of safety")};
    EXPECT_NEAR(shown[1] + shown[2] + shown[3], shown[0], 2.5e-4);
    EXPECT_NEAR(shown[0], capacity, single(capacity) + 5e-5);
    // The wasteload allocation is the allowed loads, which the target holds.
    double sum = 0.0;
    for (double x : every(m, "allowed load")) sum += x;
    EXPECT_NEAR(allowed, sum, single(sum));
    const double target = std::stod(c.standard) + std::stod(c.margin);
    for (const Row& r : m.rows)
      if (r.quantity == "lowest dissolved oxygen after allocation") {
        EXPECT_GE(r.value, static_cast<float>(target));
      }
    // The margin is the capacity of an allocation at the standard alone less the target's.
    const Made alone = allocate(c.deck, c.standard, "0");
    ASSERT_EQ(alone.p.status, 0) << alone.p.err;
    EXPECT_NEAR(capacity, value(alone, "loading capacity"), single(capacity));
    EXPECT_NEAR(margin, value(alone, "loading capacity") - value(m, "loading capacity"), 2 * single(capacity));
    EXPECT_EQ(value(alone, "margin of safety"), 0.0);
    // The reserve comes off the capacity at the target before it is shared out.
    const double percent = c.reserve ? std::stod(*c.reserve) : 0.0;
    EXPECT_NEAR(reserve, percent / 100.0 * value(m, "loading capacity"), 1e-3 + 2 * single(capacity));
  }
}

TEST(Tmdl, TheReserveSharesOutTheRestByTheSamePercent) {
  const Made whole = allocate(kNitrogen, "5", "0.4");
  const Made kept = allocate(kNitrogen, "5", "0.4", "20");
  ASSERT_EQ(whole.p.status, 0) << whole.p.err;
  ASSERT_EQ(kept.p.status, 0) << kept.p.err;
  // The capacity before the reserve, and the capacity at the standard, are the same.
  EXPECT_EQ(value(kept, "loading capacity"), value(whole, "loading capacity"));
  EXPECT_EQ(value(kept, "loading capacity at the standard"), value(whole, "loading capacity at the standard"));
  const std::vector<double> a = every(whole, "allowed load"), b = every(kept, "allowed load");
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), a.size());
  for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(b[k], 0.8 * a[k], 1e-4 + single(a[k])) << "card " << k;
  // The removal reported is the one the shares make: 1 - 0.8 (1 - removal without the reserve).
  EXPECT_NEAR(value(kept, "removal"), 100.0 - 0.8 * (100.0 - value(whole, "removal")), 1e-3);
  EXPECT_NE(kept.report.find("(the sum of the allowed loads before the reserve for growth is taken off)"),
            std::string::npos)
      << kept.report;
  EXPECT_NE(kept.report.find("reserve for growth: 20 % of the capacity at 5.40 mg/L"), std::string::npos);
  EXPECT_NE(whole.report.find("reserve for growth: none kept"), std::string::npos);
  // --reserve 0 keeps nothing: the report as without --reserve, whose CSV
  // file has no table of the total maximum daily load.
  const std::string dir = temp_dir();
  ASSERT_EQ(run_binary({"--standard", "5", "--margin", "0.4", "--allocate", dir + "/r.alloc", "--csv", dir + "/r.csv",
                        kNitrogen, dir + "/r.lst"})
                .status,
            0);
  EXPECT_TRUE(read_file(dir + "/r.alloc") == whole.report);
  EXPECT_EQ(read_file(dir + "/r.csv").find("wasteload allocation"), std::string::npos);
  EXPECT_NE(read_file(dir + "/r.csv").find("allowed load"), std::string::npos);
}

// The least-cost allocation keeps no reserve: it is compared with the
// equal-percent removal before the reserve, whatever --reserve says.
TEST(Tmdl, TheLeastCostIsComparedWithTheLoadsBeforeTheReserve) {
  if (!ESTMOD_LEAST_COST) GTEST_SKIP() << "built without the least-cost allocation";
  const std::string dir = temp_dir();
  write_file(dir + "/costs.csv", "card,cost\n39,2\n40,1\n54,1.5\n55,1\n");
  const std::vector<std::string> costs = {"--costs", dir + "/costs.csv"};
  const Made whole = allocate(kNitrogen, "5", "0.4", std::nullopt, costs);
  const Made kept = allocate(kNitrogen, "5", "0.4", "20", costs);
  ASSERT_EQ(whole.p.status, 0) << whole.p.err;
  ASSERT_EQ(kept.p.status, 0) << kept.p.err;
  EXPECT_EQ(value(kept, "equal-percent cost"), value(whole, "equal-percent cost"));
  EXPECT_EQ(value(kept, "least-cost cost"), value(whole, "least-cost cost"));
  EXPECT_EQ(every(kept, "least-cost allowed load"), every(whole, "least-cost allowed load"));
  EXPECT_NE(every(kept, "allowed load"), every(whole, "allowed load"));
}

// The nitrogen deck with its run-3 boundary list out of order (section 8
// first, so section 1's entry is never used), FL 1.463 in run 3, and two
// deficit load cards in run 3: one for section 5, one past NSEC.
std::string varied_nitrogen(const std::string& dir) {
  std::vector<std::string> cards;
  std::istringstream in(read_file(kNitrogen));
  for (std::string card; std::getline(in, card);) cards.push_back(card);
  EXPECT_EQ(cards[43], "     0.8   1     0.3   8");
  cards[43] = "     0.3   8     0.8   1";
  EXPECT_EQ(cards[45], "1.047   1.  0.3   0.");
  cards[45] = "1.0471.463  0.3   0.";
  EXPECT_EQ(cards[48], "            0");
  cards.insert(cards.begin() + 48, {"      300.  5", "      100. 12"});
  const std::string path = dir + "/varied.dat";
  write_file(path, testing::cards(cards));
  return path;
}

TEST(Tmdl, TheBackgroundAndTheBodBasisAreTheDecksOwnCards) {
  const std::string dir = temp_dir();
  const struct {
    std::string deck;
    std::vector<std::string> background;  // "run/section quantity unit value", deck order
    std::vector<std::string> says;
  } cases[] = {
      {kNitrogen,
       {"2/1 background BOD boundary mg/L 2.5", "2/8 background BOD boundary mg/L 0.5",
        "3/1 background deficit boundary mg/L 0.8", "3/8 background deficit boundary mg/L 0.3",
        "3/1 background oxygen term mg/L/day 0.2", "3/2 background oxygen term mg/L/day 0.2",
        "3/3 background oxygen term mg/L/day 0.1", "3/1 background benthal demand g/m2/day 1",
        "3/2 background benthal demand g/m2/day 1.2", "3/3 background benthal demand g/m2/day 1.5",
        "3/4 background benthal demand g/m2/day 1.2", "3/5 background benthal demand g/m2/day 1",
        "3/6 background benthal demand g/m2/day 0.8", "3/7 background benthal demand g/m2/day 0.6",
        "3/8 background benthal demand g/m2/day 0.5", "4/1 background BOD boundary mg/L 1",
        "4/8 background BOD boundary mg/L 0.2"},
       {"BOD basis: ultimate BOD (run 2 carbonaceous, run 4 nitrogenous):", "FL 1 in runs 3 and 5;",
        "    BOD at the boundary of section 8, run 2 (card 37): 0.5000 mg/L of BOD\n",
        "    benthal demand BD of run 3: 8 sections, 0.5000 to 1.5000 g/m2/day at 20 C, THBD 1.065\n",
        "    oxygen term PMR of run 3: 3 sections, 0.1000 to 0.2000 mg/L per day\n"}},
      {varied_nitrogen(dir),
       {"2/1 background BOD boundary mg/L 2.5", "2/8 background BOD boundary mg/L 0.5",
        "3/8 background deficit boundary mg/L 0.3", "3/1 background oxygen term mg/L/day 0.2",
        "3/2 background oxygen term mg/L/day 0.2", "3/3 background oxygen term mg/L/day 0.1",
        "3/1 background benthal demand g/m2/day 1", "3/2 background benthal demand g/m2/day 1.2",
        "3/3 background benthal demand g/m2/day 1.5", "3/4 background benthal demand g/m2/day 1.2",
        "3/5 background benthal demand g/m2/day 1", "3/6 background benthal demand g/m2/day 0.8",
        "3/7 background benthal demand g/m2/day 0.6", "3/8 background benthal demand g/m2/day 0.5",
        "3/5 background deficit load lb/day 300", "4/1 background BOD boundary mg/L 1",
        "4/8 background BOD boundary mg/L 0.2"},
       {"BOD basis: BOD whose ultimate oxygen demand is FL times it (run 2 carbonaceous, run 4 nitrogenous):",
        "FL 1.463 (run 3), 1 (run 5);",
        "    oxygen-deficit load of section 5, run 3 (card 49): 300.0000 lb/day of oxygen deficit\n"}},
      {kData + "two.dat",
       {},
       {"BOD basis: ultimate BOD (run 1 carbonaceous):", "FL 1 in run 2;",
        "    nothing: no boundary concentration of BOD or deficit, no deficit load, oxygen term or benthal demand\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    const Made m = allocate(c.deck, "5", "0.2");
    ASSERT_EQ(m.p.status, 0) << m.p.err;
    std::vector<std::string> background;
    for (const Row& r : m.rows)
      if (r.quantity.starts_with("background "))
        background.push_back(std::to_string(r.run) + "/" + std::to_string(r.section) + " " + r.quantity + " " + r.unit +
                             " " + r.text);
    EXPECT_EQ(background, c.background);
    for (const std::string& words : c.says) EXPECT_NE(m.report.find(words), std::string::npos) << words << m.report;
    EXPECT_NE(m.report.find("ultimate BOD = BOD5 / (1 - exp(-5 k1))"), std::string::npos);
    // The background held fixed leaves the parts adding up.
    EXPECT_NEAR(value(m, "wasteload allocation") + value(m, "reserve for growth") + value(m, "margin of safety"),
                value(m, "loading capacity at the standard"), 4 * single(value(m, "loading capacity at the standard")));
  }
}

TEST(Tmdl, ATargetOutOfReachGivesNoPartsButTheBackground) {
  // 6.5 mg/L is above the nitrogen deck's lowest DO with no discharger load.
  const Made m = allocate(kNitrogen, "6.5", "0");
  ASSERT_EQ(m.p.status, 0) << m.p.err;
  EXPECT_NE(m.report.find("\nTotal maximum daily load (lb/day of BOD at the point sources)\n"
                          "  none: the target is not reachable even with no discharger load\n"
                          "  held fixed, in the deck's own units"),
            std::string::npos)
      << m.report;
  EXPECT_TRUE(every(m, "wasteload allocation").empty());
  EXPECT_TRUE(every(m, "margin of safety").empty());
  EXPECT_EQ(every(m, "background BOD boundary").size(), 4u);
}

}  // namespace
}  // namespace estmod::testing
