// The run sequence that JCON sets: which constituent each stage (IPASS) of a
// deck is made for, and how STORE moves from stage to stage. STORE follows it
// and the warnings hold the run cards to it.
#pragma once

#include "estmod/results.h"

namespace estmod::sequence {

// Sequences 1 and 2 start with the BOD run: no chlorides are known, and
// stage 2 is passed over.
constexpr bool starts_with_bod(int jcon) { return jcon == 1 || jcon == 2; }

// Sequences 2 and 4 follow the deficit run with nitrogenous BOD and deficit
// runs (stages 4 and 5) and end with the combined table.
constexpr bool nitrogenous(int jcon) { return jcon == 2 || jcon == 4; }

// Whether a run at stage `stage` belongs to the nitrogenous pair: stage 4
// on, past the dissolved-oxygen table that kept the carbonaceous deficit.
constexpr bool in_nitrogenous_pair(int stage) { return stage >= 4; }

// The constituent stage `stage` (1 to 5) is made for.
constexpr Constituent expected_at(int jcon, int stage) {
  if (stage == 1) return starts_with_bod(jcon) ? Constituent::BOD : Constituent::Chlorides;
  if (stage == 2 || stage == 4) return Constituent::BOD;
  return Constituent::Deficit;
}

// The number of runs of the sequence.
constexpr int length(int jcon) { return (starts_with_bod(jcon) ? 2 : 3) + (nitrogenous(jcon) ? 2 : 0); }

}  // namespace estmod::sequence
