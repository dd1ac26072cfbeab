// The ranges of values an engineer would call physical for an estuary or a
// river, one for each kind of quantity a card holds, and the test of one
// value against its range. The deck reference states the same ranges.
#pragma once

#include <cstdint>

#include "estmod/cards/label.h"

namespace estmod {

struct Range {
  const char* quantity;  // plural, as a warning names it: "depths"
  const char* unit;      // as the card's unit: "ft"
  float low;
  float high;
  bool zero_allowed;  // 0 (or a blank field) means "none" and is not checked
};

enum class Quantity : uint8_t { None, Rate, Theta, Temperature, Depth, Volume, Area, Dispersion, Length, Load };

// The quantity a field holds, by its label; None for a number no range applies to.
Quantity quantity_of(const Label& label);

// The range of a quantity other than None.
const Range& range_of(Quantity q);

// Every range, in the order the deck reference lists them (for its test).
struct RangeEntry {
  Quantity quantity;
  Range range;
};
const RangeEntry* ranges_begin();
const RangeEntry* ranges_end();

// Inside the range (zero counts as inside where the range allows it).
inline bool plausible(const Range& r, float value) {
  if (value == 0.0f && r.zero_allowed) return true;
  return value >= r.low && value <= r.high;
}

}  // namespace estmod
