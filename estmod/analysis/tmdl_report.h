// The allocation report's statement of the BOD basis of its loads and its
// total maximum daily load: the loading capacity at the standard split into
// the allowed loads, the reserve for growth and the margin of safety, with
// the background the deck holds fixed; and their rows in the results file.
#pragma once

#include <string>

#include "estmod/analysis/allocation.h"
#include "estmod/analysis/background.h"

namespace estmod::analysis {

// The parts of the total maximum daily load, lb/day of BOD at the point
// sources (Limit only): allowed + reserve + margin = capacity.
struct TmdlParts {
  double capacity = 0.0;  // at the standard
  double allowed = 0.0;   // the wasteload allocation: the sum of the allowed loads
  double reserve = 0.0;   // for growth, and what the cards' columns cannot hold of the shares
  double margin = 0.0;    // of safety: the capacity at the standard less that at the target
};
TmdlParts tmdl_parts(const Allocation& a);

// "BOD basis: ..." lines, each ended by a line feed.
std::string bod_basis(const Background& b);

// The table, from its blank line on; standard in mg/L.
std::string tmdl_table(const Allocation& a, float standard, const Background& b);

// Its rows of table "allocation" in the results file, each ended by CR LF.
std::string tmdl_rows(const Allocation& a, const Background& b);

}  // namespace estmod::analysis
