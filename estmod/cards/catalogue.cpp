// The entries of the catalogue: one per field of the deck, in the order of
// the enum, and the plausible range of each quantity that has one. The deck
// reference (doc/deck.md) states the same fields, units and ranges.
#include "estmod/cards/catalogue.h"

#include <cstddef>

namespace estmod {
namespace {

using Q = Quantity;
using R = Role;
using S = Scope;

// The order is chlorides, BOD, deficit, the one run_meaning expects; THKA's entry points here, so
// a swap would describe a run's coefficient as that of another constituent.
constexpr const char* kThetaByRun[3] = {
    "temperature coefficient of the decay rates",
    "temperature coefficient of the BOD removal rates",
    "temperature coefficient of the reaeration rates",
};
// In the same order as kThetaByRun, for KA. {1} is left in the text for the reader of the entry to
// fill with the section.
constexpr const char* kRateByRun[3] = {
    "decay rate of section {1}",
    "BOD removal rate of section {1}",
    "reaeration rate of section {1}",
};
// Shared by THKA, THKD and THBD. A theta of 1.05 at 25 degrees gives 1.05^5, about 1.276, and at
// 20 degrees any theta gives 1, which is why the rates are stated at 20 degrees.
constexpr const char* kThetaNote = "theta of theta^(T - 20)";
// Only KA and KD carry this text, as their entry's beyond; the revision cards have their own,
// which names a slot too.
constexpr const char* kPastNsec = "not used: section {1} is beyond NSEC";

// A value of a revision card: it replaces the one of the interface cards,
// and the rules give it no name of its own.
constexpr FieldEntry revised(Field f, const char* meaning, const char* unit, const char* note, Quantity q, int k) {
  // The empty name keeps these entries out of the changes a user can name, since changeable_field
  // and named_field skip an entry without one. k is the number of the SCALE that multiplies the
  // value: 2 for dispersions, 3 for flows.
  FieldEntry e{f, "", meaning, unit, note, q, Role::Value, Scope::PerSlot, static_cast<uint8_t>(k)};
  // Set by name after the braces, because beyond is the last member and listing it there would
  // mean spelling out every default before it.
  e.beyond = "not used: slot {1} of section {2}, beyond NSEC";
  return e;
}

// The rows are filled by position, in the order of FieldEntry's members, and what a row leaves off
// takes the member's default: scale 0, null texts, false. A new field needs its row at the place
// its enumerator has in Field, as entry() uses the enumerator as the index. The array takes its
// size from the rows, and the two assertions after it check count and order.
constexpr FieldEntry kEntries[] = {
    {Field::TITLE, "TITLE({1})", "four characters of the run title", "", "any text", Q::Text, R::Value, S::Network},
    {Field::NSEC, "NSEC", "number of sections", "", "1 to 100", Q::Count, R::Value, S::Network},
    {Field::IPRNT, "IPRNT", "print switch", "", "1 or more lists every run matrix before and after inversion",
     Q::Switch, R::Switch, S::Network},
    {Field::JCON, "JCON", "run-sequence selector", "", "which runs STORE prints tables for", Q::Switch, R::Switch,
     S::Network},
    {Field::SCALE1, "SCALE(1)", "scale factor of the interface areas", "", "multiplies every area; blank makes them 0",
     Q::ScaleFactor, R::Scale, S::Network, 1},
    {Field::SCALE2, "SCALE(2)", "scale factor of the dispersion coefficients", "",
     "multiplies every dispersion, revised ones too; blank makes them 0", Q::ScaleFactor, R::Scale, S::Network, 2},
    {Field::SCALE3, "SCALE(3)", "scale factor of the flows", "",
     "multiplies every flow, revised ones too; blank makes them 0", Q::ScaleFactor, R::Scale, S::Network, 3},
    {Field::SCALE4, "SCALE(4)", "scale factor of the characteristic lengths", "",
     "multiplies every length; blank makes them 0", Q::ScaleFactor, R::Scale, S::Network, 4},
    {Field::AREA, "AREA({1})", "area of slot {1} of section {2}", "ft2", "before SCALE(1); nonzero needs a neighbour",
     Q::Area, R::Value, S::PerSlot, 1},
    {Field::E, "E({1})", "dispersion of slot {1} of section {2}", "mi2/day", "before SCALE(2)", Q::Dispersion, R::Value,
     S::PerSlot, 2},
    {Field::Q, "Q({1})", "flow through slot {1} of section {2}", "ft3/s",
     "positive leaving section {2}, before SCALE(3)", Q::Flow, R::Value, S::PerSlot, 3},
    {Field::IARAY, "IARAY({2},{1})", "neighbour across slot {1} of section {2}", "",
     "0 or blank empty, {2} the boundary, else the section on the other side", Q::SectionNumber, R::Value, S::PerSlot},
    {Field::NLA, "NLA({2},{1})", "section toward which length {1} of section {2} applies", "",
     "a neighbour, or {2} for the boundary", Q::SectionNumber, R::Value, S::PerSlot},
    {Field::LA, "LA({2},{1})", "characteristic length {1} of section {2}", "ft", "before SCALE(4)", Q::Length, R::Value,
     S::PerSlot, 4},
    {Field::H, "H({1})", "depth of section {1}", "ft", "", Q::Depth, R::Value, S::PerSection},
    {Field::T, "T({1})", "temperature of section {1}", "degrees C", "", Q::Temperature, R::Value, S::PerSection, 0,
     nullptr, "0 or blank gives every section T(1)", "not used: T(2) is 0, so section {1} takes T(1)"},
    {Field::VOL, "VOL({1})", "volume of section {1}", "millions of ft3", "", Q::Volume, R::Value, S::PerSection},
    {Field::NREV, "NREV", "revision count", "",
     "2: a set of flows follows; 1 or more: a set of dispersions; 0, negative or blank: no more sets", Q::Count,
     R::Switch, S::Network},
    revised(Field::REVISED_E, "dispersion of slot {1} of section {2}", "mi2/day",
            "before SCALE(2); replaces the value of the interface cards", Q::Dispersion, 2),
    revised(Field::REVISED_Q, "flow through slot {1} of section {2}", "ft3/s",
            "positive leaving section {2}, before SCALE(3); replaces the value of the interface cards", Q::Flow, 3),
    {Field::KRUN, "KRUN", "constituent of the run", "", "negative chlorides, 0 or blank BOD, positive DO deficit",
     Q::Switch, R::Switch, S::PerRun},
    {Field::IEND, "IEND", "end of the deck", "", "1 or more ends the program; 0, negative or blank makes a run",
     Q::Switch, R::Switch, S::PerRun},
    {Field::NBC, "NBC", "number of boundary entries of the run", "",
     "0, negative or blank: none, and the boundary list is emptied", Q::Count, R::Value, S::PerRun},
    {Field::BC, "BC({1})", "boundary concentration of entry {1}", "mg/L", "outside the boundary of section ICOL({1})",
     Q::Concentration, R::ListValue, S::PerRun},
    {Field::ICOL, "ICOL({1})", "section of boundary entry {1}", "",
     "taken in ascending order of section; one with a boundary slot", Q::SectionNumber, R::BoundarySection, S::PerRun},
    {Field::THKA, "THKA", "temperature coefficient of the run's rates", "", kThetaNote, Q::Theta, R::Value, S::PerRun,
     0, kThetaByRun},
    {Field::KA, "KA({1})", "rate of section {1}", "per day", "at 20 degrees C", Q::Rate, R::Value, S::PerRunSection, 0,
     kRateByRun, "at 20 degrees C; exactly 0 or blank gives every section KA(1)",
     "not used: KA(2) is 0, so section {1} takes KA(1)", false, kPastNsec},
    {Field::THKD, "THKD", "temperature coefficient of the deoxygenation rates", "", kThetaNote, Q::Theta, R::Value,
     S::PerRun},
    {Field::FL, "FL", "BOD correction factor", "", "multiplies the BOD demand of every section", Q::ScaleFactor,
     R::Value, S::PerRun},
    {Field::KD, "KD({1})", "deoxygenation rate of section {1}", "per day", "at 20 degrees C", Q::Rate, R::Value,
     S::PerRunSection, 0, nullptr, "at 20 degrees C; 0, negative or blank gives every section KD(1)",
     "not used: KD(2) is not above 0, so section {1} takes KD(1)", true, kPastNsec},
    {Field::PMR, "PMR({1})", "oxygen term of section {1}", "mg/L per day", "subtracted from the deficit source",
     Q::OxygenTerm, R::Value, S::PerRunSection},
    {Field::THBD, "THBD", "temperature coefficient of the benthal demand", "", kThetaNote, Q::Theta, R::Value,
     S::PerRun},
    {Field::BD, "BD({1})", "benthal demand of section {1}", "g/m2 per day",
     "at 20 degrees C; times the reciprocal depth in metres gives mg/L per day", Q::BenthalDemand, R::Value,
     S::PerRunSection},
    {Field::WLOAD, "WLOAD", "load added to the section of this card", "pounds per day", "", Q::Load, R::ListValue,
     S::PerRun},
    {Field::LSEC, "LSEC", "section that receives the load", "", "0 or blank ends the load list", Q::SectionNumber,
     R::ListEnd, S::PerRun},
};
// A field added to the enum without a row would let entry() index past the end of the array; this
// stops the build instead.
static_assert(sizeof kEntries / sizeof kEntries[0] == kFields, "one entry per field");

// Evaluated by the compiler, so the check costs nothing when the program runs. It reads kFields
// rows, which the assertion on the count has shown to be there.
constexpr bool in_enum_order() {
  for (int i = 0; i < kFields; ++i)
    if (static_cast<int>(kEntries[i].field) != i) return false;
  return true;
}
// The count alone would pass two swapped rows: with H and T exchanged, entry(Field::H) would give
// the temperature's unit and range. A row entered twice in place of another is caught here as
// well.
static_assert(in_enum_order(), "the entries follow the enum");

// The ranges are wide on purpose: a value outside them is a slip (a shifted
// column, a wrong unit), not an unusual water body.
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

// The index in kRanges of each quantity's range, -1 for none: the checks
// look a range up for every value read.
constexpr auto kRangeIndex = [] {
  // The array is wrapped in a struct because a function, and so this lambda, cannot return a bare
  // array.
  struct Index {
    int16_t of[kQuantities];
  } index{};
  // The braces above leave zeros, and 0 is a real index, that of the rates; without this pass each
  // quantity that has no range would be checked against theirs.
  for (int16_t& i : index.of) i = -1;
  // Rate gets 0, Theta 1, Temperature 2 and so on, while Flow and the others not in kRanges keep
  // -1. Should a quantity be listed twice, the later row would win.
  for (size_t i = 0; i < sizeof kRanges / sizeof kRanges[0]; ++i)
    index.of[static_cast<int>(kRanges[i].quantity)] = static_cast<int16_t>(i);
  return index;
}();

}  // namespace

// The reference is into a constant table that lives as long as the program, so callers may keep
// it. f is not checked: it must be one of the enumerators.
const FieldEntry& entry(Field f) { return kEntries[static_cast<int>(f)]; }
const FieldEntry* fields_begin() { return kEntries; }
// One past the last entry, for loops that run while e != fields_end(); it must not be
// dereferenced.
const FieldEntry* fields_end() { return kEntries + kFields; }

// Depth has index 3 and yields 0.5 to 300 ft; Flow has -1 and yields null, so a caller must test
// the pointer before reading the limits.
const Range* range_of(Quantity q) {
  const int i = kRangeIndex.of[static_cast<int>(q)];
  return i < 0 ? nullptr : &kRanges[i].range;
}

const RangeEntry* ranges_begin() { return kRanges; }
// The end is worked out from the size of the array, so a range added to the table is taken in
// without a change here.
const RangeEntry* ranges_end() { return kRanges + sizeof kRanges / sizeof kRanges[0]; }

// Differs from results_name in the deficit, which is "DO deficit" here and "deficit" there, so the
// two cannot stand in for each other where a text is compared or printed.
const char* constituent_name(Constituent c) {
  switch (c) {
    case Constituent::Chlorides:
      return "chlorides";
    case Constituent::BOD:
      return "BOD";
    case Constituent::Deficit:
      return "DO deficit";
  }
  // Reached only by a value that is none of the enumerators; the caller then gets an empty text,
  // not a null pointer.
  return "";
}

const char* results_name(Constituent c, bool nitrogenous) {
  // The nitrogenous flag changes the names of BOD and deficit only; a chlorides run is "chlorides"
  // whatever the flag says.
  switch (c) {
    case Constituent::Chlorides:
      return "chlorides";
    case Constituent::BOD:
      return nitrogenous ? "nitrogenous BOD" : "BOD";
    case Constituent::Deficit:
      return nitrogenous ? "nitrogenous deficit" : "deficit";
  }
  return "";
}

}  // namespace estmod
