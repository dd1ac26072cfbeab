// The calibration file: a CSV table naming what to fit, a row a parameter
// (its field, sections, slot and run as a change names them, and its bounds
// low and high as factors on the deck's value), and rows giving a quantity's
// weight. Read and checked against the deck before any output is opened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "estmod/analysis/calibration.h"

namespace estmod::analysis {

// No calibration fits more parameters than this.
inline constexpr size_t kMostParameters = 50;

// The parameters and weights of the file's text (name: for diagnostics), or
// nothing with the diagnostic, naming the line and the column, in err.
std::optional<CalibrationSetup> parse_calibration(std::string_view text, const std::string& name, std::string& err);

// Why the deck (its text) cannot take one of the parameters, naming the
// file's line ("" when it takes every one): the rules of a change, such as a
// field given once for every section, which is fitted only as one group.
std::string refuse_parameters(std::string_view deck, std::string_view deck_name, const CalibrationSetup& setup,
                              const std::string& name);

}  // namespace estmod::analysis
