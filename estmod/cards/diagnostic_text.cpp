// Escaping a name for the error stream and the terminal summary, and the
// diagnostic of a file that could not be written.
#include "estmod/cards/diagnostic_text.h"

#include <cstdio>
#include <cstring>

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

std::string quoted(std::string_view name) { return "\"" + shown_name(name) + "\""; }

std::string warning_line(std::string_view text) { return "estmod: warning: " + std::string(text) + "\n"; }

std::string quoted_text(std::string_view text, bool cut) {
  constexpr size_t kShown = 40;
  return "'" + escaped(text.substr(0, kShown), true) + (cut || text.size() > kShown ? "...'" : "'");
}

std::string not_written(std::string_view what, std::string_view name, int error) {
  return "estmod: " + std::string(what) + " " + quoted(name) + " could not be written: " + std::strerror(error) + "\n";
}

}  // namespace estmod
