// Allowed loads rounded down to a precision a permit is written in, and the
// run that proves the rounded loads still meet the target.
#pragma once

#include <string>
#include <vector>

#include "estmod/analysis/allocation.h"

namespace estmod::analysis {

struct Rounded {
  std::string impossible;    // why the rounded loads could not be run; empty when they were
  int status = 0;            // not 0 when that run could not be repeated: its exit status
  double step = 1.0;         // lb/day
  std::vector<float> loads;  // per card, as the rewritten card reads it
  Place lowest;              // of the run at those loads
  int runs = 0;
};

// The loads rounded down to whole multiples of step (lb/day), then, while a
// run at them misses the target, every load lowered by one more step.
Rounded round_down(const std::vector<float>& allowed, double step, const std::vector<OxygenTable>& before, float target,
                   DeckRuns& runs, const Punch& punch);

}  // namespace estmod::analysis
