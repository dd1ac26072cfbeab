// The runs an allocation asks for, made in this process through the library:
// the deck's cards with the dischargers' loads changed, no listing kept, and
// what they printed handed back as tables. Also what the deck's own run gave.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "estmod/analysis/allocation.h"
#include "estmod/analysis/loadcards.h"
#include "estmod/report/output.h"

namespace estmod::analysis {

// What a run gave that an allocation needs: its tables, and whether one of
// its runs was singular or not finite, or the deck stopped.
class TableCollector : public report::Output {
 public:
  // Each run of an allocation is the whole deck again, its records kept: a
  // deck of more runs than this allows none, so memory and time stay bounded.
  static constexpr long kMostRuns = 1000;

  void run_ended(const RunRecord& r) override;
  void stopped(const StopRecord& s) override { stop_ = s; }
  bool finish(std::string&) override { return true; }

  const std::vector<OxygenTable>& tables() const { return tables_; }
  // Why these tables allow no allocation; empty when they do.
  std::string unusable(int status) const;

 private:
  std::vector<OxygenTable> tables_;
  long runs_ = 0;
  int meaningless_run_ = 0;  // the first such run
  std::optional<StopRecord> stop_;
};

class LibraryRuns : public DeckRuns {
 public:
  // deck: the cards the deck's own run read; name: the deck's, for diagnostics.
  LibraryRuns(std::string deck, std::string name) : deck_(std::move(deck)), name_(std::move(name)) {}
  Trial run(const std::vector<float>& loads) override;

 private:
  std::string deck_;
  std::string name_;
};

// The dischargers of the load cards, and how each card is rewritten with a load.
std::vector<Discharger> dischargers_of(const std::vector<LoadCard>& cards);
Punch card_punch(const std::vector<LoadCard>& cards);

// The deck's cards an allocation runs again are held in memory: no more than this much of them.
constexpr size_t kMostDeckBytes = size_t{64} << 20;

// The allocation of the deck named `name`, whose own run took the cards
// `deck` (nothing: more than kMostDeckBytes of them) and gave `own` with exit
// status `status`, among the load cards found in it, against target mg/L.
Allocation allocate_deck(const std::optional<std::string>& deck, const std::string& name, const TableCollector& own,
                         int status, const std::vector<LoadCard>& cards, float target, const Keep& keep = {});

}  // namespace estmod::analysis
