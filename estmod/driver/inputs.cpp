// Listing the inputs as they are read: the fields of the catalogue that have
// a name and a number, and are used (not past NSEC, nor left unused by a
// list given once for every section).
#include "estmod/driver/inputs.h"

#include "estmod/cards/change_notation.h"

namespace estmod {

void InputsTrace::card(const CardTaken& c) {
  card_ = c.number;
  card_text_.assign(c.text);
}

void InputsTrace::field(const FieldTaken& f) {
  const Label& l = f.meaning;
  const FieldEntry& e = entry(l.field);
  if (l.field == Field::KRUN) ++runs_;
  if (f.failed || f.type == 'A' || *e.name == '\0' || l.use == Use::Beyond || l.use == Use::Uniform) return;
  InputField in;
  in.field = change_name(l.field);
  in.name = name_of(l);
  in.meaning = what_of(l);
  in.unit = e.unit;
  if (e.scope == Scope::PerSlot) {
    in.section = l.b;
    in.slot = l.a;
  } else if (e.scope == Scope::PerSection || e.scope == Scope::PerRunSection || counts_entries(l.field)) {
    in.section = l.a;
  }
  if (e.scope == Scope::PerRun || e.scope == Scope::PerRunSection) in.run = runs_;
  in.card = card_;
  in.first = f.first;
  in.last = f.last;
  in.card_text = card_text_;
  in.text.assign(field_text(f));
  in.value = f.type == 'I' ? static_cast<double>(f.integer) : static_cast<double>(f.real);
  in.changed = f.deck != nullptr;
  out_.push_back(std::move(in));
}

}  // namespace estmod
