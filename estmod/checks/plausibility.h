// The test of one value against the plausible range of its quantity (the
// ranges are the catalogue's, one for each kind of quantity a card holds
// that has one).
#pragma once

#include "estmod/cards/catalogue.h"

namespace estmod {

// Inside the range (zero counts as inside where the range allows it).
inline bool plausible(const Range& r, float value) {
  if (value == 0.0f && r.zero_allowed) return true;
  return value >= r.low && value <= r.high;
}

}  // namespace estmod
