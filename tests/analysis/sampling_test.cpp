// The random numbers of the uncertainty analysis: the hand-written log, exp
// and normal quantile against the library's, the laws' quantiles against
// their own means and variances, and the per-sample streams and Latin
// hypercube strata independent of the order in which samples are asked for.
#include "estmod/analysis/sampling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>

namespace estmod::analysis {
namespace {

// How many doubles lie between a and b.
int64_t ulps(double a, double b) {
  int64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x > y ? x - y : y - x;
}

TEST(ExactFunctions, LogAndExpWithinTwoUlpsOfTheLibrary) {
  int64_t worst_log = 0, worst_exp = 0;
  for (double x = 1e-300; x < 1e300; x *= 1.0137) worst_log = std::max(worst_log, ulps(exact_log(x), std::log(x)));
  for (double x : {0.5, 0.70710678118654746, 0.70710678118654757, 1.0 - 1e-16, 1.0 + 2e-16, 2.0})
    worst_log = std::max(worst_log, ulps(exact_log(x), std::log(x)));
  for (double x = -700.0; x < 700.0; x += 0.0731) worst_exp = std::max(worst_exp, ulps(exact_exp(x), std::exp(x)));
  for (double x : {-1e-9, 0.0, 1e-9, 0.3465, -0.3466}) worst_exp = std::max(worst_exp, ulps(exact_exp(x), std::exp(x)));
  EXPECT_LE(worst_log, 2);
  EXPECT_LE(worst_exp, 2);
  EXPECT_EQ(exact_log(1.0), 0.0);
  EXPECT_EQ(exact_exp(0.0), 1.0);
}

TEST(ExactFunctions, NormalQuantileInvertsTheNormalDistribution) {
  // Phi(normal_quantile(p)) = p, with Phi from the library's erfc: in the
  // central region, both tails, and the far tails beyond r = 5.
  for (double p : {1e-300, 1e-20, 1e-12, 1e-6, 0.001, 0.02425, 0.075, 0.3, 0.5, 0.6, 0.92, 0.975, 0.999999}) {
    const double x = normal_quantile(p);
    const double phi = 0.5 * std::erfc(-x / std::sqrt(2.0));
    EXPECT_NEAR(phi / p, 1.0, 1e-13) << "p " << p;
  }
  // Symmetric where 1 - p is exact.
  for (double p : {0.25, 0.0625, 0.001953125, 0x1.0p-30})
    EXPECT_EQ(normal_quantile(1.0 - p), -normal_quantile(p)) << "p " << p;
  EXPECT_EQ(normal_quantile(0.5), 0.0);
  EXPECT_NEAR(normal_quantile(0.975), 1.959963984540054, 1e-15);
}

TEST(FactorLaws, QuantilesHaveTheLawsMeanAndVariance) {
  const FactorLaw laws[] = {
      {Distribution::Normal, 0.1},
      {Distribution::Lognormal, 0.3},
      {Distribution::Uniform, 0.0, 0.8, 1.0, 1.1},
      {Distribution::Triangular, 0.0, 0.7, 1.0, 1.6},
      {Distribution::Triangular, 0.0, 1.0, 1.0, 1.2},  // the mode at the low end
  };
  for (const FactorLaw& law : laws) {
    // The mean and variance of factor_at(U) by the midpoint rule over u.
    const int n = 200000;
    double sum = 0.0, squares = 0.0;
    for (int i = 0; i < n; ++i) {
      const double f = factor_at(law, (i + 0.5) / n);
      sum += f;
      squares += f * f;
    }
    const double mean = sum / n, variance = squares / n - mean * mean;
    EXPECT_NEAR(mean, law_mean(law), 1e-5) << static_cast<int>(law.distribution);
    EXPECT_NEAR(variance / law_variance(law), 1.0, 2e-3) << static_cast<int>(law.distribution);
  }
  // The quantiles are monotone and stay within a bounded law's ends.
  const FactorLaw tri{Distribution::Triangular, 0.0, 0.7, 1.0, 1.6};
  EXPECT_DOUBLE_EQ(factor_at(tri, 0.5 * (1.0 - 0.7) / (1.6 - 0.7) * 2.0), 1.0);
  EXPECT_GT(factor_at(tri, 1e-12), 0.7);
  EXPECT_LT(factor_at(tri, 1.0 - 1e-12), 1.6);
}

TEST(Design, SampleStreamsDoNotDependOnWhichSamplesAreAsked) {
  for (Sampling s : {Sampling::Random, Sampling::LatinHypercube}) {
    const Design a(7, s, 50, 3), b(7, s, 50, 3), other(8, s, 50, 3);
    const std::vector<double> late = b.uniforms(49);
    EXPECT_EQ(a.uniforms(49), late);
    EXPECT_EQ(a.uniforms(0), b.uniforms(0));
    EXPECT_NE(a.uniforms(0), other.uniforms(0));
    EXPECT_NE(a.uniforms(0), a.uniforms(1));
  }
}

TEST(Design, LatinHypercubePutsOneSampleInEveryStratumOfEveryInput) {
  const size_t n = 97;
  const Design lhs(3, Sampling::LatinHypercube, n, 4), random(3, Sampling::Random, n, 4);
  for (size_t j = 0; j < 4; ++j) {
    std::set<size_t> strata, random_strata;
    for (size_t k = 0; k < n; ++k) {
      const double u = lhs.uniforms(k)[j];
      ASSERT_GT(u, 0.0);
      ASSERT_LT(u, 1.0);
      strata.insert(static_cast<size_t>(u * n));
      random_strata.insert(static_cast<size_t>(random.uniforms(k)[j] * n));
    }
    EXPECT_EQ(strata.size(), n) << "input " << j;
    EXPECT_LT(random_strata.size(), n) << "random sampling leaves strata empty";
  }
  // The inputs' permutations differ from one another.
  EXPECT_NE(static_cast<size_t>(lhs.uniforms(0)[0] * n), static_cast<size_t>(lhs.uniforms(0)[1] * n));
}

}  // namespace
}  // namespace estmod::analysis
