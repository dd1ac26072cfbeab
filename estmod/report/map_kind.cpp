// The test of a deck-map file. Until the map's writer says how its maps
// begin, no existing non-empty file is taken for one: --explain only ever
// creates a file, or writes over an empty one.
#include "estmod/report/kinds.h"

namespace estmod::report {

bool is_map_head(std::string_view) { return false; }

}  // namespace estmod::report
