// Runs of the deck with changed loads through the library, and the allocation
// of a deck from the cards its own run read.
#include "estmod/analysis/deck_runs.h"

#include <cmath>

#include "estmod/cards/stop.h"
#include "estmod/estmod.h"

namespace estmod::analysis {

void TableCollector::run_ended(const RunRecord& r) {
  // Runs past the limit are counted but not kept, so memory stops growing while unusable() can
  // still tell how many there were.
  if (++runs_ > kMostRuns) return;
  if (r.meaningless && meaningless_run_ == 0) meaningless_run_ = r.results.run;
  if (r.table) tables_.push_back(*r.table);
}

// The first reason that holds is the one told, so a stop or a bad status comes ahead of whatever
// the tables show. Statuses are cut to their low byte, the part a process's exit status keeps.
std::string TableCollector::unusable(int status) const {
  if (stop_) {
    const std::string why = stop_->listing_explains ? "the deck describes a network that cannot be computed"
                                                    : "the deck stopped: " + stop_->message;
    return why + " (status " + std::to_string(stop_->status & 0xff) + ")";
  }
  if (status != 0) return "the run ended with status " + std::to_string(status & 0xff);
  if (runs_ > kMostRuns)
    return "the deck makes " + std::to_string(runs_) + " runs, more than the " + std::to_string(kMostRuns) +
           " an allocation runs again";
  if (meaningless_run_ != 0)
    return "run " + std::to_string(meaningless_run_) +
           " has a singular run matrix or a solution that is not finite, so its results are meaningless";
  for (const OxygenTable& t : tables_)
    for (const OxygenRow& r : t.rows)
      if (!std::isfinite(r.oxygen))
        return "the table after run " + std::to_string(t.run) + " holds a dissolved oxygen that is not a number";
  return "";
}

// The finished runs are passed through a TableCollector, so a trial is judged by the same
// unusable() and the same limit on runs as the deck's own run.
Trial LibraryRuns::run(const std::vector<float>& loads) {
  RunOptions options;
  options.quiet = true;
  options.listing = false;
  for (float x : loads) options.loads.emplace_back(x);
  const Result r = estmod::run(deck_, name_, options);
  TableCollector got;
  for (const RunRecord& record : r.runs) got.run_ended(record);
  if (r.stop) got.stopped(*r.stop);
  Trial t;
  t.status = exit_status(r.status);
  t.why = got.unusable(exit_status(r.status));
  t.tables = got.tables();
  return t;
}

std::vector<Discharger> dischargers_of(const std::vector<LoadCard>& cards) {
  std::vector<Discharger> dischargers;
  for (const LoadCard& c : cards) dischargers.push_back({c.run, c.section, c.load});
  return dischargers;
}

// Writes the load in the width of the card's own field and reads it back, which gives the value
// the card would carry, not the one asked for. The function returned holds cards by reference, so
// cards must outlive it.
Punch card_punch(const std::vector<LoadCard>& cards) {
  return [&cards](size_t c, double load) { return field_value(load_field(load, field_width(cards[c]))); };
}

Allocation allocate_deck(const std::optional<std::string>& deck, const std::string& name, const TableCollector& own,
                         int status, const std::vector<LoadCard>& cards, float target, const Keep& keep) {
  Allocation a;
  a.target = target;
  // Tested before the missing deck, so a run that failed gives its own reason; a.status then keeps
  // its default.
  if (std::string why = own.unusable(status); !why.empty()) {
    a.impossible = why;
    return a;
  }
  if (!deck) {
    a.impossible = "the deck's cards are more than " + std::to_string(kMostDeckBytes >> 20) +
                   " MiB, too many to be held and run again";
    a.status = kExitFiles;
    return a;
  }
  LibraryRuns runs(*deck, name);
  return allocate(dischargers_of(cards), own.tables(), target, runs, card_punch(cards), keep);
}

}  // namespace estmod::analysis
