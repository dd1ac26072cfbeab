// The catalogue of the deck's fields: every value a read statement takes has
// an identity here, with its name in the rules' terms, its meaning, unit,
// quantity, role, scope and plausible range. Checks, maps and analyses key on
// the identity; the text is only ever made from the entry, never read back.
#pragma once

#include <cstdint>

#include "estmod/results.h"

namespace estmod {

// Every field of the deck, by the name the rules give it. SCALE(1) to
// SCALE(4) are four fields, as each scales a different quantity; the two
// kinds of revision card hold REVIS, which the rules name by neither.
enum class Field : uint8_t {
  TITLE,
  NSEC,
  IPRNT,
  JCON,
  SCALE1,
  SCALE2,
  SCALE3,
  SCALE4,  // the system card
  AREA,
  E,
  Q,
  IARAY,  // interface cards
  NLA,
  LA,  // length cards
  H,
  T,
  VOL,  // depth, temperature and volume cards
  NREV,
  REVISED_E,
  REVISED_Q,  // revision count and revision cards
  KRUN,
  IEND,  // the run card
  NBC,
  BC,
  ICOL,  // the boundary list
  THKA,
  KA,
  THKD,
  FL,
  KD,
  PMR,
  THBD,
  BD,  // rate cards
  WLOAD,
  LSEC,  // load cards
};
inline constexpr int kFields = static_cast<int>(Field::LSEC) + 1;

// SCALE(k), k from 1 to 4.
constexpr Field scale_field(int k) { return static_cast<Field>(static_cast<int>(Field::SCALE1) + k - 1); }

// What kind of number a field holds. The first ones after None have a
// plausible range; the rest are checked by nothing but their use.
enum class Quantity : uint8_t {
  None,  // no quantity: a value that is not used
  Rate,
  Theta,
  Temperature,
  Depth,
  Volume,
  Area,
  Dispersion,
  Length,
  Load,
  Flow,
  Concentration,
  OxygenTerm,
  BenthalDemand,
  ScaleFactor,
  Count,
  Switch,
  SectionNumber,
  Text,
};
inline constexpr int kQuantities = static_cast<int>(Quantity::Text) + 1;

// The part a field plays in its statement.
enum class Role : uint8_t {
  Value,            // a value of the model
  ListValue,        // the value of a list entry, used when its section is not 0
  ListEnd,          // the section of a list entry whose 0 ends the list (LSEC)
  BoundarySection,  // the section of a boundary entry (ICOL)
  Scale,            // a scale factor of the system card
  Switch,           // chooses what the program does
};

// How many of the field the deck holds.
enum class Scope : uint8_t {
  Network,        // one for the deck (or for a revision set)
  PerSection,     // one for each section of the network
  PerSlot,        // one for each interface or length slot of each section
  PerRun,         // one for each run card (a list of them for the boundary and load lists)
  PerRunSection,  // one for each section in each run
};

// The values an engineer would call physical for an estuary or a river.
struct Range {
  const char* quantity;  // plural, as a warning names it: "depths"
  const char* unit;      // as the card's unit: "ft"
  float low;
  float high;
  bool zero_allowed;  // 0 (or a blank field) means "none" and is not checked
};

struct FieldEntry {
  Field field;
  // In every text, {1} and {2} stand for the two numbers the read site gives
  // with the field (a section, a slot, a list entry).
  const char* name;     // "Q({1})"; "" for a value the rules leave unnamed
  const char* meaning;  // "flow through slot {1} of section {2}"
  const char* unit;     // "ft3/s"; "" for a number without unit
  const char* note;     // how the program uses it: "before SCALE(3)"; may be ""
  Quantity quantity;
  Role role;
  Scope scope;
  // Role::Scale: k of the SCALE(k) it is; any other: k of the SCALE(k) that
  // multiplies the value as it is read, 0 for none.
  uint8_t scale = 0;
  // Where the run's constituent decides what the field is (chlorides, BOD,
  // deficit): the meaning in each; null elsewhere.
  const char* const* run_meaning = nullptr;
  // The value of section 2 decides whether the list is uniform: its note,
  // what a value the uniform list leaves unused means, and whether a value
  // below zero is that switch too. Null for the other fields.
  const char* switch_note = nullptr;
  const char* uniform = nullptr;
  bool switch_below_zero = false;
  const char* beyond = nullptr;  // what a value past NSEC means; null when none is read
};

// The entry of a field.
const FieldEntry& entry(Field f);
// Every entry, in the order of the enum.
const FieldEntry* fields_begin();
const FieldEntry* fields_end();

// The plausible range of a quantity, or null when it has none.
const Range* range_of(Quantity q);
// Every range, in the order the deck reference lists them.
struct RangeEntry {
  Quantity quantity;
  Range range;
};
const RangeEntry* ranges_begin();
const RangeEntry* ranges_end();

// A run's constituent as the warnings and the read context name it:
// "chlorides", "BOD", "DO deficit".
const char* constituent_name(Constituent c);
// A run's results as the outputs and the deck map name them: "chlorides",
// "BOD", "deficit", and for the runs of the nitrogenous pair "nitrogenous
// BOD" and "nitrogenous deficit".
const char* results_name(Constituent c, bool nitrogenous);

// The dischargers, whose loads a run may be given in place of the punched
// ones: the load cards of the BOD runs that name a section (a zero LSEC ends
// the list and discharges nothing). The k-th discharger of a deck is the
// k-th such card in deck order, from 0, however many BOD runs there are:
// RATE gives it the k-th changed load, and an allocation finds the same card
// as the k-th such card in the read trace.
constexpr bool is_discharger(Constituent run, int32_t LSEC) { return run == Constituent::BOD && LSEC != 0; }

}  // namespace estmod
