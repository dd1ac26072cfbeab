// Runs of the deck with changed loads, through the same driver as the deck's
// own run, and the allocation of a deck from the cards its run read.
#include "estmod/analysis/deck_runs.h"

#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "estmod/files.h"
#include "estmod/loadchange.h"
#include "estmod/run.h"

namespace estmod::analysis {

void TableCollector::run_ended(const report::RunRecord& r) {
  if (r.meaningless && meaningless_run_ == 0) meaningless_run_ = r.results.run;
  if (r.table) tables_.push_back(*r.table);
}

std::string TableCollector::unusable(int status) const {
  if (stop_) {
    const std::string why = stop_->message.empty() ? "the deck describes a network that cannot be computed"
                                                   : "the deck stopped: " + stop_->message;
    return why + " (status " + std::to_string(stop_->status & 0xff) + ")";
  }
  if (status != 0) return "the run ended with status " + std::to_string(status & 0xff);
  if (meaningless_run_ != 0)
    return "run " + std::to_string(meaningless_run_) +
           " has a singular run matrix or a solution that is not finite, so its results are meaningless";
  for (const report::OxygenTable& t : tables_)
    for (const report::OxygenRow& r : t.rows)
      if (!std::isfinite(r.oxygen))
        return "the table after run " + std::to_string(t.run) + " holds a dissolved oxygen that is not a number";
  return "";
}

Trial DeckFileRuns::run(const std::vector<float>& loads) {
  Trial t;
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    t.status = 2;
    t.why = "could not read the deck again: " + std::string(std::strerror(errno));
    return t;
  }
  LoadChanges changes;
  for (float x : loads) changes.value.emplace_back(x);
  Deck deck(fd, path_);
  Listing listing;
  std::string err;
  TableCollector got;
  const std::vector<report::Output*> outputs{&got};
  t.status = execute(deck, listing, err, outputs, true, &changes);
  t.why = got.unusable(t.status);
  t.tables = got.tables();
  return t;
}

Allocation allocate_deck(const std::string& path, const TableCollector& own, int status,
                         const std::vector<LoadCard>& cards, float target) {
  if (std::string why = own.unusable(status); !why.empty()) {
    Allocation a;
    a.target = target;
    a.impossible = why;
    return a;
  }
  std::vector<Discharger> dischargers;
  for (const LoadCard& c : cards) dischargers.push_back({c.run, c.section, c.load});
  const Punch punch = [&cards](size_t c, double load) {
    return field_value(load_field(load, field_width(cards[c])));
  };
  DeckFileRuns runs(path);
  return allocate(dischargers, own.tables(), target, runs, punch);
}

}  // namespace estmod::analysis
