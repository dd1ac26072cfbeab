// What an uncertainty analysis found, and how it is told: the report file a
// person reads (the inputs, the sensitivity coefficients, the first-order
// error analysis and the Monte Carlo statistics as tables), the rows of the
// results file's tables sensitivity, first order and monte carlo, and a line
// per dissolved-oxygen table for the terminal summary.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/analysis/monte_carlo.h"
#include "estmod/analysis/sensitivity.h"
#include "estmod/cards/lines.h"

namespace estmod::analysis {

inline constexpr std::string_view kUncertaintyHead = "ESTMOD uncertainty analysis";
inline constexpr std::string_view kUncertaintyStart = "ESTMOD uncertainty analysis\n";

// An existing file that is an earlier report: its heading and deck lines, and
// every line ended by a line feed alone.
bool is_uncertainty_report(Lines& file);

struct UncertaintyAnalysis {
  std::string deck;  // the deck's file name
  std::string file;  // the uncertainty file's name
  std::vector<UncertainInput> inputs;
  std::vector<OutputSlot> slots;
  Sensitivity sensitivity;
  FirstOrder first_order;
  MonteCarloPlan plan;  // the samples, seed and sampling (its deck and inputs unused here)
  MonteCarloStatistics monte_carlo;
  std::optional<float> standard;  // mg/L
  float margin = 0.0f;
  std::optional<float> target() const { return standard ? std::optional<float>(*standard + margin) : std::nullopt; }
};

// The quantity of an output as the reports name it: "dissolved oxygen",
// "BOD", "lowest dissolved oxygen".
std::string slot_quantity(const OutputSlot& s);

std::string uncertainty_text(const UncertaintyAnalysis& a);

// The rows of tables sensitivity, first order and monte carlo in the results
// file's columns (run,table,section,quantity,unit,value), each ended by CR LF.
std::string uncertainty_rows(const UncertaintyAnalysis& a);

// One line per dissolved-oxygen table: its lowest mean, that section's 5th
// percentile and, with a standard, the probability that the table meets it.
std::string uncertainty_summary(const UncertaintyAnalysis& a);

// Where first order and Monte Carlo part most: the slot whose standard
// deviations differ by the most standard errors of the Monte Carlo one, and
// that many; the slot is -1 when no output has both.
struct Disagreement {
  long slot = -1;
  double errors = 0.0;
};
Disagreement largest_disagreement(const UncertaintyAnalysis& a);

}  // namespace estmod::analysis
