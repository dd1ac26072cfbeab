// The test of a listing: every listing this program writes, stopped runs
// included, begins with the system block DATA writes before anything else
// can be, whole, since the first flush holds it.
#include <string_view>

#include "estmod/report/kinds.h"

namespace estmod::report {

// "1", a blank line, 40 blanks and the 40 columns of the title, three blank
// lines and the heading of the system parameters, each line ended alike.
bool is_listing_head(std::string_view head) {
  const std::string_view eol = head.starts_with("1\r\n") ? "\r\n" : "\n";
  auto take = [&head](std::string_view part) {
    if (!head.starts_with(part)) return false;
    head.remove_prefix(part.size());
    return true;
  };
  if (!take("1") || !take(eol) || !take(eol)) return false;
  if (!take(std::string_view("                                        ", 40))) return false;
  // The title as punched: any bytes but a line end.
  if (head.size() < 40 || head.substr(0, 40).find('\n') != std::string_view::npos) return false;
  head.remove_prefix(40);
  for (int i = 0; i < 4; ++i)
    if (!take(eol)) return false;
  return take("          **SYSTEM PARAMETERS**") && take(eol);
}

}  // namespace estmod::report
