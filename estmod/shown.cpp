// Escaping a name for the error stream and the terminal summary.
#include "estmod/shown.h"

#include <cstdio>

namespace estmod {

std::string escaped(std::string_view text, bool ascii) {
  std::string s;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\t') {
      s += "\\t";
    } else if (u < 32 || u == 127 || (ascii && (u > 127 || c == '\\'))) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      s += hex;
    } else {
      s += c;
    }
  }
  return s;
}

std::string shown_name(std::string_view name) { return escaped(name, false); }

}  // namespace estmod
