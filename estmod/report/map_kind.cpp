// The test of a deck-map file: its first line begins with the map's heading.
#include "estmod/report/deckmap.h"
#include "estmod/report/kinds.h"

namespace estmod::report {

bool is_map_head(std::string_view head) { return head.starts_with(kDeckMapHeading); }

}  // namespace estmod::report
