// A probe for the check of writable globals: objects it must find (mutable,
// or set up before main) beside constants it must pass, a compiled field
// list among them. Built only for that check; nothing links it.
#include <string>

#include "estmod/cards/fieldlist_notation.h"

namespace probe {

// Found: writable, or made before main.
int counter = 1;
int table[64];
thread_local int per_thread = 0;
const std::string greeting = "set up before main";

int next() {
  static int calls = 0;
  ++calls;
  return calls + counter + table[calls % 64] + per_thread + static_cast<int>(greeting.size());
}

// Passed: constants, with addresses in them or without.
struct Entry {
  const char* name;
  int value;
};
constexpr int kSquares[4] = {0, 1, 4, 9};
constexpr Entry kEntries[2] = {{"one", 1}, {"two", 2}};
constexpr const estmod::FieldList& kList = estmod::field_list<"(I3,'-',2(F6.2,1X))">;

int square(int i) { return kSquares[i & 3]; }
const char* entry(int i) { return kEntries[i & 1].name; }
const estmod::FieldList& list() { return kList; }

}  // namespace probe
