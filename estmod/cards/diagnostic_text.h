// A file name as the diagnostics show it: control characters escaped (\t,
// \xNN), so that a name holding a line end or an escape sequence cannot
// forge lines on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace estmod {

std::string shown_name(std::string_view name);

// The same escapes; with ascii, also the backslash and every byte above 126,
// so that the text is plain ASCII that reads back as the bytes it shows.
std::string escaped(std::string_view text, bool ascii);

// The line that says a write or the close of a file failed, with errno error.
std::string not_written(std::string_view what, std::string_view name, int error);

}  // namespace estmod
