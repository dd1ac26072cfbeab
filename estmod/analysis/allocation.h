// Waste-load allocation against a dissolved-oxygen target: the equal-percent
// removal of every discharger's load, each discharger's capacity alone and the
// loading capacity. The deck is linear in its loads, so a few runs give the
// response of every section to each discharger; that only chooses the loads,
// and every dissolved oxygen reported comes from a run with those loads.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "estmod/results.h"

namespace estmod::analysis {

// One load card of a BOD run: the dischargers an allocation shares out.
struct Discharger {
  int run = 0;         // the run card the load card belongs to
  int section = 0;     // LSEC
  float load = 0.0f;   // WLOAD as the deck reads it, lb/day
};

// What one run of the deck gave: its dissolved-oxygen and combined tables in
// deck order, or why it gave no usable ones (why empty: usable).
struct Trial {
  int status = 0;
  std::string why;
  std::vector<OxygenTable> tables;
};

// Runs the deck with the dischargers' loads set to loads (lb/day, card order).
class DeckRuns {
 public:
  virtual ~DeckRuns() = default;
  virtual Trial run(const std::vector<float>& loads) = 0;
};

// The load that card `card` reads once it is rewritten with `load`: what the
// card's columns can hold, never more than `load`.
using Punch = std::function<float(size_t card, double load)>;

// A section of one of the deck's tables (table: its place in deck order).
struct Place {
  size_t table = 0;
  int section = 0;
  float oxygen = 0.0f;
};

enum class Bound {
  Limit,         // a load up to which the target holds
  NotReachable,  // the target fails even without these loads ("none" for one card alone)
  NoLimit,       // the target holds whatever the load
};

struct Alone {
  Bound bound = Bound::Limit;
  float load = 0.0f;  // the capacity as the rewritten card reads it
  Place lowest;       // the lowest DO of the run with this card at its capacity (Limit);
                      // with this card at zero (NotReachable)
};

struct Allocation {
  std::string impossible;  // why no allocation can be made; empty when it was made
  int runs = 0;            // runs of the deck made for it
  float target = 0.0f;
  std::vector<OxygenTable> before;  // the deck as punched

  // Equal-percent removal: every load times factor.
  Bound common = Bound::Limit;
  double factor = 1.0;         // below 1: a removal of (1 - factor); above: headroom
  Place without;               // NotReachable: the lowest DO with no discharger load
  std::vector<float> allowed;  // per card, as the rewritten card reads it
  double loading_capacity = 0.0;
  std::vector<Place> binding;               // where the target limits the factor
  std::vector<OxygenTable> after;   // the run with the allowed loads
                                            // (NotReachable: with no discharger load)
  Place lowest_after;

  std::vector<Alone> alone;  // per card
};

// The allocation of the dischargers against target (mg/L). before: the
// tables of the deck as punched, already run.
Allocation allocate(const std::vector<Discharger>& dischargers, const std::vector<OxygenTable>& before,
                    float target, DeckRuns& runs, const Punch& punch);

// The lowest dissolved oxygen of the tables (the first section where it recurs).
Place lowest(const std::vector<OxygenTable>& tables);

}  // namespace estmod::analysis
