// The out-of-range stop raised by every table access beyond its extent.
#include "estmod/cards/table.h"

#include <cstdio>

#include "estmod/cards/stop.h"

namespace estmod {

void subscript_stop(int position, const char* table, long value, long bound, bool above) {
  char text[200];
  std::snprintf(text, sizeof text, "Subscript #%d of the array %s has value %ld which is %s of %ld", position, table,
                value, above ? "greater than the upper bound" : "less than the lower bound", bound);
  throw Stop{kExitSubscript, text, ""};
}

}  // namespace estmod
