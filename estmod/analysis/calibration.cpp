// The steps of a calibration: the deck's own run against the survey (which
// fixes the scales and the deck's values), the solver over the logarithms of
// the factors within their bounds, the Jacobian at the optimum, the
// calibrated deck punched and its run held against the survey again.
#include "estmod/analysis/calibration.h"

#include <cmath>
#include <mutex>

#include "estmod/analysis/calibration_deck.h"
#include "estmod/analysis/calibration_objective.h"
#include "estmod/analysis/calibration_solver.h"
#include "estmod/analysis/calibration_statistics.h"
#include "estmod/analysis/parallel.h"
#include "estmod/cards/stop.h"

namespace estmod::analysis {
namespace {

// The step of the Jacobian's central differences, relative to each factor.
constexpr double kJacobianStep = 0.01;

// Takes the record by value, so what calibrate has gathered so far (run counts, scales, estimates)
// is returned along with the reason. The caller has to bring runs up to date first, as nothing is
// counted here.
CalibrationRecord not_fitted(CalibrationRecord r, const std::string& why) {
  r.fitted = false;
  r.failure = why;
  r.status = kExitFiles;
  return r;
}

// Whether the field the run read is one the change scales.
bool scaled_by(const InputField& f, const Change& c) {
  // A zero in the change's section, slot, run or card matches everything; any other value must
  // agree. A change for sections 2 to 4 with run 0 takes a changed field in section 3 of whatever
  // run, but not one in section 5.
  return f.changed && f.field == c.field && (c.first == 0 || (f.section >= c.first && f.section <= c.last)) &&
         (c.slot == 0 || f.slot == c.slot) && (c.run == 0 || f.run == c.run) && (c.card == 0 || f.card == c.card);
}

// Keeps one entry for each parameter, in the setup's order, even where no field matches; calibrate
// later fills in the estimates by the same index.
std::vector<FittedParameter> deck_values(const CalibrationSetup& setup, const std::vector<InputField>& inputs) {
  std::vector<FittedParameter> out;
  for (const CalibrationParameter& p : setup.parameters) {
    FittedParameter& f = out.emplace_back();
    f.name = p.name;
    for (const InputField& in : inputs) {
      if (!scaled_by(in, p.change)) continue;
      // The first match sets both ends, since the zeros they start from are not deck values.
      // Matches of 0.3, 0.2 and 0.5 give a lowest of 0.2, a highest of 0.5 and 3 fields.
      f.deck_lowest = f.fields == 0 ? in.value : std::fmin(f.deck_lowest, in.value);
      f.deck_highest = f.fields == 0 ? in.value : std::fmax(f.deck_highest, in.value);
      ++f.fields;
    }
  }
  return out;
}

// The trial points of the solver, run on threads, and what they gave.
class Trials {
 public:
  Trials(const CalibrationObjective& objective, const CalibrationOptions& options, size_t residuals)
      : objective_(objective), options_(options), residuals_(residuals) {}

  // Gives one entry for each point, in the order asked for, whichever thread finishes first; a
  // point whose run failed stays empty.
  std::vector<std::optional<std::vector<double>>> values(const std::vector<std::vector<double>>& points) {
    std::vector<std::optional<std::vector<double>>> v(points.size());
    for_each_index(points.size(), threads_to_use(options_.threads), [&](size_t i) {
      std::vector<double> factors;
      // The solver moves in logarithms of the factors, so a coordinate of 0 is the deck's own
      // value and no trial factor can be negative.
      for (double x : points[i]) factors.push_back(std::exp(x));
      TrialRun t = objective_.run(factors);
      // The solver was told a fixed number of residuals, so a run that yields another number is
      // counted as a failure rather than passed on with its entries out of step.
      if (t.ok && t.residuals.size() != residuals_) {
        t.ok = false;
        t.why = "the run held fewer observations against the survey than the deck's own run";
      }
      if (t.ok) {
        // best_ is shared by all the threads. This lock ends with its branch, and failed() takes
        // the same mutex itself, so it must not be called while the lock is held.
        const std::lock_guard<std::mutex> held(lock_);
        best_ = std::fmin(best_, t.objective);
        v[i] = std::move(t.residuals);
      } else {
        failed(t.why);
      }
    });
    // Goes up once for each batch of points, not once for each point. This and the progress call
    // come after the threaded loop, so the callback is told from one place at a time, with an
    // infinite objective until some trial succeeds.
    ++iterations_;
    if (options_.progress) options_.progress({iterations_, objective_.runs(), best_});
    return v;
  }

  long failed_count() const { return failed_; }
  const std::string& first_failure() const { return first_; }

 private:
  void failed(const std::string& why) {
    const std::lock_guard<std::mutex> held(lock_);
    // Only the first failure to get the lock leaves its reason; later ones are just counted.
    if (failed_++ == 0) first_ = why;
  }
  const CalibrationObjective& objective_;
  const CalibrationOptions& options_;
  size_t residuals_;
  long iterations_ = 0;
  double best_ = HUGE_VAL;
  std::mutex lock_;
  long failed_ = 0;
  std::string first_;
};

// The columns of the Jacobian at the factors, by central differences (one
// side where the other's run gives no result), 2 runs a parameter on threads.
std::vector<JacobianColumn> jacobian(const CalibrationObjective& objective, const std::vector<double>& factors,
                                     const std::vector<double>& at, const CalibrationOptions& options) {
  const size_t n = factors.size();
  std::vector<TrialRun> runs(2 * n);
  for_each_index(2 * n, threads_to_use(options.threads), [&](size_t k) {
    std::vector<double> f = factors;
    // Runs 2i and 2i+1 are the upper and lower side of parameter i, so k = 5 is the lower side of
    // parameter 2. Each index works on its own copy of the factors and writes its own slot, which
    // needs no lock.
    f[k / 2] *= k % 2 == 0 ? 1.0 + kJacobianStep : 1.0 - kJacobianStep;
    runs[k] = objective.run(f);
  });
  std::vector<JacobianColumn> columns(n);
  for (size_t i = 0; i < n; ++i) {
    const TrialRun& up = runs[2 * i];
    const TrialRun& down = runs[2 * i + 1];
    // Residuals are subtracted position by position, so a side with another number of them than
    // the optimum is treated as having given no result.
    const bool up_ok = up.ok && up.residuals.size() == at.size();
    const bool down_ok = down.ok && down.residuals.size() == at.size();
    // The derivatives are by the factor itself, not its logarithm. A factor of 0.8 has h = 0.008
    // and runs at 0.808 and 0.792, whose difference is divided by 0.016.
    const double h = factors[i] * kJacobianStep;
    JacobianColumn& c = columns[i];
    c.ok = (up_ok || down_ok) && h > 0.0;
    if (!c.ok) continue;
    for (size_t k = 0; k < at.size(); ++k) {
      if (up_ok && down_ok)
        c.derivatives.push_back((up.residuals[k] - down.residuals[k]) / (2.0 * h));
      else
        c.derivatives.push_back(up_ok ? (up.residuals[k] - at[k]) / h : (at[k] - down.residuals[k]) / h);
    }
  }
  return columns;
}

SolverProblem problem_of(const CalibrationSetup& setup, long most_runs, size_t residuals) {
  SolverProblem p;
  for (const CalibrationParameter& c : setup.parameters) {
    // The logarithm of 1, the deck's own value. Bounds of 0.5 and 2 become about -0.693 and 0.693,
    // so halving and doubling lie equally far from the start; both bounds must be above 0.
    p.start.push_back(0.0);
    p.low.push_back(std::log(c.low));
    p.high.push_back(std::log(c.high));
  }
  const long n = static_cast<long>(setup.parameters.size());
  p.most_points = most_runs > 0 ? most_runs : 40 * n + 100;
  p.residuals = residuals;
  return p;
}

}  // namespace

CalibrationRecord calibrate(std::string_view deck, const std::string& name, const CalibrationSetup& setup,
                            const Survey& survey, const CalibrationOptions& options) {
  CalibrationRecord rec;
  const size_t n = setup.parameters.size();
  CalibrationObjective objective(deck, name, setup, survey);
  // All factors at 1 leave the deck as it is. The scales come from this run, so it must be scored
  // after scale_by, and both must come before any trial, or the objectives would not be
  // comparable.
  TrialRun own = objective.run(std::vector<double>(n, 1.0), true);
  rec.runs = objective.runs();
  if (!own.ok) return not_fitted(rec, "the deck's own run gives no result to hold against the survey: " + own.why);
  objective.scale_by(own.record);
  objective.score(own);
  rec.before = own.record;
  rec.scales = objective.scales();
  rec.objective_before = own.objective;
  rec.parameters = deck_values(setup, own.inputs);
  rec.observations = static_cast<long>(own.residuals.size());
  if (rec.observations == 0) return not_fitted(rec, "the survey observes no section of a quantity the deck computes");
  // As many observations as parameters is still accepted.
  if (rec.observations < static_cast<long>(n))
    return not_fitted(rec, "the survey gives " + std::to_string(rec.observations) +
                               " observed values (a quantity at a section) against the model, fewer than the " +
                               std::to_string(n) + " parameters to fit");

  // Must stay in scope while the solver runs, because minimize() is a function taken from it.
  const SolverModule module;
  if (module.minimize() == nullptr) return not_fitted(rec, "the solver module cannot be loaded: " + module.why());
  Trials trials(objective, options, own.residuals.size());
  SolverProblem problem = problem_of(setup, options.most_runs, own.residuals.size());
  problem.values = [&trials](const std::vector<std::vector<double>>& points) { return trials.values(points); };
  const SolverEnd end = module.minimize()(problem);
  rec.solver_runs = end.points;
  rec.solver_end = end.how;
  rec.failed_trials = trials.failed_count();
  rec.failed_trial = trials.first_failure();
  std::vector<double> factors;
  for (double x : end.x) factors.push_back(std::exp(x));
  // Estimates are recorded before the solver's failure is tested, so a record that is not fitted
  // can still show where the solver stopped.
  for (size_t i = 0; i < n; ++i) {
    rec.parameters[i].factor = factors[i];
    const double lo = setup.parameters[i].low, hi = setup.parameters[i].high;
    // Passing through log and exp can shift a factor slightly off its bound, hence the relative
    // tolerance: with a high bound of 2, anything from 1.999998 up counts as on it.
    rec.parameters[i].on_bound = factors[i] <= lo * (1.0 + 1e-6) || factors[i] >= hi * (1.0 - 1e-6);
  }
  if (end.failed || !std::isfinite(end.value)) {
    rec.runs = objective.runs();
    return not_fitted(rec, "the solver " + end.how +
                               (rec.failed_trial.empty() ? std::string() : "; a trial point: " + rec.failed_trial));
  }

  // Run again at the estimates because the solver's end gives the point and its value, while the
  // Jacobian needs the residuals there.
  TrialRun best = objective.run(factors);
  if (!best.ok) {
    rec.runs = objective.runs();
    return not_fitted(rec, "the run at the estimates gives no result: " + best.why);
  }
  const std::vector<JacobianColumn> columns = jacobian(objective, factors, best.residuals, options);
  estimate_uncertainty(rec.parameters, setup.parameters, columns, best.residuals, rec.correlations,
                       rec.residual_variance);

  CalibratedDeck written = punch_factors(deck, name, setup, factors);
  rec.calibrated_deck = std::move(written.text);
  rec.misfits = std::move(written.misfits);
  // The card columns may not hold a fitted value exactly, so the fit reported as after is that of
  // the punched text, not of the factors used above.
  TrialRun after = objective.run_deck(rec.calibrated_deck);
  rec.runs = objective.runs();
  if (!after.ok) return not_fitted(rec, "the calibrated deck's run gives no result: " + after.why);
  rec.after = after.record;
  rec.objective_after = after.objective;
  rec.fitted = true;
  return rec;
}

}  // namespace estmod::analysis
