// The plausible ranges and how a field's label picks one. The ranges are
// wide on purpose: a value outside them is a slip (a shifted column, a wrong
// unit), not an unusual water body.
#include "estmod/checks/plausibility.h"

#include <cstring>

namespace estmod {
namespace {

constexpr RangeEntry kRanges[] = {
    {Quantity::Rate, {"rates", "per day", 0.0f, 25.0f, true}},
    {Quantity::Theta, {"temperature-correction factors", "", 1.0f, 1.2f, false}},
    {Quantity::Temperature, {"temperatures", "degrees C", 0.0f, 40.0f, true}},
    {Quantity::Depth, {"depths", "ft", 0.5f, 300.0f, false}},
    {Quantity::Volume, {"volumes", "millions of ft3", 0.001f, 100000.0f, false}},
    {Quantity::Area, {"areas", "ft2", 1.0f, 1000000.0f, true}},
    {Quantity::Dispersion, {"dispersions", "mi2/day", 0.0f, 50.0f, true}},
    {Quantity::Length, {"lengths", "ft", 10.0f, 500000.0f, true}},
    {Quantity::Load, {"loads", "pounds per day", 0.0f, 10000000.0f, true}},
};

bool starts(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }
bool is(const char* s, const char* t) { return std::strcmp(s, t) == 0; }

}  // namespace

Quantity quantity_of(const Label& l) {
  if (starts(l.what, "not used")) return Quantity::None;
  if (starts(l.name, "TH")) return Quantity::Theta;
  if (is(l.unit, "per day")) return Quantity::Rate;
  if (is(l.unit, "degrees C")) return Quantity::Temperature;
  if (is(l.unit, "millions of ft3")) return Quantity::Volume;
  if (is(l.unit, "ft2")) return Quantity::Area;
  if (is(l.unit, "mi2/day")) return Quantity::Dispersion;
  if (is(l.unit, "pounds per day")) return Quantity::Load;
  if (is(l.unit, "ft")) return starts(l.name, "H(") ? Quantity::Depth : Quantity::Length;
  return Quantity::None;
}

const Range& range_of(Quantity q) {
  for (const RangeEntry& e : kRanges)
    if (e.quantity == q) return e.range;
  return kRanges[0].range;
}

const RangeEntry* ranges_begin() { return kRanges; }
const RangeEntry* ranges_end() { return kRanges + sizeof kRanges / sizeof kRanges[0]; }

}  // namespace estmod
