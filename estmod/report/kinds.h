// How the files of each output begin: the test an existing, non-empty file
// must pass before an output may replace it. head is the file's first bytes
// (up to 4096); each test is strict enough that no deck passes it.
#pragma once

#include <string_view>

namespace estmod::report {

// A listing of this program: its first page as DATA begins every listing,
// with CR LF or LF line ends (listing_kind.cpp).
bool is_listing_head(std::string_view head);
// The results file: its header line (csv.cpp).
bool is_csv_head(std::string_view head);
// The picture (svg_kind.cpp).
bool is_svg_head(std::string_view head);
// The deck map (map_kind.cpp).
bool is_map_head(std::string_view head);

}  // namespace estmod::report
