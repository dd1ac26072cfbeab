// Applying changes to the fields as they are read. Fields are matched by
// catalogue identity and the numbers of the read site; the run is counted
// from the run cards; NSEC is taken as it is read.
#include "estmod/cards/changeset.h"

#include <cmath>
#include <cstdio>

#include "estmod/cards/change_notation.h"

namespace estmod {
namespace {

// The section (or entry) and slot of a read site.
int index_of(const FieldEntry& e, const Label& l) { return e.scope == Scope::PerSlot ? l.b : l.a; }
int slot_of(const FieldEntry& e, const Label& l) { return e.scope == Scope::PerSlot ? l.a : 0; }

bool per_run(const FieldEntry& e) { return e.scope == Scope::PerRun || e.scope == Scope::PerRunSection; }

// The list that holds the value is given once for every section: the switch's value says so.
bool uniform_switch(const FieldEntry& e, float v) { return e.switch_below_zero ? v <= 0.0f : v == 0.0f; }

}  // namespace

std::string misfit_text(const Misfit& m) {
  char wanted[32], written[32], off[32];
  std::snprintf(wanted, sizeof wanted, "%.9g", m.wanted);
  std::snprintf(written, sizeof written, "%.9g", static_cast<double>(m.written));
  std::snprintf(off, sizeof off, "%.3g", std::fabs(m.wanted - static_cast<double>(m.written)));
  return "the change '" + m.change + "': " + m.name + " on card " + std::to_string(m.card) + ", columns " +
         std::to_string(m.first) + "-" + std::to_string(m.last) + ", is " + wanted +
         " in the run; its columns cannot hold it, and the written deck holds " + written + ", " + off + " from it";
}

std::string change_text(const Change& c, double value) {
  if (value == c.value) return c.text;
  // Its field and numbers as written, then the value.
  const size_t eq = c.text.find('=');
  char number[32];
  std::snprintf(number, sizeof number, "%.9g", value);
  return (eq == std::string::npos ? c.field : c.text.substr(0, eq)) + "=" + (c.factor ? "*" : "") + number;
}

ChangePlan::ChangePlan(const Changes& changes) {
  for (size_t k = 0; k < changes.size(); ++k) {
    const Change& c = changes[k];
    if (const std::optional<Field> f = changeable_field(c.field)) {
      items.push_back({*f, &c, k});
    } else if (refused.empty()) {
      refused = "the change '" + c.text + "': no field a change can name is called '" + c.field + "'";
    }
  }
}

ChangeSet::ChangeSet(const Changes& changes, bool keep_punches) : keep_punches_(keep_punches) {
  resolve(ChangePlan(changes), nullptr);
}

ChangeSet::ChangeSet(const ChangePlan& plan, const double* values, bool keep_punches) : keep_punches_(keep_punches) {
  resolve(plan, values);
}

void ChangeSet::resolve(const ChangePlan& plan, const double* values) {
  refused_ = plan.refused;
  // What note() counts: the sections, the runs and the end of the deck.
  watch(Field::NSEC);
  watch(Field::KRUN);
  watch(Field::IEND);
  changes_.reserve(plan.items.size());
  for (const ChangePlan::Item& item : plan.items) {
    changes_.push_back({item.field, item.change, &entry(item.field), values ? values[item.index] : item.change->value});
    named_[static_cast<int>(item.field)] = true;
    watch(item.field);
  }
}

void ChangeSet::refuse(const Resolved& r, const std::string& why) {
  if (refused_.empty()) refused_ = "the change '" + change_text(*r.change, r.value) + "': " + why;
}

bool ChangeSet::every_section(const Change& c) const { return c.first == 0 || (c.first <= 1 && c.last >= nsec_); }

bool ChangeSet::names(const Resolved& r, const FieldSite& site) const {
  const Change& c = *r.change;
  const Label& l = site.meaning;
  if (l.field != r.field || l.use == Use::Beyond) return false;
  if (c.card != 0 && c.card != site.card) return false;
  if (c.run != 0 && per_run(*r.entry) && c.run != runs_) return false;
  const int n = index_of(*r.entry, l);
  if (c.first != 0 && (n < c.first || n > c.last)) return false;
  return c.slot == 0 || slot_of(*r.entry, l) == c.slot;
}

// How to write a change of a list the deck gives once for every section.
std::string given_once(Field f) {
  const std::string name = change_name(f);
  return "the deck gives " + name + " once for every section (" + name + "(2) is " +
         (entry(f).switch_below_zero ? "not above 0" : "0") + ", so every section takes " + name + "(1)); write " +
         name + "(*) to change them all";
}

bool ChangeSet::takes_change(const Resolved& r, const FieldSite& site, float punched) {
  const Label& l = site.meaning;
  const FieldEntry& e = *r.entry;
  if (e.uniform == nullptr) return true;
  const bool all = every_section(*r.change);
  if (l.use == Use::Value && index_of(e, l) == 1) {
    if (!all) partial_first_[static_cast<int>(l.field)] = &r;
    return true;
  }
  if (l.use == Use::Switch && uniform_switch(e, punched)) {
    if (!all) refuse(r, given_once(l.field));
    return false;  // the switch stays: every section keeps taking the first value
  }
  if (l.use == Use::Uniform) {
    if (!all) refuse(r, given_once(l.field));
    return false;
  }
  return true;
}

void ChangeSet::note(const FieldSite& site, float value) {
  const Field f = site.meaning.field;
  if (f == Field::NSEC) nsec_ = static_cast<int>(value);
  if (f == Field::KRUN) ++runs_;
  // A change of part of a list took its first value, and the list is given
  // once for every section: the change would reach every section.
  if (site.meaning.use == Use::Switch) {
    const Resolved*& partial = partial_first_[static_cast<int>(f)];
    if (partial != nullptr && uniform_switch(entry(f), value)) refuse(*partial, given_once(f));
    partial = nullptr;
  }
  if (f == Field::IEND) ended_ = value >= 1.0f;
}

bool ChangeSet::integer(const FieldSite& site, int32_t& value) {
  if (!named_[static_cast<int>(site.meaning.field)]) {
    note(site, static_cast<float>(value));
    return false;
  }
  const int32_t punched = value;
  const Resolved* last = nullptr;
  // The run a run card's fields belong to is the one it starts.
  if (site.meaning.field == Field::KRUN) note(site, 0.0f);
  for (Resolved& r : changes_) {
    if (!names(r, site) || !takes_change(r, site, static_cast<float>(punched))) continue;
    ++r.matched;
    value = static_cast<int32_t>(r.value);
    last = &r;
  }
  if (site.meaning.field != Field::KRUN) note(site, static_cast<float>(value));
  if (last == nullptr) return false;
  last_ = {last, site.meaning, site.card, site.first, site.last, site.decimals, true, value, 0.0f};
  punched_ = false;
  if (keep_punches_) punch();
  return true;
}

bool ChangeSet::real(const FieldSite& site, float& value) {
  if (!named_[static_cast<int>(site.meaning.field)]) {
    note(site, value);
    return false;
  }
  const float punched = value;
  const Resolved* last = nullptr;
  for (Resolved& r : changes_) {
    if (!names(r, site) || !takes_change(r, site, punched)) continue;
    ++r.matched;
    value = r.change->factor ? value * static_cast<float>(r.value) : static_cast<float>(r.value);
    last = &r;
  }
  note(site, value);
  if (last == nullptr) return false;
  last_ = {last, site.meaning, site.card, site.first, site.last, site.decimals, false, 0, value};
  punched_ = false;
  if (keep_punches_) punch();
  return true;
}

void ChangeSet::punch() {
  punched_ = true;
  const int width = last_.last - last_.first + 1;
  const Punched p = last_.integer ? punch_integer(last_.whole, width) : punch_real(last_.real, width, last_.decimals);
  text_ = p.text;
  if (!keep_punches_) return;
  if (!p.exact)
    misfits_.push_back({change_text(*last_.change->change, last_.change->value), name_of(last_.label), last_.card,
                        last_.first, last_.last,
                        last_.integer ? static_cast<double>(last_.whole) : static_cast<double>(last_.real), p.read});
  punches_.push_back({last_.card, last_.first, last_.last, p.text});
}

std::string_view ChangeSet::text() {
  if (!punched_) punch();
  return text_;
}

std::string ChangeSet::refusal(bool ended) const {
  if (!refused_.empty()) return refused_;
  // The card that ends the deck is a run card whose fields the inputs list
  // gives (KRUN, IEND): a change may name it by its number too.
  const int runs = runs_;
  for (const Resolved& r : changes_) {
    const Change& c = *r.change;
    const FieldEntry& e = *r.entry;
    auto head = [&r] { return "the change '" + change_text(*r.change, r.value) + "': "; };
    const bool sections = e.scope == Scope::PerSection || e.scope == Scope::PerSlot || e.scope == Scope::PerRunSection;
    if (sections && nsec_ > 0 && c.last > nsec_)
      return head() + "section " + std::to_string(c.last) + " is beyond NSEC, " + std::to_string(nsec_) +
             " in this deck";
    if (ended && per_run(e) && c.run > runs)
      return head() + "the deck has " + std::to_string(runs) + (runs == 1 ? " run card" : " run cards") +
             (ended_ ? " (the last one ends it)" : "") + ", not " + std::to_string(c.run);
    if (ended && r.matched == 0) return head() + "it names no field the deck reads";
  }
  return "";
}

}  // namespace estmod
