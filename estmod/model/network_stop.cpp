// The words of the network stops: the section, the interface slot and the
// cards, numbered as the network input lays them out (the system card, two
// interface cards per section, then one length card per section).
#include "estmod/model/network_stop.h"

#include <string>

#include "estmod/cards/decimal.h"

namespace estmod {
namespace {

const char* const kNetwork = "the deck describes a network that cannot be computed";

std::string str(int v) { return std::to_string(v); }

// Card 1 is the system card and cards 2 to 2 * nsec + 1 hold the interfaces, so with 10 sections
// the length card of section 3 is 1 + 20 + 3 = 24.
int length_card(int nsec, int section) { return 1 + 2 * nsec + section; }

}  // namespace

// Slots 1 to 3 are on the section's first card and 4 to 6 on its second: section 3 has cards 6 and
// 7.
int interface_card(int section, int slot) { return 2 * section + (slot > 3 ? 1 : 0); }
// A slot takes 21 columns (three F6.0 and an I3), three slots to a card, so slot 5 starts in
// column 22, as slot 2 does.
int interface_first_column(int slot) { return 21 * ((slot - 1) % 3) + 1; }

Stop area_without_neighbour(int section, int slot, float area, int neighbour) {
  const int first = interface_first_column(slot);
  return Stop{kExitNetwork, kNetwork,
              "section " + str(section) + ", interface slot " + str(slot) + " (card " +
                  str(interface_card(section, slot)) + ", columns " + str(first) + "-" + str(first + 20) +
                  ") has an area of " + shortest_text(area) + " but neighbour " + str(neighbour)};
}

Stop missing_lengths(int nsec, int count, int section, int slot, int toward) {
  std::string detail = count == 1 ? "1 interface slot has" : str(count) + " interface slots have";
  detail += " no characteristic length; the first is slot " + str(slot) + " of section " + str(section);
  if (toward == section) {
    detail += ", its boundary, for which length card " + str(length_card(nsec, section)) +
              " gives no length toward section " + str(section);
  } else if (toward > nsec) {
    // A section above NSEC has no length card: length_card(10, 12) would give 33, past the last
    // one, card 31, so only this section's card is named.
    detail += " toward section " + str(toward) + ", which is above NSEC = " + str(nsec) + ", for which length card " +
              str(length_card(nsec, section)) + " gives no length";
  } else {
    detail += " toward section " + str(toward) + ", for which neither length card " + str(length_card(nsec, section)) +
              " (section " + str(section) + ") nor length card " + str(length_card(nsec, toward)) + " (section " +
              str(toward) + ") gives a length toward the other";
  }
  return Stop{kExitNetwork, kNetwork, detail};
}

}  // namespace estmod
