// The changes of a run applied where the fields are read (their fields found
// once, for many runs): each read field they name takes its changed value and
// the text that value has in the field's columns. Also what a read of the deck
// tells of them: one that names nothing, or asks what the deck cannot give.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "estmod/cards/fieldlist.h"
#include "estmod/cards/punch.h"
#include "estmod/change.h"

namespace estmod {

// A changed value the columns of its field could not hold exactly.
struct Misfit {
  std::string change;  // the change as written
  std::string name;    // "KA(3)"
  int card = 0;
  int first = 0;
  int last = 0;
  double wanted = 0.0;
  float written = 0.0f;
};

// "the change 'KA(*)=*0.8': KA(3) on card 12, columns 6-10, is 0.28125 in the
// run; the written deck holds 0.2813, 5e-05 from it"
std::string misfit_text(const Misfit& m);

// The change as written, with value in place of its own: "KA(*)=*0.75".
std::string change_text(const Change& c, double value);

// Changes resolved against the catalogue once: the field each names, or why
// one names none. It points into the changes, which outlive it; a prepared
// deck makes the change sets of all its runs from one plan.
struct ChangePlan {
  explicit ChangePlan(const Changes& changes);
  struct Item {
    Field field;
    const Change* change;
    size_t index;  // the change's place among the changes
  };
  std::vector<Item> items;  // the changes that name a field, in order
  std::string refused;      // why the first change that names none is refused; "" when none
};

class ChangeSet final : public FieldHook {
 public:
  // The changes, each read by parse_change or built alike; keep_punches:
  // each changed field's text is kept for punches() (a written deck).
  explicit ChangeSet(const Changes& changes, bool keep_punches = false);
  // The changes of a plan, the k-th of the changes with the value
  // values[k] in place of its own (values null: their own).
  ChangeSet(const ChangePlan& plan, const double* values, bool keep_punches = false);
  ChangeSet(const ChangeSet&) = delete;
  ChangeSet& operator=(const ChangeSet&) = delete;

  bool integer(const FieldSite& site, int32_t& value) override;
  bool real(const FieldSite& site, float& value) override;
  std::string_view text() override;

  // After a read of the deck: why the changes cannot be made, naming the
  // first that cannot; "" when every one named fields of the deck. A deck
  // that stopped (ended false) may not have reached a change's field, nor
  // its last run: only what it read is held against the changes, and its
  // run with the changes gives its own stop.
  std::string refusal(bool ended) const;
  const std::vector<Misfit>& misfits() const { return misfits_; }
  const std::vector<Punch>& punches() const { return punches_; }

 private:
  struct Resolved {
    Field field;
    const Change* change;
    const FieldEntry* entry;
    double value;  // the change's value in this run
    int matched = 0;
  };
  // Whether r names the field at the site (the run at hand, its section and slot).
  bool names(const Resolved& r, const FieldSite& site) const;
  bool every_section(const Change& c) const;
  // The run's changes given their fields; refused: why one names none.
  void resolve(const ChangePlan& plan, const double* values);
  // Whether the value at the site goes to the run: not one the deck leaves
  // unused, nor one of a list given once for every section (a refusal when
  // a change names part of such a list).
  bool takes_change(const Resolved& r, const FieldSite& site, float punched);
  void note(const FieldSite& site, float value);
  void refuse(const Resolved& r, const std::string& why);
  // The field last changed, punched: its text, and with a written deck to
  // come its punch and, where the columns cannot hold the value, its misfit.
  void punch();

  std::vector<Resolved> changes_;
  bool named_[kFields] = {};  // a change names the field
  // The field last changed, until it is punched.
  struct Last {
    const Resolved* change = nullptr;
    Label label;
    int card = 0, first = 0, last = 0, decimals = 0;
    bool integer = false;
    int32_t whole = 0;
    float real = 0.0f;
  } last_;
  bool punched_ = true;
  std::string text_;
  int nsec_ = 0;
  int runs_ = 0;        // run cards read
  bool ended_ = false;  // the last run card read ended the deck
  // A change of part of the sections took section 1 of a list that may be
  // given once for every section; its section 2 decides.
  const Resolved* partial_first_[kFields] = {};
  std::string refused_;
  std::vector<Misfit> misfits_;
  std::vector<Punch> punches_;
  bool keep_punches_ = false;
};

}  // namespace estmod
