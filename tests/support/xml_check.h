// Test support: a small, strict well-formedness check of an XML document as
// the picture writes it (UTF-8, elements, attributes, references, comments),
// cheap enough for the fuzzer. The end-to-end tests also use a real parser.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace estmod::testing {

// Empty when s is well-formed UTF-8 of characters XML allows; else the fault.
inline std::string utf8_fault(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const uint8_t b = static_cast<uint8_t>(s[i]);
    uint32_t c;
    size_t n;
    // The lead byte fixes the length n and gives the top bits of c. C0 and C1 could only start
    // overlong forms, and F5 upward would pass 0x10FFFF, so neither is accepted.
    if (b < 0x80)
      n = 1, c = b;
    else if (b >= 0xC2 && b <= 0xDF)
      n = 2, c = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
      n = 3, c = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
      n = 4, c = b & 0x07;
    else
      return "byte " + std::to_string(b) + " at " + std::to_string(i) + " starts no UTF-8 sequence";
    // Checked before the loop below so that it never reads past the end of s.
    if (i + n > s.size()) return "UTF-8 sequence cut at the end";
    for (size_t k = 1; k < n; ++k) {
      const uint8_t t = static_cast<uint8_t>(s[i + k]);
      if ((t & 0xC0) != 0x80) return "bad UTF-8 continuation at " + std::to_string(i + k);
      // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
      c = (c << 6) | (t & 0x3F);
    }
    // The smallest value that needs n bytes: E0 80 80 decodes to 0, below 0x800, and is refused as
    // overlong.
    const uint32_t min = n == 1 ? 0 : n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
    if (c < min) return "overlong UTF-8 at " + std::to_string(i);
    // Leaves out the control characters other than tab, line feed and carriage return, the
    // surrogates D800 to DFFF, and FFFE and FFFF.
    const bool xml_char = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                          (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    if (!xml_char) return "character " + std::to_string(c) + " at " + std::to_string(i) + " is not allowed in XML";
    i += n;
  }
  return "";
}

inline std::string xml_fault(std::string_view d) {
  // The scan below goes byte by byte and does not look at encoding again, so this has to come
  // first.
  if (std::string f = utf8_fault(d); !f.empty()) return f;
  size_t i = 0;
  // substr shortens the view near the end of d, so a partial match there compares unequal instead
  // of reading beyond it.
  const auto at = [&](std::string_view w) { return d.substr(i, w.size()) == w; };
  const auto name_char = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == ':' || c == '.';
  };
  const auto where = [&] { return " at byte " + std::to_string(i); };
  // A reference after '&': one of the five names or a character number.
  const auto reference = [&]() -> bool {
    const size_t semi = d.find(';', i);
    // The limit still admits the longest plain form, &#x10FFFF;, whose semicolon lies 9 bytes
    // after the ampersand.
    if (semi == std::string_view::npos || semi - i > 10) return false;
    const std::string_view r = d.substr(i + 1, semi - i - 1);
    bool ok = r == "lt" || r == "gt" || r == "amp" || r == "quot" || r == "apos";
    if (!ok && r.size() > 1 && r[0] == '#') {
      ok = true;
      for (char c : r.substr(r[1] == 'x' ? 2 : 1)) ok = ok && std::isxdigit(static_cast<unsigned char>(c));
    }
    // Steps past the semicolon, so callers continue the scan without advancing i themselves.
    i = semi + 1;
    return ok;
  };
  if (at("<?xml")) {
    const size_t e = d.find("?>");
    if (e == std::string_view::npos) return "XML declaration not closed";
    i = e + 2;
  }
  // Names of the elements still open, innermost last; they are views into d, not copies.
  std::vector<std::string_view> open;
  int roots = 0;
  while (i < d.size()) {
    if (d[i] != '<') {
      if (d[i] == '&') {
        if (!reference()) return "bad reference" + where();
        continue;
      }
      if (open.empty() && d[i] != ' ' && d[i] != '\n' && d[i] != '\r' && d[i] != '\t')
        return "text outside the root element" + where();
      ++i;
      continue;
    }
    if (at("<!--")) {
      // The search starts after the opening dashes, and the first double dash found must belong to
      // the closing mark: <!-- a--b --> fails at the dashes after a.
      const size_t e = d.find("--", i + 4);
      if (e == std::string_view::npos || d.substr(e, 3) != "-->") return "comment not closed or holding --" + where();
      i = e + 3;
      continue;
    }
    if (at("</")) {
      size_t j = i + 2;
      while (j < d.size() && name_char(d[j])) ++j;
      const std::string_view name = d.substr(i + 2, j - i - 2);
      // Only the innermost open element may be closed, so <a><b></a> fails here.
      if (open.empty() || open.back() != name) return "end tag </" + std::string(name) + "> unmatched" + where();
      if (j >= d.size() || d[j] != '>') return "end tag not closed" + where();
      open.pop_back();
      i = j + 1;
      continue;
    }
    size_t j = i + 1;
    while (j < d.size() && name_char(d[j])) ++j;
    const std::string_view name = d.substr(i + 1, j - i - 1);
    // Also refuses whatever else starts with '<!' or '<?', such as a DOCTYPE or a CDATA section,
    // since neither character can begin a name.
    if (name.empty()) return "raw '<' or empty element name" + where();
    // roots is raised only when no element is open, so nested elements do not count.
    if (open.empty() && ++roots > 1) return "a second root element" + where();
    i = j;
    std::vector<std::string_view> attrs;
    for (;;) {
      while (i < d.size() && (d[i] == ' ' || d[i] == '\n' || d[i] == '\t')) ++i;
      if (i >= d.size()) return "start tag not closed";
      // An empty element is never pushed on open, because no end tag will follow to remove it.
      if (at("/>")) {
        i += 2;
        break;
      }
      if (d[i] == '>') {
        ++i;
        open.push_back(name);
        break;
      }
      size_t k = i;
      while (k < d.size() && name_char(d[k])) ++k;
      const std::string_view attr = d.substr(i, k - i);
      // The length test comes before d[k + 1] is read. The equals sign must touch the name, and
      // only double quotes are taken.
      if (attr.empty() || k + 1 >= d.size() || d[k] != '=' || d[k + 1] != '"')
        return "bad attribute in <" + std::string(name) + ">" + where();
      for (auto a : attrs)
        if (a == attr) return "attribute " + std::string(attr) + " twice" + where();
      attrs.push_back(attr);
      i = k + 2;
      while (i < d.size() && d[i] != '"') {
        if (d[i] == '<') return "raw '<' in an attribute value" + where();
        if (d[i] == '&') {
          if (!reference()) return "bad reference in an attribute" + where();
          continue;
        }
        ++i;
      }
      // Tells a value that ran to the end of d from one that stopped at its quote, which the next
      // step passes over.
      if (i >= d.size()) return "attribute value not closed";
      ++i;
    }
  }
  if (!open.empty()) return "element <" + std::string(open.back()) + "> not closed at the end";
  // A second root has already returned above, so only a count of 0 can arrive here.
  if (roots != 1) return "no root element";
  return "";
}

}  // namespace estmod::testing
