// A value punched in a field's columns, as a changed deck holds it: the text
// the columns take, right-justified, and whether it reads back as the value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace estmod {

struct Punched {
  std::string text;    // exactly the field's width, blanks before the number
  bool exact = false;  // the text reads back as the value asked for
  float read = 0.0f;   // what the text reads back as (an I field: the integer)
};

// A changed field: where it is and the text its columns hold in the changed deck.
struct Punch {
  int card = 0;
  int first = 0;
  int last = 0;
  std::string text;
};

// The deck's text with each punch in its card's columns: a card shorter than
// the columns is filled with blanks up to them; every other byte, line ends
// and a byte-order mark included, stays as it was.
std::string punched_deck(std::string_view deck, const std::vector<Punch>& punches);

// Whether a file could be a deck: lines of printable characters (tabs
// aside), none longer than a card's kept columns. Only such a file is
// replaced by a written deck.
bool is_deck_text(class Lines& file);

// An integer in width columns; one with more digits than the columns hold is
// not exact and leaves the columns blank.
Punched punch_integer(int32_t value, int width);
// A real for a field read with d decimals: the candidate with most digits the
// columns hold that reads back nearest the value, always with a point (a
// number without one would be read with d implied decimals).
Punched punch_real(float value, int width, int decimals);

}  // namespace estmod
