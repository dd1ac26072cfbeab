// Finding what the deck holds fixed in the read trace: the fields of the
// boundary lists and of the deficit runs' rate and load cards, as each run
// takes them.
#include "estmod/analysis/background.h"

#include "estmod/cards/catalogue.h"
#include "estmod/cards/label.h"

namespace estmod::analysis {

void BackgroundFinder::card(const CardTaken& c) {
  at_ = c.context != nullptr ? *c.context : ReadContext{};
  card_ = c.number;
}

void BackgroundFinder::field(const FieldTaken& f) {
  if (f.failed || f.meaning.use == Use::Beyond) return;
  if (f.meaning.field == Field::NSEC) sections_ = f.integer;
  if (at_.routine == Routine::BCC) boundary(f);
  if (at_.routine == Routine::RATE) rate(f);
}

void BackgroundFinder::boundary(const FieldTaken& f) {
  switch (f.meaning.field) {
    case Field::NBC:
      last_boundary_ = 0;
      boundaries_used_ = true;
      if (at_.constituent == Constituent::BOD) found_.bod_runs.push_back({at_.number, at_.nitrogenous});
      return;
    case Field::BC:
      concentration_ = f.real;
      return;
    case Field::ICOL:
      // An entry the ascending scan passes by is printed but never used, nor is any after it.
      boundaries_used_ = boundaries_used_ && f.integer > last_boundary_ && f.integer <= sections_;
      if (!boundaries_used_) return;
      last_boundary_ = f.integer;
      if (at_.constituent != Constituent::Chlorides)
        keep(at_.constituent == Constituent::BOD ? FixedKind::BodBoundary : FixedKind::DeficitBoundary, f.integer,
             concentration_);
      return;
    default:
      return;
  }
}

void BackgroundFinder::rate(const FieldTaken& f) {
  if (at_.constituent != Constituent::Deficit) return;
  switch (f.meaning.field) {
    case Field::FL:
      found_.fl.push_back({at_.number, f.real});
      return;
    case Field::THBD:
      found_.thbd.push_back({at_.number, f.real});
      return;
    case Field::PMR:
      if (f.meaning.a <= sections_) keep(FixedKind::OxygenTerm, f.meaning.a, f.real);
      return;
    case Field::BD:
      if (f.meaning.a <= sections_) keep(FixedKind::Benthal, f.meaning.a, f.real);
      return;
    case Field::WLOAD:
      load_ = f.real;
      return;
    case Field::LSEC:
      // A section past NSEC is listed but its load never enters the run.
      if (f.integer >= 1 && f.integer <= sections_) keep(FixedKind::DeficitLoad, f.integer, load_);
      return;
    default:
      return;
  }
}

void BackgroundFinder::keep(FixedKind kind, int section, float value) {
  if (value != 0.0f) found_.fixed.push_back({kind, at_.number, section, card_, value});
}

}  // namespace estmod::analysis
