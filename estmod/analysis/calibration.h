// The calibration of a deck against a field survey as a library call: the
// parameters to fit (each a factor on fields of the deck, within bounds), and
// the plain record of the fit: estimates, intervals, the fit before and after.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/analysis/survey.h"
#include "estmod/cards/changeset.h"
#include "estmod/change.h"
#include "estmod/report/observed.h"

namespace estmod::analysis {

// One factor to fit: every field the change names is the deck's value times it.
struct CalibrationParameter {
  Change change;     // a factor change; its value is what a trial sets
  double low = 0.0;  // the bounds, factors on the deck's value
  double high = 0.0;
  long line = 0;     // its line in the calibration file; 0 when built otherwise
  std::string name;  // "KA(*)@3", as the report names it
};

struct CalibrationSetup {
  std::vector<CalibrationParameter> parameters;
  // The weight of each quantity's residuals, in Observable order.
  std::array<double, report::kObservables> weights{1.0, 1.0, 1.0, 1.0, 1.0};
};

struct CalibrationProgress {
  long iteration = 0;  // trial points of the solver so far
  long runs = 0;       // model runs so far
  double objective = 0.0;
};

struct CalibrationOptions {
  unsigned threads = 0;  // 0: every core
  long most_runs = 0;    // the solver's budget of runs; 0: 40 a parameter and 100
  // Told of each trial point, one call at a time; may be empty.
  std::function<void(const CalibrationProgress&)> progress;
};

struct FittedParameter {
  std::string name;
  int fields = 0;            // fields of the deck it scales
  double deck_lowest = 0.0;  // their values in the deck (equal when one value)
  double deck_highest = 0.0;
  double factor = 1.0;  // the estimate
  double low95 = 0.0;   // its approximate 95% interval, as factors; NaN without one
  double high95 = 0.0;
  bool on_bound = false;     // the estimate sits on a bound
  std::string undetermined;  // why the survey cannot determine it; empty when it can
};

struct Correlation {
  size_t first = 0, second = 0;  // indices of the parameters
  double r = 0.0;
};

// Why a quantity's residuals count as they do in the objective.
struct QuantityScale {
  report::Observable quantity = report::Observable::Chlorides;
  double scale = 1.0;   // the residuals are divided by it
  double weight = 1.0;  // and their squares multiplied by it
};

struct CalibrationRecord {
  bool fitted = false;
  std::string failure;  // why nothing could be fitted
  int status = 0;       // the exit status the fit gives: 0, or that of the failure
  std::vector<FittedParameter> parameters;
  std::vector<Correlation> correlations;  // |r| above 0.9
  std::vector<QuantityScale> scales;
  report::SurveyRecord before;  // the deck's own run against the survey
  report::SurveyRecord after;   // the run of the calibrated deck against it
  double objective_before = 0.0;
  double objective_after = 0.0;
  long observations = 0;           // residuals of the objective: observed (section, quantity) pairs
  double residual_variance = 0.0;  // objective / (observations - parameters), at the optimum
  long runs = 0;                   // model runs in all
  long solver_runs = 0;            // of them the solver's trial points
  long failed_trials = 0;          // trial points whose run gave no result
  std::string failed_trial;        // why the first of them gave none
  std::string solver_end;          // how the solver ended
  std::string calibrated_deck;     // the deck with the fitted factors punched in
  std::vector<Misfit> misfits;     // fitted values its columns could not hold exactly
};

// The fit of the deck (its text; name: for diagnostics) to the survey. A
// fit that cannot be made (fewer observations than parameters, a deck
// whose own run gives no result to hold against the survey) comes back
// with fitted false and failure saying why.
CalibrationRecord calibrate(std::string_view deck, const std::string& name, const CalibrationSetup& setup,
                            const Survey& survey, const CalibrationOptions& options = {});

}  // namespace estmod::analysis
