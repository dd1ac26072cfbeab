// Reading a change as the command line and a change file write it:
// FIELD[(SECTIONS[,SLOT])][@RUN|@card N]=[*]VALUE, checked against the
// catalogue for what the field has (sections, slots, runs) and can hold.
#include "estmod/cards/change_notation.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "estmod/change.h"

namespace estmod {
namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A whole number of 1 or more, the whole text.
std::optional<int> positive(std::string_view s) {
  s = trimmed(s);
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size() || v < 1) return std::nullopt;
  return v;
}

bool has_sections(const FieldEntry& e) {
  return e.scope == Scope::PerSection || e.scope == Scope::PerSlot || e.scope == Scope::PerRunSection ||
         counts_entries(e.field);
}
bool has_runs(const FieldEntry& e) { return e.scope == Scope::PerRun || e.scope == Scope::PerRunSection; }

}  // namespace

namespace {

std::string_view name_view(Field f) {
  const std::string_view name = entry(f).name;
  return name.substr(0, name.find("({"));
}

}  // namespace

std::string change_name(Field f) { return std::string(name_view(f)); }

std::optional<Field> changeable_field(std::string_view name) {
  for (const FieldEntry* e = fields_begin(); e != fields_end(); ++e) {
    if (*e->name == '\0' || e->quantity == Quantity::Text) continue;
    // The entry's name is the change's name, or it and the entry's numbers
    // after it: "KA" and "KA({1})" (a library's every run looks its changes up).
    const std::string_view full = e->name;
    if (full.starts_with(name) && (full.size() == name.size() || full.substr(name.size()).starts_with("({")))
      return e->field;
  }
  return std::nullopt;
}

namespace {

// The longest name of a field that the text starts with and that ends
// where the numbers or the run begin; taken: its length.
std::optional<Field> named_field(const std::string& lhs, size_t& taken, std::string& why) {
  std::optional<Field> field;
  taken = 0;
  for (const FieldEntry* e = fields_begin(); e != fields_end(); ++e) {
    if (*e->name == '\0' || e->quantity == Quantity::Text) continue;
    const std::string n = change_name(e->field);
    if (n.size() <= taken || !lhs.starts_with(n)) continue;
    if (lhs.size() > n.size() && lhs[n.size()] != '(' && lhs[n.size()] != '@' && lhs[n.size()] != ' ') continue;
    field = e->field;
    taken = n.size();
  }
  if (!field) {
    why = "no field a change can name is called '" +
          std::string(trimmed(std::string_view(lhs).substr(0, lhs.find_first_of("(@")))) + "'";
    return std::nullopt;
  }
  return field;
}

// "(SECTIONS[,SLOT])" at the start of rest, taken into c; false with why.
bool take_sections(const FieldEntry& e, std::string_view& rest, Change& c, std::string& why) {
  if (rest.starts_with("(")) {
    const size_t close = rest.find(')');
    if (close == std::string_view::npos) {
      why = "no ')' after the sections";
      return false;
    }
    if (!has_sections(e)) {
      why = c.field + " is one value" + (has_runs(e) ? " a run" : " of the network") + ", without sections";
      return false;
    }
    std::string_view inside = rest.substr(1, close - 1);
    rest = trimmed(rest.substr(close + 1));
    if (const size_t comma = inside.find(','); comma != std::string_view::npos) {
      if (e.scope != Scope::PerSlot) {
        why = c.field + " has no interface slots";
        return false;
      }
      const std::string_view slot = trimmed(inside.substr(comma + 1));
      if (slot != "*") {
        const std::optional<int> s = positive(slot);
        if (!s || *s > 6) {
          why = "the slot '" + std::string(slot) + "' is not 1 to 6 or *";
          return false;
        }
        c.slot = *s;
      }
      inside = inside.substr(0, comma);
    }
    inside = trimmed(inside);
    if (inside != "*") {
      const size_t dash = inside.find('-');
      const std::optional<int> a = positive(inside.substr(0, dash));
      const std::optional<int> b = dash == std::string_view::npos ? a : positive(inside.substr(dash + 1));
      if (!a || !b || *b < *a) {
        why = "the sections '" + std::string(inside) + "' are not N, N-M (N up to M) or *";
        return false;
      }
      c.first = *a;
      c.last = *b;
    }
  }
  return true;
}

// "@RUN" or "@card N" at the start of rest, taken into c; false with why.
bool take_run(const FieldEntry& e, std::string_view& rest, Change& c, std::string& why) {
  if (rest.starts_with("@")) {
    std::string_view at = trimmed(rest.substr(1));
    rest = {};
    if (at.starts_with("CARD")) {
      const std::optional<int> n = positive(at.substr(4));
      if (!n) {
        why = "'@card' needs the card's number in the deck";
        return false;
      }
      c.card = *n;
    } else {
      if (!has_runs(e)) {
        why = c.field + " is a field of the network, read once, not one of a run";
        return false;
      }
      if (at != "*") {
        const std::optional<int> n = positive(at);
        if (!n) {
          why = "the run '" + std::string(at) + "' is not a run number or *";
          return false;
        }
        c.run = *n;
      }
    }
  }
  return true;
}

// The value or "*FACTOR" after the '=', taken into c; false with why.
bool take_number(const FieldEntry& e, std::string_view rhs, Change& c, std::string& why) {
  if (rhs.starts_with("*")) {
    c.factor = true;
    rhs = trimmed(rhs.substr(1));
  }
  const std::string number(rhs);
  char* end = nullptr;
  const double v = std::strtod(number.c_str(), &end);
  if (number.empty() || end != number.c_str() + number.size()) {
    why = "the " + std::string(c.factor ? "factor" : "value") + " '" + number + "' is not a number";
    return false;
  }
  why = value_refusal(e.field, c.factor, v, number);
  if (!why.empty()) return false;
  c.value = v;
  return true;
}

}  // namespace

std::string value_refusal(Field f, bool factor, double v, std::string_view shown) {
  // The text is made only for a refusal: most values pass, many times a second.
  auto as_shown = [&] {
    if (!shown.empty()) return std::string(shown);
    char number[32];
    std::snprintf(number, sizeof number, "%.9g", v);
    return std::string(number);
  };
  if (!std::isfinite(v) || std::fabs(v) > 3.0e38)
    return "the " + std::string(factor ? "factor" : "value") + " '" + as_shown() +
           "' is not a finite number in single precision";
  if (!integer_quantity(entry(f).quantity)) return "";
  const std::string name = change_name(f);
  if (factor) return name + " is a whole number: give its value, not a factor";
  if (v != std::floor(v)) return name + " is a whole number, and '" + as_shown() + "' is not";
  if (std::fabs(v) > 2147483647.0)
    return name + " is a whole number of at most 10 digits, and '" + as_shown() + "' is larger";
  return "";
}

std::optional<Change> parse_change(std::string_view text, std::string& why) {
  Change c;
  c.text = std::string(trimmed(text));
  const size_t eq = text.find('=');
  if (eq == std::string_view::npos) {
    why = "no '=' before the value";
    return std::nullopt;
  }
  std::string lhs(trimmed(text.substr(0, eq)));
  for (char& ch : lhs) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  size_t taken = 0;
  const std::optional<Field> field = named_field(lhs, taken, why);
  if (!field) return std::nullopt;
  const FieldEntry& e = entry(*field);
  c.field = change_name(*field);
  std::string_view rest = trimmed(std::string_view(lhs).substr(taken));
  if (!take_sections(e, rest, c, why) || !take_run(e, rest, c, why)) return std::nullopt;
  if (!rest.empty()) {
    why = "'" + std::string(rest) + "' after the field is neither its sections nor its run";
    return std::nullopt;
  }
  if (!take_number(e, trimmed(text.substr(eq + 1)), c, why)) return std::nullopt;
  return c;
}

}  // namespace estmod
