// The waste-load allocation of a deck as plain records: the equal-percent
// removal of the BOD runs' loads, each discharger's capacity alone and the
// loading capacity against a dissolved-oxygen target, every figure from a run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/estmod.h"

namespace estmod {

struct AllocationOptions {
  float standard = 0.0f;  // the dissolved-oxygen standard, mg/L, as --standard
  float margin = 0.0f;    // mg/L above it, as --margin; the target is standard + margin
};

// How far a load may go while the target holds.
enum class AllocationBound {
  Limit,         // up to a load (or a common factor) the runs found
  NotReachable,  // the target fails even without those loads ("none" for one card alone)
  NoLimit,       // the target holds whatever the load
};

// One discharger: a load card of a BOD run, by its card number (as Change::card
// and InputField::card give it), with what the allocation allows it.
struct DischargerAllocation {
  int card = 0;               // the card's number in the deck, from 1
  int run = 0;                // the run card it belongs to, from 1
  int section = 0;            // the section it loads (LSEC)
  float current_load = 0.0f;  // lb/day, as the deck reads it
  // The equal-percent removal's load, as the rewritten card reads it: NaN when
  // the target is not reachable, infinity when it holds whatever the loads.
  float allowed_load = 0.0f;
  // The largest load of this card alone, the others as punched: NaN for none,
  // infinity for no limit.
  AllocationBound alone = AllocationBound::Limit;
  float capacity_alone = 0.0f;
  // The lowest dissolved oxygen of the run with this card at its capacity
  // alone (Limit), or at zero (NotReachable); none for NoLimit.
  std::optional<LowestOxygen> lowest_alone;
};

struct Allocation {
  // The deck's own run, without a listing: its status and diagnostics, as the
  // program's. An allocation is made only from a deck that ends normally; when
  // a run made for it fails (cards too many to hold, a changed run that
  // stops), status is that failure's and diagnostics end with why.
  Status status = Status::Normal;
  std::string diagnostics;
  // Why no allocation was made, as the report says it; empty when it was made.
  // Without an allocation the factor, removal and loading capacity are NaN,
  // nothing is binding, there is no proving run, and each discharger gives its
  // card, run, section and current load only (its loads NaN).
  std::string impossible;
  float target = 0.0f;              // mg/L
  int runs = 0;                     // runs of the deck made for the allocation
  std::vector<OxygenTable> before;  // the tables of the deck as punched

  // The equal-percent removal: every load times factor (below 1 a removal,
  // above 1 headroom).
  AllocationBound common = AllocationBound::Limit;
  double factor = 1.0;
  double removal = 0.0;               // %, (1 - factor) x 100 when factor < 1, else 0; NaN when not reachable
  double loading_capacity = 0.0;      // the sum of the allowed loads, lb/day
  std::vector<LowestOxygen> binding;  // where the target limits the factor, DO of the proving run
  // The proving run (NotReachable: the run with no discharger load): its
  // tables and lowest dissolved oxygen.
  std::vector<OxygenTable> after;
  std::optional<LowestOxygen> lowest_after;

  std::vector<DischargerAllocation> dischargers;  // in deck order
};

// The allocation of the deck (its text; deck_name for the diagnostics) against
// options' target. The runs are those of --allocate: the same figures as its
// report and its CSV rows.
[[nodiscard]] Allocation allocate(std::string_view deck, std::string_view deck_name, const AllocationOptions& options);

}  // namespace estmod
