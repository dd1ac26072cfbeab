// The streams, the Latin hypercube and the laws of the factors. Every value is
// made with + - * / and sqrt, which IEEE 754 rounds exactly, and with frexp,
// ldexp and floor, which are exact: the same seed draws the same factors on
// every compiler and processor.
#include "estmod/analysis/sampling.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace estmod::analysis {
namespace {

// ln 2 in two parts: the first has zeros in its low bits, so k * kLn2High is
// exact for every k the functions meet.
constexpr double kLn2High = 6.93147180369123816490e-01;
constexpr double kLn2Low = 1.90821492927058770002e-10;
constexpr double kLog2E = 1.44269504088896338700e+00;

// Wichura's AS 241 (PPND16): central region, intermediate and far tails.
constexpr double kA[] = {3.3871328727963666080e0,  1.3314166789178437745e+2, 1.9715909503065514427e+3,
                         1.3731693765509461125e+4, 4.5921953931549871457e+4, 6.7265770927008700853e+4,
                         3.3430575583588128105e+4, 2.5090809287301226727e+3};
constexpr double kB[] = {1.0,
                         4.2313330701600911252e+1,
                         6.8718700749205790830e+2,
                         5.3941960214247511077e+3,
                         2.1213794301586595867e+4,
                         3.9307895800092710610e+4,
                         2.8729085735721942674e+4,
                         5.2264952788528545610e+3};
constexpr double kC[] = {1.42343711074968357734e0,  4.63033784615654529590e0, 5.76949722146069140550e0,
                         3.64784832476320460504e0,  1.27045825245236838258e0, 2.41780725177450611770e-1,
                         2.27238449892691845833e-2, 7.74545014278341407640e-4};
constexpr double kD[] = {1.0,
                         2.05319162663775882187e0,
                         1.67638483018380384940e0,
                         6.89767334985100004550e-1,
                         1.48103976427480074590e-1,
                         1.51986665636164571966e-2,
                         5.47593808499534494600e-4,
                         1.05075007164441684324e-9};
constexpr double kE[] = {6.65790464350110377720e0,  5.46378491116411436990e0,  1.78482653991729133580e0,
                         2.96560571828504891230e-1, 2.65321895265761230930e-2, 1.24266094738807843860e-3,
                         2.71155556874348757815e-5, 2.01033439929228813265e-7};
constexpr double kF[] = {1.0,
                         5.99832206555887937690e-1,
                         1.36929880922735805310e-1,
                         1.48753612908506148525e-2,
                         7.86869131145613259100e-4,
                         1.84631831751005468180e-5,
                         1.42151175831644588870e-7,
                         2.04426310338993978564e-15};

// The polynomial of degree 7 with coefficients c, at r (Horner's rule).
double poly7(const double (&c)[8], double r) {
  double s = c[7];
  for (int i = 6; i >= 0; --i) s = s * r + c[i];
  return s;
}

}  // namespace

double exact_log(double x) {
  int e = 0;
  double m = std::frexp(x, &e);  // x = m 2^e, 0.5 <= m < 1
  if (m < 0.70710678118654752440) {
    m *= 2.0;
    --e;
  }
  // log m = 2 atanh s, s = (m - 1) / (m + 1), |s| < 0.172: its series to 2e-17.
  const double s = (m - 1.0) / (m + 1.0);
  const double z = s * s;
  double series = 1.0 / 25.0;
  for (int k = 11; k >= 0; --k) series = series * z + 1.0 / (2.0 * k + 1.0);
  const double de = static_cast<double>(e);
  return de * kLn2High + (de * kLn2Low + 2.0 * s * series);
}

double exact_exp(double x) {
  const double k = std::floor(x * kLog2E + 0.5);
  const double r = (x - k * kLn2High) - k * kLn2Low;  // |r| <= 0.35
  double sum = 1.0;
  for (int n = 18; n >= 1; --n) sum = 1.0 + sum * r / n;
  return std::ldexp(sum, static_cast<int>(k));
}

double normal_quantile(double p) {
  const double q = p - 0.5;
  if (std::fabs(q) <= 0.425) {
    const double r = 0.180625 - q * q;
    return q * poly7(kA, r) / poly7(kB, r);
  }
  double r = std::sqrt(-exact_log(q < 0.0 ? p : 1.0 - p));
  double v;
  if (r <= 5.0) {
    r -= 1.6;
    v = poly7(kC, r) / poly7(kD, r);
  } else {
    r -= 5.0;
    v = poly7(kE, r) / poly7(kF, r);
  }
  return q < 0.0 ? -v : v;
}

double law_mean(const FactorLaw& law) {
  switch (law.distribution) {
    case Distribution::Normal:
    case Distribution::Lognormal:
      return 1.0;
    case Distribution::Uniform:
      return (law.low + law.high) / 2.0;
    case Distribution::Triangular:
      return (law.low + law.mode + law.high) / 3.0;
  }
  return 1.0;
}

double law_variance(const FactorLaw& law) {
  const double a = law.low, b = law.high, c = law.mode;
  switch (law.distribution) {
    case Distribution::Normal:
    case Distribution::Lognormal:
      return law.sd * law.sd;
    case Distribution::Uniform:
      return (b - a) * (b - a) / 12.0;
    case Distribution::Triangular:
      return (a * a + b * b + c * c - a * b - a * c - b * c) / 18.0;
  }
  return 0.0;
}

double factor_at(const FactorLaw& law, double u) {
  const double a = law.low, b = law.high, c = law.mode;
  switch (law.distribution) {
    case Distribution::Normal:
      return 1.0 + law.sd * normal_quantile(u);
    case Distribution::Lognormal: {
      // Mean 1 and coefficient of variation sd: sigma^2 = log(1 + sd^2), mu = -sigma^2 / 2.
      const double s2 = exact_log(1.0 + law.sd * law.sd);
      return exact_exp(-s2 / 2.0 + std::sqrt(s2) * normal_quantile(u));
    }
    case Distribution::Uniform:
      return a + (b - a) * u;
    case Distribution::Triangular:
      if (b <= a) return c;
      if (u * (b - a) < c - a) return a + std::sqrt(u * (b - a) * (c - a));
      return b - std::sqrt((1.0 - u) * (b - a) * (b - c));
  }
  return 1.0;
}

uint64_t splitmix64(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::mt19937_64 sample_engine(uint64_t seed, uint64_t stream, uint64_t k) {
  return std::mt19937_64(splitmix64(splitmix64(splitmix64(seed) ^ stream) ^ k));
}

double open_uniform(std::mt19937_64& engine) { return (static_cast<double>(engine() >> 11) + 0.5) * 0x1.0p-53; }

uint64_t below(std::mt19937_64& engine, uint64_t n) {
  const uint64_t limit = UINT64_MAX - UINT64_MAX % n;  // draws at or above it would favour the low values
  for (;;) {
    const uint64_t x = engine();
    if (x < limit) return x % n;
  }
}

Design::Design(uint64_t seed, Sampling sampling, size_t samples, size_t inputs)
    : seed_(seed), samples_(samples), inputs_(inputs) {
  if (sampling != Sampling::LatinHypercube) return;
  for (size_t j = 0; j < inputs; ++j) {
    std::vector<uint32_t> order(samples);
    std::iota(order.begin(), order.end(), 0u);
    std::mt19937_64 engine = sample_engine(seed, j + 1, 0);
    for (size_t i = samples; i > 1; --i) std::swap(order[i - 1], order[below(engine, i)]);
    strata_.push_back(std::move(order));
  }
}

std::vector<double> Design::uniforms(size_t k) const {
  std::mt19937_64 engine = sample_engine(seed_, 0, k);
  std::vector<double> u(inputs_);
  for (size_t j = 0; j < inputs_; ++j) {
    u[j] = open_uniform(engine);
    // The top of the last stratum may round to 1, where the laws have no quantile.
    if (!strata_.empty()) u[j] = std::min((strata_[j][k] + u[j]) / static_cast<double>(samples_), 1.0 - 0x1.0p-53);
  }
  return u;
}

}  // namespace estmod::analysis
