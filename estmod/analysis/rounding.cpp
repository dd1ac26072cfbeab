// Rounding allowed loads down for a permit. Rounding down only lowers loads,
// so the run at them meets the target where every response is a fall of DO
// with load; the run is made all the same, and a miss lowers the loads again.
#include "estmod/analysis/rounding.h"

#include <algorithm>
#include <cmath>

namespace estmod::analysis {
namespace {

// A run at loads rounded down misses the target only by single precision's
// hair: a few lowerings end it, and this many mean it cannot be ended.
constexpr int kMostLowerings = 100;

}  // namespace

Rounded round_down(const std::vector<float>& allowed, double step, const std::vector<OxygenTable>& before, float target,
                   DeckRuns& runs, const Punch& punch) {
  Rounded r;
  r.step = step;
  std::vector<double> multiples;
  for (float a : allowed) multiples.push_back(std::isfinite(a) ? std::floor(static_cast<double>(a) / step) : 0.0);
  // Each lowering takes one step off every load; at zero the loads go no lower.
  for (;;) {
    r.loads.clear();
    bool any = false;
    for (size_t c = 0; c < multiples.size(); ++c) {
      r.loads.push_back(punch(c, std::max(0.0, multiples[c]) * step));
      any = any || multiples[c] > 0.0;
    }
    std::vector<OxygenTable> tables;
    ++r.runs;
    if (!repeat_run(runs, r.loads, before, tables, r.impossible, r.status)) return r;
    r.lowest = lowest(tables);
    if (r.lowest.oxygen >= target || !any) return r;
    if (r.runs > kMostLowerings) {
      r.impossible =
          "a run at the loads lowered by " + std::to_string(kMostLowerings) + " steps still misses the target";
      return r;
    }
    for (double& m : multiples) m -= 1.0;
  }
}

}  // namespace estmod::analysis
