// A change of the deck's input: a field by its rules' name, which of its
// values, and a new value or a factor on the punched one. A run with changes
// is the run of the deck with those values punched in their columns.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace estmod {

struct Change {
  std::string field;  // the rules' name without its numbers: "KA", "Q", "SCALE(3)", "WLOAD"
  int first = 0;      // the sections (entries, for BC and ICOL) first to last; 0 and 0: every one
  int last = 0;
  int slot = 0;         // the interface slot, for the fields of the interfaces; 0: every slot
  int run = 0;          // the run, for the fields of the runs; 0: every run
  int card = 0;         // the card the field is on; 0: any card
  bool factor = false;  // value multiplies the deck's value, else replaces it
  double value = 0.0;
  std::string text;  // the change as written, for the messages
};

using Changes = std::vector<Change>;

// Reads a change written FIELD[(SECTIONS[,SLOT])][@RUN|@card N]=[*]VALUE:
// "KA(*)=*0.8", "T(3-8)=27.5", "Q(4,2)@2=150", "WLOAD@card 54=7179".
// SECTIONS is N, N-M or *; RUN is N or *; a leading * on the value makes it
// a factor. Returns nothing, with why set, for text that is not a change or
// names no field a change can name.
[[nodiscard]] std::optional<Change> parse_change(std::string_view text, std::string& why);

}  // namespace estmod
