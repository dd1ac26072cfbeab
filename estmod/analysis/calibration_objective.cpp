// The runs of a calibration through the library: no listing, quiet, the
// parameters' factors as changes, and what the run gave held against the
// survey as the program's --observed holds it.
#include "estmod/analysis/calibration_objective.h"

#include <cmath>

#include "estmod/estmod.h"

namespace estmod::analysis {

double sum_of_squares(const std::vector<double>& residuals) {
  double s = 0.0;
  for (double r : residuals) s += r * r;
  return s;
}

// The standard deviation of the section means; a quantity observed at one
// section (or at equal means) is scaled by the size of its mean instead, and
// one observed as 0 everywhere by 1, so that no quantity's scale is 0.
double spread_of(const report::ObservedQuantity& q) {
  const double n = static_cast<double>(q.sections.size());
  double mean = 0.0;
  for (const report::ObservedSection& s : q.sections) mean += s.mean / n;
  double square = 0.0;
  for (const report::ObservedSection& s : q.sections) square += (s.mean - mean) * (s.mean - mean) / n;
  const double spread = std::sqrt(square);
  if (q.sections.size() > 1 && spread > 0.0) return spread;
  if (std::fabs(mean) > 0.0) return std::fabs(mean);
  return 1.0;
}

CalibrationObjective::CalibrationObjective(std::string_view deck, std::string name, const CalibrationSetup& setup,
                                           const Survey& survey)
    : deck_(deck), name_(std::move(name)), setup_(setup), survey_(survey) {}

void CalibrationObjective::scale_by(const report::SurveyRecord& record) {
  scales_.clear();
  for (const report::ObservedQuantity& q : record.quantities) {
    if (!q.held()) continue;
    scales_.push_back({q.quantity, spread_of(q), setup_.weights[static_cast<size_t>(q.quantity)]});
  }
}

TrialRun CalibrationObjective::run(const std::vector<double>& factors, bool inputs) const {
  Changes changes;
  for (size_t i = 0; i < setup_.parameters.size(); ++i) {
    changes.push_back(setup_.parameters[i].change);
    changes.back().factor = true;
    changes.back().value = factors[i];
  }
  return held(deck_, changes, inputs);
}

TrialRun CalibrationObjective::run_deck(std::string_view deck) const { return held(deck, {}, false); }

TrialRun CalibrationObjective::held(std::string_view deck, const Changes& changes, bool inputs) const {
  RunOptions options;
  options.quiet = true;
  options.listing = false;
  options.changes = changes;
  options.inputs = inputs;
  const Result r = estmod::run(deck, name_, options);
  runs_.fetch_add(1);
  TrialRun t;
  t.inputs = r.inputs;
  if (r.stop) {
    t.why = "the deck stopped: " + r.stop->message + " (status " + std::to_string(r.stop->status & 0xff) + ")";
    return t;
  }
  if (r.status != Status::Normal) {
    t.why = "the run ended with status " + std::to_string(exit_status(r.status) & 0xff);
    return t;
  }
  SurveyFit fit(survey_);
  for (const RunRecord& record : r.runs) {
    if (record.meaningless) {
      t.why =
          "run " + std::to_string(record.results.run) + " has a singular run matrix or a solution that is not finite";
      return t;
    }
    fit.run_ended(record);
  }
  t.record = fit.record(r.network.sections);
  t.ok = true;
  score(t);
  return t;
}

void CalibrationObjective::score(TrialRun& t) const {
  t.residuals.clear();
  size_t k = 0;
  for (const report::ObservedQuantity& q : t.record.quantities) {
    if (!q.held()) continue;
    const QuantityScale scale = k < scales_.size() ? scales_[k] : QuantityScale{q.quantity, 1.0, 1.0};
    ++k;
    const double weight = std::sqrt(scale.weight) / scale.scale;
    for (const report::ObservedSection& s : q.sections) {
      if (!std::isfinite(s.model)) {
        t.ok = false;
        t.why = "the model's " + std::string(report::observable_name(q.quantity)) + " at section " +
                std::to_string(s.section) + " is not a number";
        return;
      }
      t.residuals.push_back((static_cast<double>(s.model) - s.mean) * weight);
    }
  }
  t.objective = sum_of_squares(t.residuals);
}

}  // namespace estmod::analysis
