// What each output's files are: the test an existing, non-empty file must
// pass before an output may replace it. Each test reads the whole file and
// holds it to the structure its output writes, line by line, so that no deck
// the program runs, and no file of another kind, passes.
#pragma once

#include <string_view>

#include "estmod/cards/lines.h"

namespace estmod::report {

using estmod::Lines;

// A listing: the first page as DATA begins every listing, then lines all
// ended alike, CR LF or LF (listing_kind.cpp).
bool is_listing(Lines& file);
// The results file: the header, then rows of six columns (csv.cpp).
bool is_csv(Lines& file);
// The picture: its declaration and comment, through its closing tag (svg_kind.cpp).
bool is_svg(Lines& file);
// The deck map: its heading, its card entries, its summary line (map_kind.cpp).
bool is_map(Lines& file);

// The same tests on a text in memory.
inline bool holds(bool (*kind)(Lines&), std::string_view text) {
  Lines lines(text);
  return kind(lines);
}
inline bool is_listing(std::string_view text) { return holds(is_listing, text); }
inline bool is_csv(std::string_view text) { return holds(is_csv, text); }
inline bool is_svg(std::string_view text) { return holds(is_svg, text); }
inline bool is_map(std::string_view text) { return holds(is_map, text); }

}  // namespace estmod::report
