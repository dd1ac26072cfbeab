// The test of a picture file: every document the picture writes begins with
// its XML declaration and a comment naming this program, which no deck,
// listing or other output does, and ends with the closing tag on a line of
// its own.
#include "estmod/report/kinds.h"
#include "estmod/report/svg.h"

namespace estmod::report {

bool is_svg(Lines& file) {
  const size_t split = kSvgHead.find('\n');
  std::string_view line;
  if (!file.next(line) || line != kSvgHead.substr(0, split)) return false;
  if (!file.next(line) || !line.starts_with(kSvgHead.substr(split + 1))) return false;
  bool closed = false;
  while (file.next(line)) closed = line == "</svg>" && file.ended();
  return closed && !file.failed();
}

}  // namespace estmod::report
