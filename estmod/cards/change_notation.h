// The fields a change can name, by the rules' name without its numbers.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "estmod/cards/catalogue.h"

namespace estmod {

// "KA" for KA({1}), "SCALE(3)", "IARAY": the name a change gives a field.
std::string change_name(Field f);
// The field a change names, or none: no field of that name, or one no change
// can name (the title, the revised values the rules leave unnamed).
std::optional<Field> changeable_field(std::string_view name);
// Why the field cannot take v as a change's value (or factor), shown as the
// change writes it (empty: as %.9g writes v); "" when it can: a number finite in single precision, and
// for a whole-number field a whole value of at most 10 digits, never a factor.
std::string value_refusal(Field f, bool factor, double v, std::string_view shown = {});
// A field read by an I descriptor: a change gives it a whole number.
constexpr bool integer_quantity(Quantity q) {
  return q == Quantity::Count || q == Quantity::Switch || q == Quantity::SectionNumber;
}
// The value a change counts by: a section, or for BC and ICOL an entry.
constexpr bool counts_entries(Field f) { return f == Field::BC || f == Field::ICOL; }

}  // namespace estmod
