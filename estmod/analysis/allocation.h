// Waste-load allocation against a dissolved-oxygen target: the equal-percent
// removal of every discharger's load, each discharger's capacity alone and the
// loading capacity. The deck is linear in its loads, so a few runs give the
// response of every section to each discharger; that only chooses the loads,
// and every dissolved oxygen reported comes from a run with those loads. A
// load is allowed only when that run meets the target.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "estmod/results.h"

namespace estmod::analysis {

// One load card of a BOD run: the dischargers an allocation shares out.
struct Discharger {
  int run = 0;        // the run card the load card belongs to
  int section = 0;    // LSEC
  float load = 0.0f;  // WLOAD as the deck reads it, lb/day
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
  int status = 0;          // not 0 when the deck's run could not be repeated: the exit
                           // status that failure gives (the run's own, once it stopped)
  int runs = 0;            // runs of the deck made for it
  float target = 0.0f;
  std::vector<OxygenTable> before;  // the deck as punched

  // Equal-percent removal: every load times factor.
  Bound common = Bound::Limit;
  double factor = 1.0;            // below 1: a removal of (1 - factor); above: headroom
  Place without;                  // NotReachable: the lowest DO with no discharger load
  std::vector<float> allowed;     // per card, as the rewritten card reads it
  double loading_capacity = 0.0;  // the sum of the allowed loads before a reserve is kept back
  // The parts of the total maximum daily load (Limit), lb/day of BOD at the
  // point sources: the allowed loads sum to loading_capacity less the reserve.
  double reserve = 0.0;               // the fraction of loading_capacity kept for growth, as asked
  double capacity_at_standard = 0.0;  // the loading capacity against the standard alone
  std::vector<float> unreserved;      // with a reserve kept: the allowed loads before it, per card
  std::vector<Place> binding;         // where the target limits the factor
  std::vector<OxygenTable> after;     // the run with the allowed loads
                                      // (NotReachable: with no discharger load)
  Place lowest_after;

  std::vector<Alone> alone;  // per card

  // What the runs gave that other allocations choose loads from: per card,
  // the change of each section's DO per lb/day of its load (the sections of
  // the tables in deck order, as profile() lists them).
  std::vector<std::vector<double>> response;
};

// What the equal-percent removal keeps back from the point sources: a
// fraction of their capacity reserved for growth before the rest is shared
// out, and the standard alone (below the target by the margin of safety),
// whose capacity less the target's is that margin in lb/day. No standard:
// the target's own, a margin of 0.
struct Keep {
  double reserve = 0.0;
  std::optional<float> standard;
};

// The allocation of the dischargers against target (mg/L). before: the
// tables of the deck as punched, already run.
Allocation allocate(const std::vector<Discharger>& dischargers, const std::vector<OxygenTable>& before, float target,
                    DeckRuns& runs, const Punch& punch, const Keep& keep = {});

// One run of the deck with the loads, its tables in `tables`; false, with
// why no allocation can go on and the exit status that gives, when it gave
// no usable tables or other tables than `shape`.
bool repeat_run(DeckRuns& runs, const std::vector<float>& loads, const std::vector<OxygenTable>& shape,
                std::vector<OxygenTable>& tables, std::string& why, int& status);

// The lowest dissolved oxygen of the tables (the first section where it recurs).
Place lowest(const std::vector<OxygenTable>& tables);

// The DO of every section of the tables, in deck order.
std::vector<double> profile(const std::vector<OxygenTable>& tables);
// The tables have the same runs and sections.
bool same_shape(const std::vector<OxygenTable>& a, const std::vector<OxygenTable>& b);
// The entry of the profile with the lowest DO (the first where it recurs).
size_t lowest_entry(const std::vector<double>& profile);
// The table and section of entry e of the profile.
Place place_of(const std::vector<OxygenTable>& tables, size_t e);

// The next candidate below `at`, a factor or a load whose proving run missed
// the target: less by the linear estimate of the step (estimate, when it is a
// positive number), by twice the step before at least, and by as much more as
// it takes for the cards to read other loads than at `at` (same(x): they read
// the same at x). Never below `floor`. step is kept from one call to the next.
double step_down(double at, double floor, double estimate, double& step, const std::function<bool(double)>& same);

}  // namespace estmod::analysis
