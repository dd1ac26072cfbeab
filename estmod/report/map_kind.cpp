// The test of a deck-map file: the heading and the lines that say how to read
// the map, then entries that each begin with a line of their own ("card N",
// "end", ...) followed by indented lines, and last the count of the cards.
#include <charconv>

#include "estmod/report/deckmap.h"
#include "estmod/report/kinds.h"

namespace estmod::report {
namespace {

// A decimal number at the start of s, taken off it.
bool number(std::string_view& s) {
  long n = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || n < 0) return false;
  s.remove_prefix(static_cast<size_t>(end - s.data()));
  return true;
}

bool take(std::string_view& s, std::string_view part) {
  if (!s.starts_with(part)) return false;
  s.remove_prefix(part.size());
  return true;
}

// The line that opens an entry.
bool entry_line(std::string_view s) {
  if (s == "end" || s == "the rest of the deck") return true;
  if (take(s, "cards ")) return number(s) && take(s, "-") && number(s) && s.empty();
  return take(s, "card ") && number(s) && (s.empty() || s == " (missing)");
}

// The last line: "N cards read, M never read", perhaps "in the part looked at".
bool count_line(std::string_view s) {
  return number(s) && take(s, " cards read, ") && number(s) && take(s, " never read") &&
         (s.empty() || s == " in the part looked at");
}

}  // namespace

bool is_map(Lines& file) {
  std::string_view line;
  if (!file.next(line) || !line.starts_with(kDeckMapHeading)) return false;
  for (std::string_view intro : kDeckMapIntro)
    if (!file.next(line) || line != intro) return false;
  // What may follow a blank line: an entry, or the count.
  bool after_blank = false, in_entry = false, counted = false;
  while (file.next(line)) {
    if (counted || !file.ended()) return false;
    if (line.empty()) {
      if (after_blank) return false;
      after_blank = true;
      continue;
    }
    if (after_blank) {
      after_blank = false;
      if (entry_line(line)) {
        in_entry = true;
        continue;
      }
      if (!count_line(line)) return false;
      counted = true;
      continue;
    }
    if (!in_entry || !(line.starts_with("  ") || line.starts_with(">>> "))) return false;
  }
  return counted && !file.failed();
}

}  // namespace estmod::report
