// The objective of a calibration: a run of the deck with the parameters'
// factors, held against the survey, and its residuals, each scaled by its
// quantity's spread and weighted, whose sum of squares the solver minimises.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/analysis/calibration.h"
#include "estmod/inputs.h"

namespace estmod::analysis {

// What one run gave: the survey held against it and the objective's residuals.
struct TrialRun {
  bool ok = false;
  std::string why;  // why the run gave no result to hold against the survey
  report::SurveyRecord record;
  std::vector<double> residuals;   // scaled and weighted, in record order
  double objective = 0.0;          // their sum of squares
  std::vector<InputField> inputs;  // with inputs asked for: the fields as the run read them
};

class CalibrationObjective {
 public:
  CalibrationObjective(std::string_view deck, std::string name, const CalibrationSetup& setup, const Survey& survey);

  // The run with each parameter's factor (factors in parameter order), held
  // against the survey. Safe from several threads at once.
  TrialRun run(const std::vector<double>& factors, bool inputs = false) const;
  // The run of another deck's text (the calibrated deck) with no change.
  TrialRun run_deck(std::string_view deck) const;
  // The scales of each quantity, from the spread of its observed means; set
  // before the runs whose residuals count.
  void scale_by(const report::SurveyRecord& record);
  // The trial's residuals and objective from its record, by the scales set.
  void score(TrialRun& t) const;
  const std::vector<QuantityScale>& scales() const { return scales_; }
  long runs() const { return runs_.load(); }

 private:
  TrialRun held(std::string_view deck, const Changes& changes, bool inputs) const;

  std::string deck_;
  std::string name_;
  const CalibrationSetup& setup_;
  const Survey& survey_;
  std::vector<QuantityScale> scales_;
  mutable std::atomic<long> runs_{0};
};

// The sum of squares of the residuals, and the scale of one quantity's observed means.
double sum_of_squares(const std::vector<double>& residuals);
double spread_of(const report::ObservedQuantity& q);

}  // namespace estmod::analysis
