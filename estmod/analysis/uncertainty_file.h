// The uncertainty file: a CSV row per uncertain input naming its field, its
// sections, slot and run as --set does, its distribution and its spread (cv in
// %, sd in the field's unit, or low and high). Each row is checked against the
// deck before any output is opened, and becomes the law of a factor on the
// deck's values.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/analysis/monte_carlo.h"

namespace estmod::analysis {

// The inputs of the file's text (file: its name, for the messages), each
// held against a run of the deck; nothing, with a diagnostic naming the line
// and column, for a row that is not an uncertain input this deck can take.
std::optional<std::vector<UncertainInput>> read_uncertainty(std::string_view text, const std::string& file,
                                                            const DeckText& deck, std::string& err);

}  // namespace estmod::analysis
