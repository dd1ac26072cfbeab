// Bytes to XML character data: UTF-8 where the bytes already are, Latin-1 and
// caret notation where they are not, so that no title breaks the document.
#include "estmod/report/xmltext.h"

#include <cstdint>

namespace estmod::report {
namespace {

void put_utf8(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence of a character above 127 at
// the start of s, with its code in c; 0 when there is none. C1 controls,
// surrogates and the two non-characters XML forbids do not count.
size_t utf8_sequence(std::string_view s, uint32_t& c) {
  const auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t lead = b(0);
  size_t n;
  uint32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, min = 0x80, c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, min = 0x800, c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, min = 0x10000, c = lead & 0x07;
  } else {
    return 0;
  }
  if (s.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b(i) & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c < 0xA0 || c == 0xFFFE || c == 0xFFFF) return 0;
  return n;
}

}  // namespace

std::string xml_text(std::string_view bytes, size_t max_chars) {
  std::string out;
  size_t chars = 0;
  for (size_t i = 0; i < bytes.size(); ++chars) {
    if (chars == max_chars) {
      out += "\u2026";
      break;
    }
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    uint32_t c;
    if (const size_t n = b >= 0x80 ? utf8_sequence(bytes.substr(i), c) : 0; n > 0) {
      out.append(bytes.substr(i, n));
      i += n;
      continue;
    }
    ++i;
    switch (b) {
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '&':
        out += "&amp;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&apos;";
        continue;
      default:
        break;
    }
    if (b < 0x20 || b == 0x7F) {
      // Caret notation (^A, ^[, ^?): readable in any font, where the control
      // pictures of Unicode are often missing.
      out += '^';
      out += static_cast<char>(b ^ 0x40);
    } else if (b >= 0xA0) {
      put_utf8(out, b);
    } else if (b >= 0x80) {
      // The Latin-1 control characters, shown as cat -v shows them (M-^@ for 128).
      out += "M-^";
      out += static_cast<char>((b - 0x80) ^ 0x40);
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace estmod::report
