// The test of a picture file: every document the picture writes begins with
// its XML declaration and a comment naming this program, which no deck,
// listing or other output does.
#include "estmod/report/kinds.h"
#include "estmod/report/svg.h"

namespace estmod::report {

bool is_svg_head(std::string_view head) { return head.starts_with(kSvgHead); }

}  // namespace estmod::report
