// The inputs of a deck as data: every field a change can name, as the run
// read it, in deck order. Plain records, the same rows as the deck map's.
#pragma once

#include <string>

namespace estmod {

struct InputField {
  std::string field;    // the field as a change names it: "KA", "Q", "SCALE(3)"
  std::string name;     // with its numbers, as the deck map shows it: "KA(3)", "Q(1)"
  std::string meaning;  // "reaeration rate of section 3"
  std::string unit;     // "per day"; "" for a number without unit
  int section = 0;      // the section (the entry, for BC and ICOL); 0 for a field without
  int slot = 0;         // the interface slot (a length's number, for NLA and LA); 0 for none
  int run = 0;          // the run (1 for the first run card); 0 for a field of the network
  int card = 0;         // its card's number in the deck, from 1
  int first = 0;        // its columns as read
  int last = 0;
  std::string card_text;  // the whole card as the deck holds it
  std::string text;       // the field's columns as the run took them
  double value = 0.0;     // the value the run took (a change's, where one applies)
  bool changed = false;   // a change gave the value
};

}  // namespace estmod
