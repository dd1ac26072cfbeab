// Text of any bytes (a deck's title, a field punched on a card) made into the
// character data of a well-formed UTF-8 XML document that shows it legibly.
#pragma once

#include <string>
#include <string_view>

namespace estmod::report {

// Well-formed UTF-8 sequences of characters XML allows are kept. Every other
// byte becomes a character of its own: a byte above 159 the Latin-1
// character of that code, a control character its caret notation (^A for 1,
// ^? for DEL, M-^@ for 128, the first Latin-1 control). <, >, &, " and ' are
// written as references. At most max_chars characters are kept; a longer
// text ends in an ellipsis.
std::string xml_text(std::string_view bytes, size_t max_chars = std::string_view::npos);

}  // namespace estmod::report
