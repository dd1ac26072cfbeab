// The least-cost allocation and the rounded loads through the binary, held
// against searches and runs made here through the library; cost files and
// precisions refused; a build without the LP library refusing --costs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "estmod/estmod.h"
#include "tests/support/csv_rows.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

// Runs the built binary on allocation decks and checks its printed figures by recomputing them in
// process. The allocate helper writes a cost file, starts the binary and, on success, turns the
// CSV into a map keyed by quantity, run and section. Tests take loads out of that map, with
// card_rows putting them in card order where a list is needed, and hand them to lowest_do, which
// reruns the deck through the library. The process status has to be asserted before the map is
// read, because a failed run leaves it empty. The macro ESTMOD_LEAST_COST chooses between the cost
// tests and a single refusal test, while the rounding tests are built either way.
const std::string kTwo = ESTMOD_TESTDATA "/allocation/two.dat";
const std::string kShared = ESTMOD_TESTDATA "/allocation/shared.dat";
const std::string kSameSection = ESTMOD_TESTDATA "/allocation/samesection.dat";

// The allocation rows of the results file, read back by Python's csv: "quantity/run/section" -> value.
std::map<std::string, double> rows_of(const std::string& csv) {
  // Row text such as "nan" becomes a NaN through strtod, which the unreachable case relies on. Two
  // rows with the same quantity, run and section would share one key, and the later value would
  // stay.
  std::map<std::string, double> rows;
  for (const Row& r : read_back(csv))
    if (r.table == "allocation")
      rows[r.quantity + "/" + std::to_string(r.run) + "/" + std::to_string(r.section)] =
          std::strtod(r.text.c_str(), nullptr);
  return rows;
}

// What one run of the binary left behind: rows and report are filled only after exit status 0,
// while p holds the status and error text in either case.
struct Allocated {
  ProcessResult p;
  std::map<std::string, double> rows;
  std::string report;
};

// The margin has a default because most callers want the bare standard as the target; the
// shadow-price test passes "0.01" to raise it.
Allocated allocate(const std::string& deck, const std::string& standard, const std::string& costs,
                   const std::string& margin = "0") {
  const std::string dir = temp_dir();
  write_file(dir + "/costs.csv", costs);
  Allocated a;
  a.p = run_binary({"--standard", standard, "--margin", margin, "--allocate", dir + "/r.alloc", "--costs",
                    dir + "/costs.csv", "--csv", dir + "/r.csv", deck, dir + "/r.lst"});
  // Leaving here keeps rows and report empty, so tests of a refusal can still look at the status
  // and error text without reading output files.
  if (a.p.status != 0) return a;
  a.rows = rows_of(dir + "/r.csv");
  a.report = read_file(dir + "/r.alloc");
  return a;
}

// The lowest DO of every table of the deck run through the library with the loads given.
double lowest_do(const std::string& deck, std::vector<float> loads) {
  // Loads are matched to the deck's load cards by position, so the caller must pass them in card
  // order. A deck without any table would give back the starting 1e30.
  RunOptions o;
  o.quiet = true;
  o.listing = false;
  for (float x : loads) o.loads.emplace_back(x);
  const Result r = run(deck, "deck", o);
  EXPECT_EQ(r.status, Status::Normal);
  double low = 1e30;
  for (const RunRecord& rec : r.runs)
    if (rec.table)
      for (const OxygenRow& row : rec.table->rows) low = std::min(low, static_cast<double>(row.oxygen));
  return low;
}

// The rows named `quantity` in card order (the rows are keyed by run and
// section, which the decks used here do not share between cards).
std::vector<double> card_rows(const std::map<std::string, double>& rows, const std::string& quantity) {
  // The map orders its keys as text, which puts "allowed load/10/2" before "allowed load/2/3". Run
  // and section are therefore parsed to integers and sorted as numbers, as lowest_do needs loads
  // in card order.
  std::vector<std::pair<std::pair<int, int>, double>> found;
  for (const auto& [key, v] : rows) {
    // The match is anchored at the start and closed by the slash, so "allowed load" picks up
    // neither "rounded allowed load" nor "least-cost allowed load".
    if (!key.starts_with(quantity + "/")) continue;
    const std::string where = key.substr(quantity.size() + 1);
    const size_t slash = where.find('/');
    found.push_back({{std::stoi(where.substr(0, slash)), std::stoi(where.substr(slash + 1))}, v});
  }
  std::sort(found.begin(), found.end());
  std::vector<double> v;
  for (const auto& f : found) v.push_back(f.second);
  return v;
}

// Takes each deck through each rounding step and holds both the equal-percent and, where priced,
// the least-cost loads to three rules: never above the exact load, a multiple of the step, and
// still meeting the target in a separate run.
TEST(RoundedLoads, EveryRoundingMeetsTheTargetInARunOfItsOwn) {
  const struct {
    std::string deck;
    const char* standard;
    const char* margin;
    const char* costs;
  } decks[] = {
      {ESTMOD_SOURCE_DIR "/examples/nitrogen.dat", "5", "0.4", "card,cost\n39,2\n40,1\n54,1.5\n55,1\n"},
      {kShared, "5.7", "0", "card,cost\n39,1\n40,3\n"},
      {ESTMOD_TESTDATA "/allocation/twenty.dat", "5", "0", nullptr},
  };
  // The bare option means a step of 1 and does not take the next argument as its value; other
  // steps must be joined on with an equals sign.
  const struct {
    const char* option;
    double step;
  } roundings[] = {{"--round", 1.0}, {"--round=10", 10.0}, {"--round=0.25", 0.25}, {"--round=100", 100.0}};
  for (const auto& d : decks) {
    const std::string text = read_file(d.deck);
    for (const auto& r : roundings) {
      SCOPED_TRACE(d.deck + " " + r.option);
      const std::string dir = temp_dir();
      std::vector<std::string> args = {"--standard",     d.standard, "--margin",     d.margin, "--allocate",
                                       dir + "/r.alloc", "--csv",    dir + "/r.csv", r.option};
      // The macro stands in an ordinary expression here, so it needs a value in both kinds of
      // build. A null cost text or a build without the library leaves only the equal-percent loads
      // to check.
      const bool priced = d.costs != nullptr && ESTMOD_LEAST_COST;
      if (priced) {
        write_file(dir + "/costs.csv", d.costs);
        args.insert(args.end(), {"--costs", dir + "/costs.csv"});
      }
      args.insert(args.end(), {d.deck, dir + "/r.lst"});
      const ProcessResult p = run_binary(args);
      ASSERT_EQ(p.status, 0) << p.err;
      const auto rows = rows_of(dir + "/r.csv");
      // The binary adds the margin to the standard, so the nitrogen deck with 5 and 0.4 has to
      // reach 5.4.
      const double target = std::stod(d.standard) + std::stod(d.margin);
      // Each line holds the CSV names of the exact load, the rounded load and the proving figure.
      // The last ends in a slash because it serves as a key prefix, its run and section not being
      // known beforehand.
      const std::string kinds[2][3] = {
          {"allowed load", "rounded allowed load", "lowest dissolved oxygen at rounded loads/"},
          {"least-cost allowed load", "least-cost rounded allowed load",
           "lowest dissolved oxygen at rounded least-cost loads/"}};
      for (int k = 0; k < (priced ? 2 : 1); ++k) {
        const std::vector<double> allowed = card_rows(rows, kinds[k][0]);
        const std::vector<double> rounded = card_rows(rows, kinds[k][1]);
        ASSERT_EQ(rounded.size(), allowed.size());
        // Two empty lists would have equal sizes and skip the loop below, so emptiness is ruled
        // out separately.
        ASSERT_FALSE(rounded.empty());
        std::vector<float> loads;
        for (size_t c = 0; c < rounded.size(); ++c) {
          EXPECT_LE(rounded[c], allowed[c]);
          // With a step of 10, an allowed load of 4327 may become 4320, or 4310 if the first
          // rounding misses the target; both lie above the bound of 4307.
          EXPECT_GT(rounded[c], allowed[c] - 2 * r.step);  // one step down, and one more at most
          // A multiple of the step divides to a whole number, as 12.75 by 0.25 gives 51; the
          // tolerance absorbs the division's rounding.
          EXPECT_NEAR(rounded[c] / r.step, std::round(rounded[c] / r.step), 1e-6);
          loads.push_back(static_cast<float>(rounded[c]));
        }
        // The start value lies below every target used, so a run that reports no such row fails
        // the next check.
        double reported = -1;
        for (const auto& [key, v] : rows)
          if (key.starts_with(kinds[k][2])) reported = v;
        EXPECT_GE(reported, target);
        // The loads have passed through CSV text and a cast to float, so the repeated run is
        // allowed to fall 0.0005 short.
        EXPECT_GE(lowest_do(text, loads), target - 0.0005);
      }
      EXPECT_NE(read_file(dir + "/r.alloc").find("\nAllowed loads rounded down to "), std::string::npos);
    }
  }
}

TEST(RoundedLoads, ABadPrecisionIsRefusedBeforeAnyFileIsOpened) {
  const std::string dir = temp_dir();
  for (const auto& [option, says] :
       {std::pair{"--round=0", "option '--round' needs a number of lb/day above 0"},
        std::pair{"--round=-1", "not '-1'"}, std::pair{"--round=one", "not 'one'"}, std::pair{"--round=", "not ''"}}) {
    SCOPED_TRACE(option);
    const ProcessResult p =
        run_binary({"--standard", "7", "--allocate", dir + "/r.alloc", option, kTwo, dir + "/r.lst"});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find(says), std::string::npos) << p.err;
    // The listing must not exist even though its path was given, which shows that the option is
    // checked before output begins.
    EXPECT_FALSE(std::filesystem::exists(dir + "/r.lst"));
  }
  // The deck path after the bare option is not read as a precision: the complaint is about the
  // absent '--allocate'.
  const ProcessResult alone = run_binary({"--round", kTwo, dir + "/r.lst"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("option '--round' needs '--allocate'"), std::string::npos) << alone.err;
}

#if ESTMOD_LEAST_COST

TEST(LeastCost, TwoDischargersAgreeWithAnExhaustiveSearchOfTheirRemovals) {
  const std::string deck = read_file(kShared);
  // The current loads of cards 39 and 40 as the shared deck has them; they turn the reported
  // percentages into lb/day and must change with the deck.
  const double load[2] = {7000.0, 4000.0};
  const struct {
    const char* costs;
    double price[2];
    const char* standard;
  } cases[] = {
      {"card,cost\n39,1\n40,1\n", {1, 1}, "5.7"},
      {"cost,card\n3,39\n1,40\n", {3, 1}, "5.7"},
      {"card,cost\n39,1\n40,5\n", {1, 5}, "5.8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.costs);
    const Allocated a = allocate(kShared, c.standard, c.costs);
    ASSERT_EQ(a.p.status, 0) << a.p.err;
    const double target = std::stod(c.standard);
    const double least = a.rows.at("least-cost cost/0/0");
    // The keys name run 2 with sections 3 and 6, where the two cards discharge; at() throws if the
    // deck moves them.
    const double removed[2] = {load[0] * a.rows.at("least-cost removal/2/3") / 100.0,
                               load[1] * a.rows.at("least-cost removal/2/6") / 100.0};
    EXPECT_NEAR(least, c.price[0] * removed[0] + c.price[1] * removed[1], 1e-3 * least);
    // The grid: for each removal of the first card, the least removal of the
    // second whose run meets the target (DO rises with every removal).
    const int steps = 70;
    // With 70 steps the grid moves by 100 lb/day on the first card and about 57 on the second.
    const double step[2] = {load[0] / steps, load[1] / steps};
    double best = 1e30;
    for (int i = 0; i <= steps; ++i) {
      const float first = static_cast<float>(load[0] - i * step[0]);
      // The second load at zero is the best this first load can do. If that fails, no removal of
      // the second card helps, and the search below would start from a false upper end.
      if (lowest_do(deck, {first, 0.0f}) < target) continue;
      // The lower end always fails the target or is -1, a step that is never run. Starting at -1
      // lets the upper end come down to 0, meaning no removal at all. The bracket halves each
      // time, from 71 to 35 or 36, so about seven runs replace a full scan.
      int lo = -1, hi = steps;  // hi meets the target
      while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (lowest_do(deck, {first, static_cast<float>(load[1] - mid * step[1])}) >= target ? hi : lo) = mid;
      }
      best = std::min(best, c.price[0] * i * step[0] + c.price[1] * hi * step[1]);
    }
    // The grid's points are allowed loads, so none costs less than the least
    // cost, and the least cost is within a step of the grid's best.
    EXPECT_GE(best, least * (1 - 1e-6));
    // At prices 3 and 1 the coarser step costs 3 times 100, so the grid's best may lie up to 300
    // above the least cost; at 1 and 5 the second card's step decides, about 286.
    EXPECT_LE(best, least + std::max(c.price[0] * step[0], c.price[1] * step[1]));
    // Cheaper than removing equally, and on equal prices also less removed.
    const double equal = a.rows.at("equal-percent cost/0/0");
    EXPECT_LE(least, equal);
    if (c.price[0] == c.price[1]) {
      // Equal removal takes the same fraction from both cards, so the first card's fraction is
      // applied to the total. If 5600 of 7000 were allowed, 20 % of 11000 would give 2200 lb/day.
      const double equal_removed = (1 - a.rows.at("allowed load/2/3") / load[0]) * (load[0] + load[1]);
      EXPECT_LE(removed[0] + removed[1], equal_removed * (1 + 1e-6));
    }
    // The proving run, repeated here at the loads the report gives, meets the target.
    const double proved = lowest_do(deck, {static_cast<float>(a.rows.at("least-cost allowed load/2/3")),
                                           static_cast<float>(a.rows.at("least-cost allowed load/2/6"))});
    EXPECT_GE(proved, target - 0.0005);
    // The key fixes the place as well as the value: the lowest oxygen must fall in run 5, section
    // 4, or at() throws.
    EXPECT_GE(a.rows.at("lowest dissolved oxygen after least-cost allocation/5/4"), target);
    EXPECT_NE(a.report.find("\nLeast-cost removal (costs per lb/day removed from costs.csv)\n"), std::string::npos);
    EXPECT_NE(a.report.find("  lowest dissolved oxygen at the least-cost loads: "), std::string::npos);
  }
}

// Solves each case twice, the second time with the target 0.01 higher, and compares the growth in
// cost with what the reported shadow prices predict.
TEST(LeastCost, AShadowPriceIsTheCostOfARaisedTarget) {
  const struct {
    const std::string& deck;
    const char* costs;
    const char* standard;
  } cases[] = {
      {kShared, "card,cost\n39,2\n40,1\n", "5.7"},
      {kTwo, "card,cost\n14,1\n15,2\n", "7"},
      {kTwo, "card,from,to,cost\n14,0,20,1\n14,20,100,4\n15,0,100,2\n", "7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.costs);
    const Allocated a = allocate(c.deck, c.standard, c.costs);
    const Allocated raised = allocate(c.deck, c.standard, c.costs, "0.01");
    ASSERT_EQ(a.p.status, 0) << a.p.err;
    ASSERT_EQ(raised.p.status, 0) << raised.p.err;
    // Prices are summed because the margin raises the target at every binding section at once.
    // They are per 0.1 of oxygen, so a raise of 0.01 should cost a tenth of the sum: a sum of 50
    // predicts 5, give or take 0.1.
    double per_tenth = 0.0;
    int binding = 0;
    for (const auto& [key, v] : a.rows)
      if (key.starts_with("shadow price/")) per_tenth += v, ++binding;
    // With no binding section the prediction and its tolerance would both be zero, and the
    // comparison would say nothing about prices.
    ASSERT_GT(binding, 0);
    const double change = raised.rows.at("least-cost cost/0/0") - a.rows.at("least-cost cost/0/0");
    EXPECT_NEAR(change, per_tenth * 0.1, 0.02 * per_tenth * 0.1);
    EXPECT_LE(a.rows.at("least-cost cost/0/0"), a.rows.at("equal-percent cost/0/0"));
  }
}

TEST(LeastCost, SegmentsAndBoundsShapeTheRemovals) {
  // Each section of the two-section deck answers to its own card only, so
  // each card is removed to its section's need, whatever it costs.
  const Allocated plain = allocate(kTwo, "7", "card,cost\n14,1\n15,1\n");
  ASSERT_EQ(plain.p.status, 0) << plain.p.err;
  const double need14 = plain.rows.at("least-cost removal/1/1");
  // The need has to pass 20 % for the steep case below to reach its second segment.
  EXPECT_GT(need14, 20.0);
  const Allocated steep = allocate(kTwo, "7", "card,from,to,cost\n14,0,20,1\n14,20,100,4\n15,0,100,1\n");
  ASSERT_EQ(steep.p.status, 0) << steep.p.err;
  EXPECT_NEAR(steep.rows.at("least-cost removal/1/1"), need14, 1e-3);
  // Load times the removed fraction, priced piece by piece. With a need of 30 %, the first 20 %
  // costs 1 and the next 10 % costs 4, so 50 * (0.2 + 0.4) gives 30.
  EXPECT_NEAR(steep.rows.at("least-cost cost/1/1"), 50 * (0.2 * 1 + (need14 / 100 - 0.2) * 4), 1e-2);
  // A least removal above the need is kept; a greatest below it makes the target unreachable.
  const Allocated least = allocate(kTwo, "7", "card,cost,least\n14,1,60\n15,1,\n");
  ASSERT_EQ(least.p.status, 0) << least.p.err;
  EXPECT_NEAR(least.rows.at("least-cost removal/1/1"), 60.0, 1e-3);
  // The cap of 10 % lies under the need found above, which is over 20 %. An unreachable target is
  // an answer and not an error, so the status stays 0 while the cost becomes NaN.
  const Allocated capped = allocate(kTwo, "7", "card,cost,greatest\n14,1,10\n15,1,100\n");
  ASSERT_EQ(capped.p.status, 0) << capped.p.err;
  EXPECT_NE(capped.report.find("  not reachable: even with every card at its greatest removal, section 1 of the "
                               "dissolved-oxygen table after run 2 has "),
            std::string::npos)
      << capped.report;
  EXPECT_TRUE(std::isnan(capped.rows.at("least-cost cost/0/0")));
  EXPECT_LT(capped.rows.at("lowest dissolved oxygen after least-cost allocation/2/1"), 7.0);
}

// Equal percentage removal is itself one of the choices open to the least-cost search, so it
// bounds the cost from above on decks with more cards and with segmented prices.
TEST(LeastCost, EveryAllocationDeckCostsNoMoreThanEqualPercent) {
  const struct {
    std::string deck;
    const char* costs;
    const char* standard;
  } cases[] = {
      {kSameSection, "card,cost\n39,1\n40,2\n41,3\n55,1\n56,0.5\n", "5.6"},
      {kSameSection, "card,cost\n39,1\n40,1\n41,1\n55,1\n56,1\n", "5.6"},
      {ESTMOD_SOURCE_DIR "/examples/nitrogen.dat", "card,cost\n39,1\n40,2\n54,3\n55,1\n", "5.5"},
      {ESTMOD_TESTDATA "/allocation/nine.dat",
       "card,from,to,cost\n39,0,50,1\n39,50,100,3\n40,0,100,2\n41,0,100,1\n42,0,100,1\n43,0,100,4\n44,0,100,2\n"
       "45,0,100,1\n59,0,30,0.5\n59,30,100,2\n60,0,100,1\n",
       "5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck + " " + c.costs);
    const Allocated a = allocate(c.deck, c.standard, c.costs);
    ASSERT_EQ(a.p.status, 0) << a.p.err;
    EXPECT_LE(a.rows.at("least-cost cost/0/0"), a.rows.at("equal-percent cost/0/0") * (1 + 1e-6));
    // The row is found by its prefix because the run and section of the lowest oxygen differ from
    // deck to deck.
    double lowest = 1e30;
    for (const auto& [key, v] : a.rows)
      if (key.starts_with("lowest dissolved oxygen after least-cost allocation/")) lowest = v;
    EXPECT_GE(lowest, std::stod(c.standard));
  }
}

TEST(LeastCost, BadCostFilesAreRefusedNamingLineAndColumn) {
  // One directory serves all cases, so the checks that no output exists also depend on the cases
  // before having left none.
  const std::string dir = temp_dir();
  const struct {
    const char* text;
    const char* says;
  } cases[] = {
      {"", "holds no header"},
      {"card,price\n14,1\n", "line 1: the header names no column cost"},
      {"card,cost,from\n14,1,0\n", "line 1: the header names the column from without the column to"},
      {"card,cost\n14,one\n", "line 2: column 2 (cost) holds 'one', not a number"},
      {"card,cost\n14,-1\n", "line 2: column 2 (cost) holds -1, outside 0 to"},
      {"card,cost\n\n14.5,1\n", "line 3: column 1 (card) holds a card number that is not whole"},
      {"card,cost\n14,1\n14,2\n", "line 3: card 14 is priced already on line 2"},
      {"card,from,to,cost\n14,0,60,1\n14,50,100,2\n",
       "line 3: column 2 (from): the segment of card 14 from 50 % "
       "overlaps the one on line 2"},
      {"card,from,to,cost\n14,0,40,1\n14,50,100,2\n",
       "line 3: column 2 (from): the segments of card 14 leave the "
       "removals from 40 to 50 % unpriced"},
      {"card,from,to,cost\n14,50,100,1\n14,0,50,2\n",
       "line 2: column 4 (cost): the segments of card 14 are not "
       "convex"},
      {"card,from,to,cost,greatest\n14,0,50,1,80\n",
       "line 2: column 5 (greatest): the greatest removal of card 14, "
       "80 %, is beyond its segments"},
      {"card,cost,least,greatest\n14,1,50,40\n",
       "column 3 (least): the least removal of card 14 is above its "
       "greatest"},
      {"card,cost\n\"14,1\n", "line 2: a quoted field is not closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write_file(dir + "/costs.csv", c.text);
    const ProcessResult p = run_binary(
        {"--standard", "7", "--allocate", dir + "/r.alloc", "--costs", dir + "/costs.csv", kTwo, dir + "/r.lst"});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/r.lst"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/r.alloc"));
  }
  // Cards the deck does not have, or load cards left out: the run is made,
  // but no output replaces its file.
  ASSERT_EQ(run_binary({kTwo, dir + "/r.lst"}).status, 0);
  const std::string kept = read_file(dir + "/r.lst");
  // The deck's load cards are 14 and 15, so one file names a card too many and the other one too
  // few; neither can be told from the cost file alone.
  for (const auto& [text, says] :
       {std::pair{"card,cost\n14,1\n15,1\n16,1\n", "line 4, column card: card 16 is not a load card"},
        std::pair{"card,cost\n14,1\n", "gives no cost for load card 15 (run 1, section 2)"}}) {
    write_file(dir + "/costs.csv", text);
    const ProcessResult p = run_binary(
        {"--standard", "7", "--allocate", dir + "/r.alloc", "--costs", dir + "/costs.csv", kTwo, dir + "/r.lst"});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find(says), std::string::npos) << p.err;
    EXPECT_EQ(read_file(dir + "/r.lst"), kept);
    EXPECT_FALSE(std::filesystem::exists(dir + "/r.alloc"));
  }
  // A deck that stops allows no allocation: its status, not the cost file's.
  const std::string stops = ESTMOD_TESTDATA "/acceptance/conv.dat";
  const ProcessResult plain = run_binary({stops, dir + "/plain.lst"});
  // The cost file still holds the last case, which prices card 14 only, yet the stopped deck's
  // status 64 and messages must come through unchanged.
  const ProcessResult stopped = run_binary(
      {"--standard", "7", "--allocate", dir + "/r.alloc", "--costs", dir + "/costs.csv", stops, dir + "/r.lst"});
  EXPECT_EQ(plain.status, 64);
  EXPECT_EQ(stopped.status, 64);
  EXPECT_EQ(stopped.err, plain.err);
  EXPECT_NE(read_file(dir + "/r.alloc").find("\nNo allocation is possible: the deck stopped: "), std::string::npos);
  const ProcessResult alone = run_binary({"--costs", dir + "/costs.csv", kTwo, dir + "/r.lst"});
  EXPECT_EQ(alone.status, 2);
  EXPECT_NE(alone.err.find("option '--costs' needs '--allocate'"), std::string::npos) << alone.err;
}

#else

// Uses a valid cost file, so the refusal can come only from the build; the message must also name
// the package that provides the library.
TEST(LeastCost, ABuildWithoutTheLinearProgrammingLibrarySaysSo) {
  const Allocated a = allocate(kTwo, "7", "card,cost\n14,1\n15,1\n");
  EXPECT_EQ(a.p.status, 2);
  EXPECT_NE(a.p.err.find("built without the least-cost allocation"), std::string::npos) << a.p.err;
  EXPECT_NE(a.p.err.find("coinor-libclp-dev"), std::string::npos) << a.p.err;
}

#endif

}  // namespace
}  // namespace estmod::testing
