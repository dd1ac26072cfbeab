// The uncertainty tables of the results file: one row a number, in the
// file's six columns; a quantity that names an input with a comma in it
// (an interface slot) is quoted, as RFC 4180 has it.
#include <cmath>

#include "estmod/analysis/uncertainty_report.h"
#include "estmod/report/csv.h"

namespace estmod::analysis {
namespace {

// Collects the rows of the three tables in one text; the functions below take it by reference and
// append to it, so the order of their calls is the order in the file.
class Rows {
 public:
  void operator()(const OutputSlot& s, const char* table, const std::string& quantity, const char* unit, double v) {
    // Only the quantity is tested, since it can carry an input's name; the table names and units
    // passed in are literals without commas.
    const bool quote = quantity.find(',') != std::string::npos;
    text += std::to_string(s.run) + "," + table + "," + std::to_string(s.section) + "," + (quote ? "\"" : "") +
            quantity + (quote ? "\"" : "") + "," + unit + "," + report::csv_number(static_cast<float>(v)) + "\r\n";
  }
  std::string text;
};

// The unit of an output's value: every output is a concentration.
constexpr const char* kMg = "mg/L";

// Coefficients are indexed by input, then output, and the rows follow that order: all outputs for
// the first input, then the next.
void sensitivity_rows(const UncertaintyAnalysis& a, Rows& row) {
  for (size_t j = 0; j < a.inputs.size(); ++j)
    for (size_t o = 0; o < a.slots.size(); ++o)
      row(a.slots[o], "sensitivity", slot_quantity(a.slots[o]) + " sensitivity to " + a.inputs[j].name, "",
          a.sensitivity.coefficient[j][o]);
}

void first_order_rows(const UncertaintyAnalysis& a, Rows& row) {
  for (size_t o = 0; o < a.slots.size(); ++o) {
    const std::string q = slot_quantity(a.slots[o]);
    row(a.slots[o], "first order", q + " mean", kMg, a.first_order.mean[o]);
    row(a.slots[o], "first order", q + " standard deviation", kMg, a.first_order.sd[o]);
    // Shares are indexed by input first although the outer loop runs over outputs. They are held
    // as fractions: 0.25 is written as 25 %.
    for (size_t j = 0; j < a.inputs.size(); ++j)
      row(a.slots[o], "first order", q + " variance share of " + a.inputs[j].name, "%",
          a.first_order.share[j][o] * 100.0);
  }
}

void monte_carlo_rows(const UncertaintyAnalysis& a, Rows& row) {
  const MonteCarloStatistics& m = a.monte_carlo;
  // Stands for the analysis as a whole. Its kind has no effect on the rows, which take just the
  // run and section from a slot.
  const OutputSlot none{OutputKind::LowestOxygen};
  // Counts pass through single precision like other values, which holds whole numbers exactly up
  // to 16,777,216.
  row(none, "monte carlo", "samples", "", static_cast<double>(m.samples));
  row(none, "monte carlo", "samples ran", "", static_cast<double>(m.ran));
  row(none, "monte carlo", "samples stopped", "", static_cast<double>(m.stopped));
  row(none, "monte carlo", "samples singular", "", static_cast<double>(m.singular));
  for (size_t o = 0; o < a.slots.size(); ++o) {
    const OutputSlot& s = a.slots[o];
    // m.outputs runs parallel to a.slots, so one index serves both.
    const OutputStatistics& x = m.outputs[o];
    const std::string q = slot_quantity(s);
    row(s, "monte carlo", q + " mean", kMg, x.mean);
    row(s, "monte carlo", q + " standard deviation", kMg, x.sd);
    row(s, "monte carlo", q + " 5th percentile", kMg, x.p5);
    row(s, "monte carlo", q + " 50th percentile", kMg, x.p50);
    row(s, "monte carlo", q + " 95th percentile", kMg, x.p95);
    // These probabilities need a target to compare with, and outputs of kind Results have none
    // written.
    if (a.target() && s.kind != OutputKind::Results) {
      row(s, "monte carlo", "probability below standard", "", x.below);
      row(s, "monte carlo", "probability below standard standard error", "", x.below_se);
    }
  }
  // One pair of rows per oxygen table, with section 0 because the probability covers its sections
  // together.
  for (const MonteCarloStatistics::TableMeets& t : m.tables) {
    const OutputSlot table{OutputKind::Oxygen, t.run, 0, t.kind};
    row(table, "monte carlo", "probability every section meets standard", "", t.probability);
    row(table, "monte carlo", "probability every section meets standard standard error", "", t.se);
  }
  // The standard error is read without a test of its own, so it must be set whenever all_meet is.
  if (m.all_meet) {
    row(none, "monte carlo", "probability every section meets standard", "", *m.all_meet);
    row(none, "monte carlo", "probability every section meets standard standard error", "", *m.all_meet_se);
  }
}

}  // namespace

// A failed base run gives empty text. The test must come before the three calls, which index the
// result tables by input and output.
std::string uncertainty_rows(const UncertaintyAnalysis& a) {
  Rows row;
  if (!a.sensitivity.base_failed.empty()) return row.text;
  sensitivity_rows(a, row);
  first_order_rows(a, row);
  monte_carlo_rows(a, row);
  return row.text;
}

}  // namespace estmod::analysis
