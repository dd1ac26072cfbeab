// The warning of a dissolved oxygen below zero, from a table as STORE hands
// it over: which sections it names and how, and the tables it leaves alone.
#include "estmod/checks/warnings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace estmod {
namespace {

constexpr int kDeficitRun = 1;  // KRUN of a DO deficit run

OxygenTable table_of(const std::vector<float>& oxygen, TableKind kind) {
  OxygenTable t;
  t.run = 3;
  t.kind = kind;
  for (size_t i = 0; i < oxygen.size(); ++i)
    t.rows.push_back({static_cast<int>(i) + 1, 0.0f, 20.0f, 9.02f - oxygen[i], 9.02f, oxygen[i]});
  return t;
}

// The part of the warning between "below zero in " and the colon that follows the lowest value.
std::string where(const std::string& line) {
  const std::string from = "below zero in ";
  const size_t a = line.find(from);
  if (a == std::string::npos) return "";
  const size_t b = line.find(": a deficit", a);
  return line.substr(a + from.size(), b - a - from.size());
}

TEST(OxygenBelowZero, NamesTheSectionsInRunsAndTheLowestValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::vector<float> oxygen;
    const char* where;
  } cases[] = {
      {{5.0f, -2.68f, 4.0f}, "section 2 (-2.68 mg/L)"},
      {{5.0f, -1.0f, -3.0f, -0.5f, 1.0f}, "sections 2-4, the lowest -3 mg/L in section 3"},
      {{-1.0f, 2.0f, -2.0f, -1.5f, 3.0f, -0.25f}, "sections 1, 3-4 and 6, the lowest -2 mg/L in section 3"},
      // Exactly zero is not below it; a value that is not a number is said by another warning.
      {{0.0f, -0.0f, nan, -0.01f}, "section 4 (-0.01 mg/L)"},
      // Past eight runs of sections the rest are counted.
      {{-1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -5},
       "sections 1, 3, 5, 7, 9, 11, 13, 15 and 3 more, the lowest -5 mg/L in section 21"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const std::string line = warning::oxygen_below_zero(3, kDeficitRun, table_of(c.oxygen, TableKind::DissolvedOxygen));
    EXPECT_EQ(line.rfind("estmod: warning: run 3 (DO deficit): the dissolved-oxygen table gives dissolved oxygen", 0),
              0u)
        << line;
    EXPECT_EQ(where(line), c.where) << line;
    EXPECT_NE(line.find("past the range of the linear kinetics, where the estuary would be anoxic"), std::string::npos);
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1);
  }
}

TEST(OxygenBelowZero, NamesTheCombinedTableAndSaysNothingOfOtherTables) {
  const std::vector<float> low = {1.0f, -2.0f};
  EXPECT_NE(warning::oxygen_below_zero(5, kDeficitRun, table_of(low, TableKind::Combined))
                .find("run 5 (DO deficit): the combined table gives"),
            std::string::npos);
  // Every section at or above zero.
  EXPECT_EQ(warning::oxygen_below_zero(3, kDeficitRun, table_of({0.0f, 7.5f}, TableKind::DissolvedOxygen)), "");
  // A table printed after a chlorides or a BOD run shows no deficit: another warning says so.
  EXPECT_EQ(warning::oxygen_below_zero(4, -1, table_of(low, TableKind::DissolvedOxygen)), "");
  EXPECT_EQ(warning::oxygen_below_zero(4, 0, table_of(low, TableKind::DissolvedOxygen)), "");
}

}  // namespace
}  // namespace estmod
