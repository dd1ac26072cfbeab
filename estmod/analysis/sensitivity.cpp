// Central differences over runs of the deck with one input moved, and the
// propagation of the inputs' variances through the slopes.
#include "estmod/analysis/sensitivity.h"

#include <cmath>
#include <limits>

#include "estmod/analysis/parallel.h"
#include "estmod/estmod.h"

namespace estmod::analysis {
namespace {

// Tells only Singular from the rest, so callers test for Ran first.
const char* state_text(SampleState s) {
  return s == SampleState::Singular ? "a run at that factor is singular or not finite" : "the deck stopped";
}

}  // namespace

Sensitivity sensitivity(const DeckText& deck, const std::vector<UncertainInput>& inputs,
                        const std::vector<OutputSlot>& slots, unsigned threads,
                        const std::function<void(size_t)>& ended) {
  const size_t m = inputs.size(), width = slots.size(), runs = 2 * m + 1;
  // Run 0 is the deck's own; run 2j + 1 input j at 1 - step, 2j + 2 at 1 + step.
  std::vector<float> values(runs * width, 0.0f);
  // Each thread writes only its own element, and they are read after for_each_index has joined
  // every thread.
  std::vector<SampleState> states(runs, SampleState::Stopped);
  for_each_index(
      runs, threads_to_use(threads),
      [&](size_t i) {
        std::vector<double> factors(m, 1.0);
        // The division pairs the runs: i = 3 and i = 4 both give input 1, the odd one at 0.99 and
        // the even one at 1.01.
        if (i > 0) factors[(i - 1) / 2] = i % 2 == 1 ? 1.0 - kSensitivityStep : 1.0 + kSensitivityStep;
        states[i] = sample_outputs(run_with_factors(deck, inputs, factors), slots, values.data() + i * width);
      },
      ended);
  Sensitivity s;
  s.base.assign(values.begin(), values.begin() + static_cast<long>(width));
  // A failed base run leaves every slope and coefficient NaN, even where both side runs succeeded.
  if (states[0] != SampleState::Ran) s.base_failed = state_text(states[0]);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (size_t j = 0; j < m; ++j) {
    const SampleState lo = states[2 * j + 1], hi = states[2 * j + 2];
    // When both sides fail, the reason of the lower run is the one kept.
    s.failed.emplace_back(lo != SampleState::Ran ? state_text(lo) : hi != SampleState::Ran ? state_text(hi) : "");
    std::vector<double> slope(width, nan), coefficient(width, nan);
    for (size_t o = 0; s.failed.back().empty() && s.base_failed.empty() && o < width; ++o) {
      const double down = values[(2 * j + 1) * width + o], up = values[(2 * j + 2) * width + o];
      // Outputs 4.9 and 5.1 give 0.2 / 0.02 = 10; over a base of 5 the coefficient is 2. A base of
      // 0 leaves it NaN.
      slope[o] = (up - down) / (2.0 * kSensitivityStep);
      if (s.base[o] != 0.0f) coefficient[o] = slope[o] / s.base[o];
    }
    s.slope.push_back(std::move(slope));
    s.coefficient.push_back(std::move(coefficient));
  }
  return s;
}

// Takes the inputs in the order sensitivity() had them. A NaN slope carries into the mean, the
// deviation and the shares of its output.
FirstOrder first_order(const Sensitivity& s, const std::vector<UncertainInput>& inputs) {
  FirstOrder f;
  const size_t width = s.base.size();
  std::vector<double> variance(width, 0.0);
  f.mean.assign(s.base.begin(), s.base.end());
  for (size_t j = 0; j < inputs.size(); ++j)
    for (size_t o = 0; o < width; ++o) {
      // Variances add without cross terms, which treats the inputs as independent. Slopes 10 and 5
      // with deviations 0.1 and 0.2 add 1 each: a variance of 2, shares of one half.
      variance[o] += s.slope[j][o] * s.slope[j][o] * law_variance(inputs[j].law);
      // A uniform law from 0.8 to 1.4 has mean 1.1, so a slope of 10 moves the mean by 1.
      f.mean[o] += s.slope[j][o] * (law_mean(inputs[j].law) - 1.0);
    }
  for (size_t o = 0; o < width; ++o) f.sd.push_back(std::sqrt(variance[o]));
  for (size_t j = 0; j < inputs.size(); ++j) {
    std::vector<double> share(width);
    for (size_t o = 0; o < width; ++o)
      share[o] = s.slope[j][o] * s.slope[j][o] * law_variance(inputs[j].law) / variance[o];
    f.share.push_back(std::move(share));
  }
  return f;
}

}  // namespace estmod::analysis
