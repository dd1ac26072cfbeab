// The random numbers of an uncertainty analysis: one stream per sample, fixed
// by the seed and the sample's number, and the laws that turn its uniforms into
// factors on the deck's values, written with exactly rounded operations only
// so that every build and machine draws the same factors to the last bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace estmod::analysis {

enum class Distribution { Normal, Lognormal, Uniform, Triangular };
enum class Sampling { Random, LatinHypercube };

// The law of the factor an uncertain input puts on the deck's values.
struct FactorLaw {
  Distribution distribution = Distribution::Normal;
  double sd = 0.0;                           // normal and lognormal: the factor's standard deviation (its mean is 1)
  double low = 1.0, mode = 1.0, high = 1.0;  // uniform (no mode) and triangular
};

double law_mean(const FactorLaw& law);
double law_variance(const FactorLaw& law);
// The factor whose probability of not being exceeded is u, 0 < u < 1.
double factor_at(const FactorLaw& law, double u);

// A bijective mix of 64 bits (splitmix64's finaliser after its increment).
uint64_t splitmix64(uint64_t x);
// The engine of sample k of seed; stream 0 draws the samples' uniforms, the
// others the Latin hypercube's permutations (one stream per input).
std::mt19937_64 sample_engine(uint64_t seed, uint64_t stream, uint64_t k);
// A uniform in (0, 1), never 0 nor 1: 53 bits of one draw.
double open_uniform(std::mt19937_64& engine);
// A whole number in [0, n), n > 0, without bias (rejection of the high draws).
uint64_t below(std::mt19937_64& engine, uint64_t n);

// The uniforms of every sample of an analysis: sample k's are drawn from its
// own engine, one per input in input order; a Latin hypercube then places the
// draw of input j in stratum strata[j][k] of `samples` equal strata, the
// permutation drawn from input j's own stream. Nothing depends on which
// samples are asked for, in which order or on which thread.
class Design {
 public:
  Design(uint64_t seed, Sampling sampling, size_t samples, size_t inputs);
  // The uniforms of sample k (k < samples), one per input.
  std::vector<double> uniforms(size_t k) const;

 private:
  uint64_t seed_;
  size_t samples_;
  size_t inputs_;
  std::vector<std::vector<uint32_t>> strata_;  // empty for random sampling
};

// The few functions of libm the laws need, in operations that round the same
// everywhere: within a few units in the last place of the library's.
double exact_log(double x);        // x > 0
double exact_exp(double x);        // |x| < 700
double normal_quantile(double p);  // 0 < p < 1 (Wichura's algorithm AS 241)

}  // namespace estmod::analysis
