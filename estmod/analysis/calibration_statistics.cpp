// The normal equations' matrix inverted by Gauss-Jordan elimination with
// partial pivoting, in double precision; a pivot that vanishes against the
// matrix's size leaves its parameter undetermined and out of the inverse.
#include "estmod/analysis/calibration_statistics.h"

#include <cmath>
#include <limits>

#include "estmod/analysis/calibration_objective.h"

namespace estmod::analysis {
namespace {

using Matrix = std::vector<std::vector<double>>;

// The inverse of the symmetric matrix a over the parameters kept; a kept
// parameter whose pivot vanishes is taken out (kept false) and the rest inverted again.
Matrix inverse(const Matrix& a, std::vector<bool>& kept) {
  const size_t n = a.size();
  // Each further round has one parameter fewer, so the loop ends; with none left it returns a
  // matrix of NaN.
  for (;;) {
    // Maps the rows of the reduced matrix back to the parameters' own positions.
    std::vector<size_t> at;
    for (size_t i = 0; i < n; ++i)
      if (kept[i]) at.push_back(i);
    const size_t m = at.size();
    // The matrix stands on the left and the identity on the right; the steps that turn the left
    // into the identity turn the right into the inverse.
    Matrix w(m, std::vector<double>(2 * m, 0.0));
    double largest = 0.0;
    for (size_t i = 0; i < m; ++i) {
      for (size_t j = 0; j < m; ++j) w[i][j] = a[at[i]][at[j]];
      w[i][m + i] = 1.0;
      largest = std::fmax(largest, std::fabs(w[i][i]));
    }
    // Relative to the largest diagonal element, so the test does not depend on the residuals'
    // scale.
    const double tiny = largest * 1e-12;
    bool singular = false;
    for (size_t c = 0; c < m && !singular; ++c) {
      size_t p = c;
      for (size_t r = c + 1; r < m; ++r)
        if (std::fabs(w[r][c]) > std::fabs(w[p][c])) p = r;
      // Written as a negation so that a NaN pivot is refused too. Only rows are swapped, so column
      // c still belongs to at[c]. For rows (4, 2) and (2, 1) the second pivot is 1 - 2 x 0.5 = 0:
      // the second parameter goes, and the next round gives 0.25 for the first.
      if (!(std::fabs(w[p][c]) > tiny)) {
        kept[at[c]] = false;
        singular = true;
        break;
      }
      std::swap(w[c], w[p]);
      const double pivot = w[c][c];
      for (double& x : w[c]) x /= pivot;
      for (size_t r = 0; r < m; ++r) {
        if (r == c || w[r][c] == 0.0) continue;
        // Copied first, because the loop overwrites w[r][c] on its way.
        const double f = w[r][c];
        for (size_t k = 0; k < 2 * m; ++k) w[r][k] -= f * w[c][k];
      }
    }
    if (singular) continue;
    Matrix out(n, std::vector<double>(n, std::numeric_limits<double>::quiet_NaN()));
    for (size_t i = 0; i < m; ++i)
      for (size_t j = 0; j < m; ++j) out[at[i]][at[j]] = w[i][m + j];
    return out;
  }
}

// Exact zeros are meant: a weak but real effect stays in and shows as a wide interval.
bool zero_column(const JacobianColumn& c) {
  for (double d : c.derivatives)
    if (d != 0.0) return false;
  return true;
}

}  // namespace

// The two-sided 95% point of Student's t, by which a standard error is multiplied.
double t_quantile(long degrees) {
  // Exact for one and two degrees of freedom; beyond, the Cornish-Fisher
  // expansion about the normal point: 4e-3 low at three degrees, within 1e-4
  // from ten.
  if (degrees <= 1) return 12.706204736;
  if (degrees == 2) return 4.302652730;
  const double z = 1.959963985, v = static_cast<double>(degrees);
  const double z3 = z * z * z, z5 = z3 * z * z, z7 = z5 * z * z, z9 = z7 * z * z;
  // At ten degrees the terms add up as 1.960 + 0.237 + 0.028 + 0.003, about 2.228.
  return z + (z3 + z) / (4.0 * v) + (5.0 * z5 + 16.0 * z3 + 3.0 * z) / (96.0 * v * v) +
         (3.0 * z7 + 19.0 * z5 + 17.0 * z3 - 15.0 * z) / (384.0 * v * v * v) +
         (79.0 * z9 + 776.0 * z7 + 1482.0 * z5 - 1920.0 * z3 - 945.0 * z) / (92160.0 * v * v * v * v);
}

// bounds and jacobian must follow the order of fitted, and each usable column needs a derivative
// for every residual. Correlations are appended without clearing the list.
void estimate_uncertainty(std::vector<FittedParameter>& fitted, const std::vector<CalibrationParameter>& bounds,
                          const std::vector<JacobianColumn>& jacobian, const std::vector<double>& residuals,
                          std::vector<Correlation>& correlations, double& variance) {
  const size_t n = fitted.size();
  const long degrees = static_cast<long>(residuals.size()) - static_cast<long>(n);
  // Every parameter costs a degree, even one left out below: 12 residuals and 3 parameters leave
  // 9, and a sum of squares of 18 gives 2.
  variance =
      degrees > 0 ? sum_of_squares(residuals) / static_cast<double>(degrees) : std::numeric_limits<double>::quiet_NaN();
  std::vector<bool> kept(n, true);
  for (size_t i = 0; i < n; ++i) {
    if (!jacobian[i].ok) {
      fitted[i].undetermined = "the runs beside its estimate gave no result";
      kept[i] = false;
    } else if (zero_column(jacobian[i])) {
      fitted[i].undetermined = "no observation changes with it (a field in sections no observed quantity sees)";
      kept[i] = false;
    }
  }
  Matrix normal(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j)
      if (kept[i] && kept[j])
        for (size_t k = 0; k < residuals.size(); ++k)
          normal[i][j] += jacobian[i].derivatives[k] * jacobian[j].derivatives[k];
  // Kept from before the inversion, to tell parameters dropped there from those whose reason is
  // already set.
  const std::vector<bool> seen = kept;
  const Matrix c = inverse(normal, kept);
  const double t = degrees > 0 ? t_quantile(degrees) : std::numeric_limits<double>::quiet_NaN();
  for (size_t i = 0; i < n; ++i) {
    FittedParameter& p = fitted[i];
    p.low95 = p.high95 = std::numeric_limits<double>::quiet_NaN();
    if (seen[i] && !kept[i])
      p.undetermined = "the observations cannot tell it from the other parameters (J'J is singular)";
    if (!kept[i] || degrees <= 0) continue;
    // Rounding could leave a diagonal element just below 0, hence the fmax. With a variance of
    // 0.04, an element of 0.25 and t = 2.262, the half-width is 0.226. It is added to the factor
    // itself, so the derivatives must be per unit of factor, not of its logarithm.
    const double half = t * std::sqrt(variance * std::fmax(c[i][i], 0.0));
    p.low95 = p.factor - half;
    p.high95 = p.factor + half;
    // The interval is not clipped to the bounds and stays in the report beside this reason.
    if (p.low95 <= bounds[i].low && p.high95 >= bounds[i].high)
      p.undetermined = "its 95% interval is wider than its bounds";
  }
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j) {
      if (!kept[i] || !kept[j]) continue;
      // The variance cancels out, so correlations are found even without degrees of freedom.
      // Elements 4 and 9 with 5.7 between them give 5.7 / 6 = 0.95, which is reported.
      const double r = c[i][j] / std::sqrt(c[i][i] * c[j][j]);
      if (std::fabs(r) > 0.9) correlations.push_back({i, j, r});
    }
}

}  // namespace estmod::analysis
