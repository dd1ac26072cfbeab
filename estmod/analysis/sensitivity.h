// Sensitivity coefficients of every output to every uncertain input by central
// differences, and the first-order error analysis made from them: each
// output's standard deviation from the inputs' variances, and each input's
// share of that variance.
#pragma once

#include <string>
#include <vector>

#include "estmod/analysis/monte_carlo.h"

namespace estmod::analysis {

// The step of the central differences, as a fraction of the deck's value.
// The model reads and computes in single precision (a relative rounding of
// 6e-8): a step of 1e-4 leaves the difference of two outputs only a few
// hundred roundings wide, while a step of 1% keeps the rounding near 1e-5 of
// the coefficient and the truncation of a smooth output's curvature near 1e-4
// (on the tidal example 1 % and 0.1 % agree to four figures; 0.01 % and 10 %
// both move the third).
inline constexpr double kSensitivityStep = 0.01;

struct Sensitivity {
  std::vector<float> base;  // the outputs of the deck's own run, one per slot
  // Per input, per slot: the change of the output per unit of the factor
  // (d output / d factor at 1), and the normalised coefficient, that over the
  // output (relative change of the output over relative change of the input).
  std::vector<std::vector<double>> slope;
  std::vector<std::vector<double>> coefficient;
  // Per input: why its differences could not be made ("" when they were): a
  // run at one side stopped or was singular.
  std::vector<std::string> failed;
  std::string base_failed;  // why the deck's own run gives no outputs ("" when it does)
};

// The runs at 1 - step and 1 + step of each input (the others at 1), on up
// to `threads` threads; ended(count) after each run, one call at a time.
Sensitivity sensitivity(const DeckText& deck, const std::vector<UncertainInput>& inputs,
                        const std::vector<OutputSlot>& slots, unsigned threads,
                        const std::function<void(size_t)>& ended = {});

struct FirstOrder {
  std::vector<double> mean;                // base + the slopes times the inputs' mean shifts
  std::vector<double> sd;                  // sqrt of the sum over inputs of slope^2 variance
  std::vector<std::vector<double>> share;  // per input, per slot: its part of the variance (they add to 1)
};

FirstOrder first_order(const Sensitivity& s, const std::vector<UncertainInput>& inputs);

}  // namespace estmod::analysis
