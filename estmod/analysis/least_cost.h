// The least-cost allocation: the removals that meet the target in every
// section of every table at the least total cost, and the run that proves
// them, stepped down as the equal-percent loads are until it meets the target.
#pragma once

#include <string>
#include <vector>

#include "estmod/analysis/allocation.h"
#include "estmod/analysis/costs.h"

namespace estmod::analysis {

// A section whose target limits the least cost, and what one more 0.1 mg/L
// of target there would cost.
struct ShadowPrice {
  Place place;  // in the deck's tables, with its DO after the least-cost allocation
  double per_tenth = 0.0;
};

struct LeastCost {
  std::string impossible;       // why none was made; empty when it was
  int status = 0;               // not 0 when a run of the deck could not be repeated: its exit status
  bool reachable = true;        // false: even the greatest removals miss the target
  Place short_of;               // not reachable: the lowest DO of the run at the greatest removals
  int runs = 0;                 // runs of the deck made for it
  std::vector<float> allowed;   // per card, as the rewritten card reads it
  std::vector<double> removed;  // per card, lb/day
  std::vector<double> cost;     // per card
  double total = 0.0;
  double equal_percent = 0.0;  // the equal-percent removal priced alike; not a number where
                               // no equal-percent allocation was made or its removal is unpriced
  std::vector<ShadowPrice> binding;
  std::vector<OxygenTable> after;  // the run at the allowed loads
  Place lowest_after;
};

// The least-cost allocation among the dischargers, each priced by costs
// (one per card, in card order), from the allocation a of the same deck.
LeastCost least_cost(const Allocation& a, const std::vector<Discharger>& dischargers,
                     const std::vector<const CardCosts*>& costs, DeckRuns& runs, const Punch& punch);

}  // namespace estmod::analysis
