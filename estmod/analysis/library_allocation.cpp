// The library's allocation (estmod/allocation.h): the deck's own run with its
// load cards found as it reads them, the allocation --allocate makes from
// them, and its figures handed back as plain records by card number.
#include <cmath>
#include <limits>

#include "estmod/allocation.h"
#include "estmod/analysis/allocation_report.h"
#include "estmod/analysis/deck_runs.h"
#include "estmod/analysis/loadcards.h"
#include "estmod/cards/files.h"
#include "estmod/cards/stop.h"
#include "estmod/driver/fault.h"
#include "estmod/driver/run.h"

namespace estmod {
namespace {

using analysis::Bound;
using analysis::Place;

AllocationBound bound_of(Bound b) {
  switch (b) {
    case Bound::Limit:
      break;
    case Bound::NotReachable:
      return AllocationBound::NotReachable;
    case Bound::NoLimit:
      return AllocationBound::NoLimit;
  }
  return AllocationBound::Limit;
}

// A place of tables shaped as the deck's own.
LowestOxygen oxygen_at(const std::vector<OxygenTable>& tables, const Place& p) {
  return {p.oxygen, p.section, tables[p.table].run, tables[p.table].kind};
}

// The records of an allocation made, or of one that could not be.
void take(const analysis::Allocation& a, const std::vector<analysis::LoadCard>& cards, Allocation& out) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  out.impossible = a.impossible;
  out.runs = a.runs;
  out.before = a.before;
  const bool made = a.impossible.empty();
  for (size_t c = 0; c < cards.size(); ++c) {
    DischargerAllocation& d = out.dischargers.emplace_back();
    d.card = cards[c].card;
    d.run = cards[c].run;
    d.section = cards[c].section;
    d.current_load = cards[c].load;
    d.allowed_load = made ? a.allowed[c] : nan;
    d.capacity_alone = made ? a.alone[c].load : nan;
    d.alone = made ? bound_of(a.alone[c].bound) : AllocationBound::NotReachable;
    if (made && d.alone != AllocationBound::NoLimit) d.lowest_alone = oxygen_at(a.before, a.alone[c].lowest);
  }
  if (!made) {
    out.factor = out.removal = out.loading_capacity = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  out.common = bound_of(a.common);
  out.factor = a.factor;
  out.removal = out.common == AllocationBound::NotReachable ? std::numeric_limits<double>::quiet_NaN()
                : a.factor < 1.0                            ? (1.0 - a.factor) * 100.0
                                                            : 0.0;
  out.loading_capacity = a.loading_capacity;
  for (const Place& p : a.binding) out.binding.push_back(oxygen_at(a.before, p));
  out.after = a.after;
  out.lowest_after = oxygen_at(a.after, a.lowest_after);
}

}  // namespace

Allocation allocate(std::string_view deck, std::string_view deck_name, const AllocationOptions& options) {
  Allocation out;
  const analysis::Standard standard{options.standard, options.margin};
  out.target = standard.target();
  try {
    // The own run reads the deck as the program does; its cards are kept to be run again.
    Deck d{std::string(deck), std::string(deck_name)};
    d.keep_cards(analysis::kMostDeckBytes);
    Listing none{Listing::KeepNothing{}};
    analysis::TableCollector own;
    analysis::LoadCardFinder load_cards;
    const int status = execute(d, none, out.diagnostics, {.outputs = {&own}, .trace = &load_cards});
    out.status = static_cast<Status>(status);
    const analysis::Allocation a =
        analysis::allocate_deck(d.take_kept(), std::string(deck_name), own, status, load_cards.cards(), out.target);
    if (a.status != kExitNormal && status == kExitNormal) {
      out.diagnostics += "estmod: no allocation could be made: " + a.impossible + "\n";
      out.status = static_cast<Status>(a.status);
    }
    take(a, load_cards.cards(), out);
  } catch (...) {
    Allocation failed;
    failed.target = out.target;
    fault(out.diagnostics, "", [&failed](std::string_view piece) { failed.diagnostics += piece; });
    failed.status = Status::Internal;
    return failed;
  }
  return out;
}

}  // namespace estmod
