// The terminal summary: the lowest dissolved oxygen of each table, values that
// are not numbers passed over, and a deck of many tables kept to a few lines.
#include "estmod/report/summary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

namespace estmod::report {
namespace {

RunRecord table_run(int run, const std::vector<float>& oxygen) {
  RunRecord r;
  r.results.run = run;
  r.results.constituent = Constituent::Deficit;
  r.results.values.assign(oxygen.size(), 0.0f);
  OxygenTable& t = r.table.emplace();
  t.run = run;
  for (size_t i = 0; i < oxygen.size(); ++i) t.rows.push_back({static_cast<int>(i) + 1, 0, 20, 1, 9, oxygen[i]});
  return r;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(Summary, LowestOfEachTablePassingOverValuesThatAreNotNumbers) {
  Summary s;
  s.run_ended(table_run(3, {7.5f, NAN, 6.25f, 6.5f}));
  s.run_ended(table_run(4, {NAN, NAN}));
  EXPECT_EQ(lines(s.text({"the listing a.lst"})),
            (std::vector<std::string>{
                "estmod: wrote the listing a.lst",
                "estmod: 4 runs ended",
                "estmod: lowest dissolved oxygen of the dissolved-oxygen table after run 3: 6.25 mg/L in section 3",
                "estmod: lowest dissolved oxygen of the dissolved-oxygen table after run 4: no section holds a value",
            }));
}

TEST(Summary, ManyTablesAreCountedPastTheFirstTen) {
  Summary s;
  for (int run = 3; run < 3 + 250; ++run) s.run_ended(table_run(run, {5.0f}));
  const std::vector<std::string> l = lines(s.text({"the listing a.lst"}));
  ASSERT_EQ(l.size(), 2u + 10u + 1u);
  EXPECT_EQ(l[11],
            "estmod: lowest dissolved oxygen of the dissolved-oxygen table after run 12: 5.00 mg/L in section 1");
  EXPECT_EQ(l[12], "estmod: and 240 more tables after those; the listing holds them all");
}

// A deck of many tables that stopped after a warning: the tables of the runs
// before the warning are its findings (the first ten shown, the rest
// counted); those after it are counted in one line. The same runs without
// the stop are all findings.
TEST(Summary, AStopAfterAWarningWithholdsTheTablesOfTheRunsAfterIt) {
  for (const bool stop : {true, false}) {
    SCOPED_TRACE(stop ? "stopped" : "ended");
    Summary s;
    for (int run = 3; run < 3 + 30; ++run) {
      RunRecord r = table_run(run, {5.0f});
      r.after_warning = run >= 17;
      s.run_ended(r);
    }
    s.run_ended([] {
      RunRecord bod;  // a run without a table
      bod.results.run = 33;
      bod.after_warning = true;
      return bod;
    }());
    if (stop) s.stopped(StopRecord{64, "input conversion error", "card 90", 90, 31, false});
    const std::vector<std::string> l = lines(s.text({"the listing a.lst"}));
    ASSERT_EQ(l.size(), stop ? 14u : 13u);
    EXPECT_EQ(l[0], stop ? "estmod: the deck stopped (status 64) after 33 runs ended; the error stream says why"
                         : "estmod: wrote the listing a.lst");
    EXPECT_EQ(l[11],
              "estmod: lowest dissolved oxygen of the dissolved-oxygen table after run 12: 5.00 mg/L in section 1");
    // Runs 3 to 16 were read before the warning: 14 tables, 10 of them shown.
    EXPECT_EQ(l[12], stop ? "estmod: and 4 more tables after those; the listing holds them all"
                          : "estmod: and 20 more tables after those; the listing holds them all");
    if (stop) {
      EXPECT_EQ(l[13],
                "estmod: no finding from the 16 tables after runs 17 to 32: the runs from run 17 on were read "
                "after a warning, and the deck then stopped; the listing holds them");
    }
  }
}

// One line a quantity of a survey: its fit, rounded as the tables print; or
// why it has none.
TEST(Summary, ALineForEachQuantityOfASurvey) {
  SurveyRecord survey;
  ObservedQuantity oxygen;
  oxygen.quantity = Observable::DissolvedOxygen;
  oxygen.run = 3;
  oxygen.sections.resize(8);
  oxygen.observations = 12;
  oxygen.rows = 12;
  oxygen.root_mean_square_error = 0.3149;
  oxygen.mean_error = -0.1151;
  ObservedQuantity beyond;  // every row for a section the deck does not have
  beyond.quantity = Observable::Chlorides;
  beyond.run = 1;
  beyond.rows = 1;
  ObservedQuantity unheld;
  unheld.quantity = Observable::NitrogenousBOD;
  unheld.rows = 4;
  survey.quantities = {beyond, unheld, oxygen};
  Summary s;
  s.observed(survey);
  const std::vector<std::string> l = lines(s.text({"the listing a.lst"}));
  ASSERT_EQ(l.size(), 5u);
  EXPECT_EQ(l[2], "estmod: chlorides: 1 observation, none at a section of the deck");
  EXPECT_EQ(l[3], "estmod: nitrogenous BOD: 4 observations; no run of the deck computed it");
  EXPECT_EQ(l[4], "estmod: dissolved oxygen: 12 observations in 8 sections; RMSE 0.31 mg/L, mean error -0.12 mg/L");
}

}  // namespace
}  // namespace estmod::report
