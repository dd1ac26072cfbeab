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
// A field read by an I descriptor: a change gives it a whole number.
constexpr bool integer_quantity(Quantity q) {
  return q == Quantity::Count || q == Quantity::Switch || q == Quantity::SectionNumber;
}
// The value a change counts by: a section, or for BC and ICOL an entry.
constexpr bool counts_entries(Field f) { return f == Field::BC || f == Field::ICOL; }

}  // namespace estmod
