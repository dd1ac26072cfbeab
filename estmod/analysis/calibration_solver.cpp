// Ceres over the calibration's variables (the logarithms of the factors),
// held within their bounds by a change of variable, x = centre + half-width
// sin(y), so that the solver's own bounds, whose projected line search asks
// for a Jacobian at every step, are not needed. Its Jacobian is by central
// differences, every displaced point of an iteration run at once; a point
// whose run gave no result is a step the trust region refuses. An exception
// from the residuals is kept, the solve stopped, and thrown again here.
#include "estmod/analysis/calibration_solver.h"

// Ceres' headers take <iostream> through its logging library, whose static
// stream initialiser would run before main in every program that links this
// file; nothing here writes to the standard streams, so the streams' header
// is kept out (its guard defined) and only <istream> and <ostream>, which the
// logging library's types need, are taken.
#include <istream>
#include <ostream>
#ifndef _GLIBCXX_IOSTREAM
#define _GLIBCXX_IOSTREAM 1  // NOLINT(bugprone-reserved-identifier): the library's guard, on purpose
#endif
#include <ceres/ceres.h>

#include <cmath>
#include <exception>
#include <mutex>

namespace estmod::analysis {
namespace {

// The central-difference step of the Jacobian, in the solver's variables.
constexpr double kJacobianStep = 1e-3;

struct Evaluation {
  explicit Evaluation(const SolverProblem& p) : problem(p) {}
  const SolverProblem& problem;
  long points = 0;
  std::exception_ptr error;

  // The variable that the solver's y stands for, and the y of a variable.
  double x_of(size_t i, double y) const {
    const double centre = (problem.low[i] + problem.high[i]) / 2.0, half = (problem.high[i] - problem.low[i]) / 2.0;
    return std::fmin(problem.high[i], std::fmax(problem.low[i], centre + half * std::sin(y)));
  }
  // A start on a bound is taken a little inside it, where sin has a slope.
  double y_of(size_t i, double x) const {
    const double centre = (problem.low[i] + problem.high[i]) / 2.0, half = (problem.high[i] - problem.low[i]) / 2.0;
    return std::asin(std::fmin(0.999, std::fmax(-0.999, (x - centre) / half)));
  }
};

class Residuals final : public ceres::CostFunction {
 public:
  explicit Residuals(Evaluation& e) : e_(e) {
    set_num_residuals(static_cast<int>(e.problem.residuals));
    mutable_parameter_block_sizes()->push_back(static_cast<int32_t>(e.problem.start.size()));
  }

  bool Evaluate(double const* const* parameters, double* residuals, double** jacobians) const override {
    if (e_.error) return false;
    try {
      return evaluate(parameters[0], residuals, jacobians != nullptr ? jacobians[0] : nullptr);
    } catch (...) {
      e_.error = std::current_exception();
      return false;
    }
  }

 private:
  bool evaluate(const double* at, double* residuals, double* jacobian) const {
    const size_t n = e_.problem.start.size(), m = e_.problem.residuals;
    std::vector<std::vector<double>> points(1, std::vector<double>(at, at + n));
    if (jacobian != nullptr) {
      for (size_t i = 0; i < n; ++i)
        for (double side : {1.0, -1.0}) {
          points.push_back(points[0]);
          points.back()[i] += side * kJacobianStep;
        }
    }
    for (std::vector<double>& p : points)
      for (size_t i = 0; i < n; ++i) p[i] = e_.x_of(i, p[i]);
    const std::vector<std::optional<std::vector<double>>> v = e_.problem.values(points);
    e_.points += static_cast<long>(points.size());
    if (!v[0]) return false;
    for (size_t k = 0; k < m; ++k) residuals[k] = (*v[0])[k];
    if (jacobian == nullptr) return true;
    for (size_t i = 0; i < n; ++i) {
      const std::optional<std::vector<double>>& up = v[1 + 2 * i];
      const std::optional<std::vector<double>>& down = v[2 + 2 * i];
      if (!up && !down) return false;
      for (size_t k = 0; k < m; ++k) {
        double d = 0.0;
        if (up && down)
          d = ((*up)[k] - (*down)[k]) / (2.0 * kJacobianStep);
        else
          d = up ? ((*up)[k] - residuals[k]) / kJacobianStep : (residuals[k] - (*down)[k]) / kJacobianStep;
        jacobian[k * n + i] = d;
      }
    }
    return true;
  }

  Evaluation& e_;
};

// Ends the solve at the budget of runs, or once the residuals have failed.
class Budget final : public ceres::IterationCallback {
 public:
  explicit Budget(const Evaluation& e) : e_(e) {}
  ceres::CallbackReturnType operator()(const ceres::IterationSummary&) override {
    if (e_.error) return ceres::SOLVER_ABORT;
    if (e_.points >= e_.problem.most_points) {
      reached = true;
      return ceres::SOLVER_TERMINATE_SUCCESSFULLY;
    }
    return ceres::SOLVER_CONTINUE;
  }
  bool reached = false;

 private:
  const Evaluation& e_;
};

std::string ending(const ceres::Solver::Summary& s) {
  switch (s.termination_type) {
    case ceres::CONVERGENCE:
      return "converged: " + s.message;
    case ceres::NO_CONVERGENCE:
      return "did not converge within its iterations";
    case ceres::USER_SUCCESS:
      return "converged";
    case ceres::FAILURE:
    case ceres::USER_FAILURE:
      break;
  }
  return "failed: " + s.message;
}

}  // namespace

SolverEnd minimize_by_ceres(const SolverProblem& problem) {
  Evaluation e(problem);
  std::vector<double> y;
  for (size_t i = 0; i < problem.start.size(); ++i) y.push_back(e.y_of(i, problem.start[i]));
  ceres::Problem::Options owned;
  owned.cost_function_ownership = ceres::DO_NOT_TAKE_OWNERSHIP;
  ceres::Problem p(owned);
  Residuals residuals(e);
  p.AddResidualBlock(&residuals, nullptr, y.data());
  Budget budget(e);
  ceres::Solver::Options o;
  o.minimizer_type = ceres::TRUST_REGION;
  o.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  o.linear_solver_type = ceres::DENSE_QR;
  o.max_num_iterations = 100;
  o.function_tolerance = 1e-8;
  o.gradient_tolerance = 1e-14;
  o.parameter_tolerance = 1e-7;
  o.num_threads = 1;  // the residuals run their own threads
  o.logging_type = ceres::SILENT;
  o.minimizer_progress_to_stdout = false;
  o.callbacks.push_back(&budget);
  o.update_state_every_iteration = true;
  ceres::Solver::Summary summary;
  ceres::Solve(o, &p, &summary);
  if (e.error) std::rethrow_exception(e.error);
  SolverEnd end;
  for (size_t i = 0; i < y.size(); ++i) end.x.push_back(e.x_of(i, y[i]));
  end.value = 2.0 * summary.final_cost;  // Ceres' cost is half the sum of squares
  end.points = e.points;
  end.iterations = static_cast<long>(summary.iterations.size());
  end.failed = summary.termination_type == ceres::FAILURE || summary.termination_type == ceres::USER_FAILURE;
  end.how =
      budget.reached ? "stopped at its budget of " + std::to_string(problem.most_points) + " runs" : ending(summary);
  return end;
}

}  // namespace estmod::analysis

// The module's one entry: the fit, looked up by name once the module is loaded.
extern "C" __attribute__((visibility("default"))) estmod::analysis::Minimize estmod_calibration_solver() {
  return &estmod::analysis::minimize_by_ceres;
}
