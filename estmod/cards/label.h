// What a read statement says it reads: the purpose of its cards and the
// meaning of each field, in the rules' own terms and with the unit. Labels are
// static text and a few numbers; they become strings only when asked for (a
// deck map, a diagnostic), so a read costs nothing more without them.
#pragma once

#include <cstdint>
#include <string>

#include "estmod/cards/table.h"

namespace estmod {

// The meaning of one field. In every text, {1} and {2} stand for the two
// numbers the read site gives with it (a section, a slot, a list entry).
struct Label {
  const char* name;  // the value in the rules' terms: "NSEC", "SCALE(2)", "Q({1})"; may be ""
  const char* what;  // what it holds: "flow through slot {1} of section {2}"
  const char* unit;  // "ft3/s"; "" for a number without unit
  const char* note;  // how the program uses it: "before SCALE(3)"; may be ""
};

struct Meaning {
  const Label* label = nullptr;
  int a = 0;  // {1}
  int b = 0;  // {2}
};

// "Q(1): flow through slot 1 of section 2, ft3/s, before SCALE(3)"
std::string describe(const Meaning& m);
// "Q(1)", the name with its numbers; "" for a label without a name.
std::string name_of(const Meaning& m);
// "flow through slot 1 of section 2", for a diagnostic.
std::string what_of(const Meaning& m);

// The purpose of the cards of one read statement: "interfaces of section
// {1}, slots {r}". {r} is the range of items on each card: the statement's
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

// Who is reading, set by the driver as it calls each routine: "DATA",
// "RATE, run 2 (BOD)", "REVI, set 1 (flows)".
struct ReadContext {
  const char* routine = "the run driver";
  const char* counted = nullptr;  // "run" or "set" when a number follows
  int number = 0;
  const char* kind = nullptr;  // "BOD", "flows"; may be null
  // The deck map's own name of a run of the nitrogenous pair ("nitrogenous
  // BOD"), shown there in place of kind; null for every other run.
  const char* map_kind = nullptr;
};
std::string describe(const ReadContext& c);

// One destination of a read and the meaning of the value it takes.
template <typename T>
struct Into {
  T& dest;
  Meaning meaning;
};
inline Into<int32_t> into(int32_t& dest, const Label& l, int a = 0, int b = 0) { return {dest, {&l, a, b}}; }
inline Into<float> into(float& dest, const Label& l, int a = 0, int b = 0) { return {dest, {&l, a, b}}; }
inline Into<Word> into(Word& dest, const Label& l, int a = 0, int b = 0) { return {dest, {&l, a, b}}; }

}  // namespace estmod
