// The uncertainty of a calibration's estimates, by the linear approximation
// at the optimum: the covariance s^2 (J'J)^-1 from the Jacobian J of the
// residuals in the factors and the residual variance s^2, its 95% intervals
// (Student's t), the high correlations and the parameters left undetermined.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "estmod/analysis/calibration.h"

namespace estmod::analysis {

// One column of J: the residuals' derivatives in one factor; ok false when
// the runs beside the estimate gave no result.
struct JacobianColumn {
  bool ok = true;
  std::vector<double> derivatives;
};

// The intervals, correlations and undetermined parameters of fitted, whose
// factors are the estimates, from the columns and the residuals at the optimum.
void estimate_uncertainty(std::vector<FittedParameter>& fitted, const std::vector<CalibrationParameter>& bounds,
                          const std::vector<JacobianColumn>& jacobian, const std::vector<double>& residuals,
                          std::vector<Correlation>& correlations, double& variance);

// The 97.5% point of Student's t with degrees of freedom (from 1).
double t_quantile(long degrees);

}  // namespace estmod::analysis
