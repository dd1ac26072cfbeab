// The two stops for a network the model cannot compute. The listing already
// says why; the stop tells the driver where in the deck it went wrong.
#pragma once

#include "estmod/cards/stop.h"

namespace estmod {

// Where slot `slot` of a section is punched: its interface card (2 per
// section after the system card) and the first of its 21 columns.
int interface_card(int section, int slot);
int interface_first_column(int slot);

// Slot `slot` of section `section` has a nonzero area (as punched) and a
// neighbour below 1.
Stop area_without_neighbour(int section, int slot, float area, int neighbour);

// `count` interface slots without characteristic lengths in a network of
// nsec sections; the first is slot `slot` of section `section`, toward
// section `toward`.
Stop missing_lengths(int nsec, int count, int section, int slot, int toward);

}  // namespace estmod
