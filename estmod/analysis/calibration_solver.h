// The bounded least-squares fit of a calibration, by Ceres' Levenberg-Marquardt
// trust region: the one file that knows the library. The residuals are
// computed by the caller, the Jacobian's columns on several threads at once.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace estmod::analysis {

struct SolverProblem {
  std::vector<double> start, low, high;  // the variables and their bounds
  size_t residuals = 0;                  // how many each point gives
  // The residuals at each of several points, computed on threads by the
  // caller; nothing for a point whose run gave no result.
  std::function<std::vector<std::optional<std::vector<double>>>(const std::vector<std::vector<double>>&)> values;
  long most_points = 0;  // the budget of points the residuals are asked for
};

struct SolverEnd {
  std::vector<double> x;  // the best point found
  double value = 0.0;     // its sum of squared residuals
  long points = 0;        // points evaluated
  long iterations = 0;    // the method's iterations
  bool failed = false;    // the library could not start, or ended in error
  std::string how;        // "converged: ...", "stopped at its budget of N runs", ...
};

SolverEnd minimize(const SolverProblem& problem);

}  // namespace estmod::analysis
