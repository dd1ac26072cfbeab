// The two stops for a network the model cannot compute. The listing already
// says why; the stop tells the driver where in the deck it went wrong.
#pragma once

#include "estmod/stop.h"

namespace estmod {

// Slot `slot` of section `section` has a nonzero area (as punched) and a
// neighbour below 1.
Stop area_without_neighbour(int section, int slot, float area, int neighbour);

// `count` interface slots without characteristic lengths in a network of
// nsec sections; the first is slot `slot` of section `section`, toward
// section `toward`.
Stop missing_lengths(int nsec, int count, int section, int slot, int toward);

}  // namespace estmod
