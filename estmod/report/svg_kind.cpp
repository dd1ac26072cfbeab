// The test of a picture file. Until the picture's writer says how its
// documents begin, no existing non-empty file is taken for one: --svg only
// ever creates a file, or writes over an empty one.
#include "estmod/report/kinds.h"

namespace estmod::report {

bool is_svg_head(std::string_view) { return false; }

}  // namespace estmod::report
