// What a read statement says it reads: the purpose of its cards and, for
// each field, its entry in the catalogue with the numbers of the read site.
// Labels are an enum and a few numbers; they become strings only when asked
// for (a deck map, a diagnostic), so a read costs nothing more without them.
#pragma once

#include <cstdint>
#include <string>

#include "estmod/cards/catalogue.h"
#include "estmod/cards/table.h"

namespace estmod {

// How the read site uses the value it takes.
enum class Use : uint8_t {
  Value,    // as its entry says
  Switch,   // the value of section 2 that decides whether the list is uniform
  Uniform,  // not used: the switch gave every section the first value
  Beyond,   // not used: past NSEC
};

// One field as a read site takes it: its catalogue entry and the numbers
// that stand for {1} and {2} in the entry's texts; constituent, for the
// fields whose meaning is the run's.
struct Label {
  Field field = Field::TITLE;
  int a = 0;  // {1}
  int b = 0;  // {2}
  Use use = Use::Value;
  Constituent constituent = Constituent::Chlorides;
};

// "Q(1): flow through slot 1 of section 2, ft3/s, before SCALE(3)"
std::string describe(const Label& l);
// "Q(1)", the name with its numbers; "" for a field the rules leave unnamed.
std::string name_of(const Label& l);
// "flow through slot 1 of section 2", for a diagnostic.
std::string what_of(const Label& l);
// The quantity of the value as the read site uses it: None for one not used.
Quantity quantity_of(const Label& l);

// The purpose of the cards of one read statement: "interfaces of section
// {1}, slot{s} {r}". {r} is the range of items on each card, and {s} and
// {ies} the endings of the word that names them, as for one item or more
// ("slots 1-3", "slot 4", "boundary entry 7"): the statement's
// first card starts with item `first`, each card holds `per_card` items and
// the last item is `last` (items below 1, such as a leading coefficient,
// are not shown in the range).
struct Purpose {
  const char* text = "";
  int a = 0;  // {1}
  int b = 0;  // {2}
  int first = 1;
  int last = 0;
  int per_card = 0;  // 0: the text has no {r}
};

// The purpose of a statement's card `index` (0 for its first card).
std::string describe(const Purpose& p, int index);

// The routines of the program, and the driver that calls them.
enum class Routine : uint8_t { Driver, DATA, REVI, FLOW, SETUP, BCC, RATE, WRITE, MATN, STORE };
// "the run driver", "DATA".
const char* routine_name(Routine r);

// Who is reading, set by the driver as it calls each routine; shown as
// "DATA", "RATE, run 2 (BOD)", "REVI, set 1 (flows)".
struct ReadContext {
  Routine routine = Routine::Driver;
  int number = 0;                                    // the run (BCC, RATE) or the revision set (REVI)
  Constituent constituent = Constituent::Chlorides;  // of the run
  bool nitrogenous = false;                          // a BOD or deficit run of the nitrogenous pair
  bool flows = false;                                // REVI: a set of flows, else of dispersions
};
// The routine reads the cards of one run (BCC, RATE).
constexpr bool reads_a_run(Routine r) { return r == Routine::BCC || r == Routine::RATE; }
std::string describe(const ReadContext& c);

// One destination of a read and the meaning of the value it takes.
template <typename T>
struct Into {
  T& dest;
  Label meaning;
};
inline Into<int32_t> into(int32_t& dest, const Label& l) { return {dest, l}; }
inline Into<float> into(float& dest, const Label& l) { return {dest, l}; }
inline Into<Word> into(Word& dest, const Label& l) { return {dest, l}; }
inline Into<int32_t> into(int32_t& dest, Field f, int a = 0, int b = 0) { return {dest, {f, a, b}}; }
inline Into<float> into(float& dest, Field f, int a = 0, int b = 0) { return {dest, {f, a, b}}; }
inline Into<Word> into(Word& dest, Field f, int a = 0, int b = 0) { return {dest, {f, a, b}}; }

}  // namespace estmod
