// A file name as the diagnostics show it: control characters escaped (\t,
// \xNN), so that a name holding a line end or an escape sequence cannot
// forge lines on the terminal.
#pragma once

#include <string>
#include <string_view>

namespace estmod {

std::string shown_name(std::string_view name);

// A file name as every diagnostic quotes it: between double quotes, shown
// as shown_name() shows it (a name in UTF-8 stays readable).
std::string quoted(std::string_view name);

// A piece of data as every diagnostic quotes it, a card's columns or a
// survey's field: between single quotes, as plain ASCII (escaped(text, true),
// so that it shows the very bytes), at most 40 of them, followed by "..."
// when the text is longer or was already cut short.
std::string quoted_text(std::string_view text, bool cut = false);

// The same escapes; with ascii, also the backslash and every byte above 126,
// so that the text is plain ASCII that reads back as the bytes it shows.
std::string escaped(std::string_view text, bool ascii);

// A warning as the error stream shows it: the one place that spells its
// prefix, followed by text (a single line, without its line end) and a line end.
std::string warning_line(std::string_view text);

// The line that says a write or the close of a file failed, with errno error.
std::string not_written(std::string_view what, std::string_view name, int error);

}  // namespace estmod
