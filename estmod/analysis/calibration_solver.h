// The bounded least-squares fit of a calibration, by Ceres' Levenberg-Marquardt
// trust region. The fit is made in a module of its own, loaded only when a
// calibration is asked for, so that no other run loads the library and the
// many it needs; the residuals are computed by the caller, on several threads.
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

// The fit, in the module (calibration_solver.cpp).
SolverEnd minimize_by_ceres(const SolverProblem& problem);
using Minimize = SolverEnd (*)(const SolverProblem&);

// The name of the module's file, and of its one entry, which gives minimize_by_ceres.
inline constexpr const char* kSolverModule = "libestmod-calibration.so";
inline constexpr const char* kSolverEntry = "estmod_calibration_solver";

// The module loaded for one calibration and unloaded after it: from the
// directory of the running program, else from where it is installed.
class SolverModule {
 public:
  SolverModule();
  ~SolverModule();
  SolverModule(const SolverModule&) = delete;
  SolverModule& operator=(const SolverModule&) = delete;
  // Null, with why() saying so, when the module cannot be loaded.
  Minimize minimize() const { return minimize_; }
  const std::string& why() const { return why_; }

 private:
  void* handle_ = nullptr;
  Minimize minimize_ = nullptr;
  std::string why_;
};

}  // namespace estmod::analysis
