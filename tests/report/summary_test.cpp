// The terminal summary: the lowest dissolved oxygen of each table, values that
// are not numbers passed over, and a deck of many tables kept to a few lines.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "estmod/report/summary.h"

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
  EXPECT_EQ(l[11], "estmod: lowest dissolved oxygen of the dissolved-oxygen table after run 12: 5.00 mg/L in section 1");
  EXPECT_EQ(l[12], "estmod: and 240 more tables after those; the listing holds them all");
}

}  // namespace
}  // namespace estmod::report
