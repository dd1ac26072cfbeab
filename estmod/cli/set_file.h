// The changes of a --set-file: a CSV file whose header names the columns
// field, sections, run, slot (optional) and one of value and factor, in any
// order; read whole before any other file is opened.
#pragma once

#include <optional>
#include <string>

#include "estmod/change.h"

namespace estmod {

// The file's changes in the order of its rows, or nothing with a diagnostic
// line appended to err (the file, the line and why).
std::optional<Changes> read_set_file(const std::string& path, std::string& err);
// A whole regular file, or nothing with err set to the reason.
std::optional<std::string> whole_file(const std::string& path, std::string& err);

}  // namespace estmod
