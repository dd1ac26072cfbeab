// The test of a listing: every listing this program writes, stopped runs
// included, begins with the system block DATA writes before anything else
// can be, whole, since the first flush holds it; every line after it ends
// as the first one does.
#include <string_view>

#include "estmod/report/kinds.h"

namespace estmod::report {

// "1", a blank line, 40 blanks and the 40 columns of the title, three blank
// lines and the heading of the system parameters.
bool is_listing(Lines& file) {
  constexpr std::string_view kBlanks = "                                        ";
  std::string_view line;
  if (!file.next(line)) return false;
  const bool crlf = line == "1\r";
  // The line's text, once its line end is known to be the listing's.
  auto text = [&](std::string_view& l) {
    if (!file.ended() || l.ends_with('\r') != crlf) return false;
    if (crlf) l.remove_suffix(1);
    return true;
  };
  if (!text(line) || line != "1") return false;
  const std::string_view page[] = {"", "", "", "", "", "          **SYSTEM PARAMETERS**"};
  for (int i = 0; i < 6; ++i) {
    if (!file.next(line) || !text(line)) return false;
    if (i == 1 ? line.size() != 80 || !line.starts_with(kBlanks) : line != page[i]) return false;
  }
  while (file.next(line))
    if (!text(line)) return false;
  return !file.failed();
}

}  // namespace estmod::report
