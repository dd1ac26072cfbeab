// A file name as the diagnostics show it: control characters escaped (\t,
// \xNN), so that a name holding a line end or an escape sequence cannot
// forge lines on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace estmod {

std::string shown_name(std::string_view name);

}  // namespace estmod
