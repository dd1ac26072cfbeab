// The allocation's arithmetic over the runs it asks for: the deck with no
// discharger load, the deck with each section's cards of a run changed, and
// the runs that prove the loads it chose, stepped down until they do.
// Candidates are worked in double from the tables the runs printed; the
// model's own arithmetic stays in the runs.
#include "estmod/analysis/allocation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "estmod/cards/stop.h"

namespace estmod::analysis {
namespace {

using Tables = std::vector<OxygenTable>;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// A load change made to learn a card's response when its section's cards of
// that run add up to nothing, lb/day.
constexpr float kProbeLoad = 1000.0f;
// Every discharger may cost two runs of the whole deck: beyond this many the
// allocation is refused rather than left to run for hours.
constexpr size_t kMostDischargers = 500;
// Bounds this close to the least one are binding as well (rounding of the tables).
constexpr double kTie = 1e-6;
// The first step down from a load whose run misses the target, as a fraction
// of it, where the tables give no response to estimate the step from.
constexpr double kLeast = 1e-7;

std::vector<double> flat(const Tables& tables) { return profile(tables); }

class Planner {
 public:
  Planner(const std::vector<Discharger>& d, float target, DeckRuns& runs, const Punch& punch, Allocation& a)
      : d_(d), target_(target), runs_(runs), punch_(punch), a_(a) {
    for (const Discharger& x : d) deck_.push_back(x.load);
    A_ = flat(a.before);
    meets_as_punched_ = A_[lowest_entry(A_)] >= target_;
  }

  // One run; false, with the reason kept, when it gave no usable tables.
  bool trial(const std::vector<float>& loads, std::vector<double>& profile, Tables* keep = nullptr) {
    Tables tables;
    ++a_.runs;
    if (!repeat_run(runs_, loads, a_.before, tables, a_.impossible, a_.status)) return false;
    profile = flat(tables);
    if (keep != nullptr) *keep = std::move(tables);
    return true;
  }

  bool equal_percent(double reserve = 0.0) {
    std::vector<double> Z;
    Tables zero_tables;
    if (!trial(std::vector<float>(d_.size(), 0.0f), Z, &zero_tables)) return false;
    const Place low = lowest(zero_tables);
    const size_t n = d_.size();
    if (low.oxygen < target_) {
      a_.common = Bound::NotReachable;
      a_.without = low;
      a_.after = std::move(zero_tables);
      a_.lowest_after = a_.without;
      a_.allowed.assign(n, std::numeric_limits<float>::quiet_NaN());
      a_.loading_capacity = std::numeric_limits<double>::quiet_NaN();
      return true;
    }
    // The DO of entry e with every load times t: Z + t (A - Z).
    double factor = kInfinity;
    std::vector<double> bound(Z.size(), kInfinity);
    for (size_t e = 0; e < Z.size(); ++e) {
      const double slope = A_[e] - Z[e];
      if (slope < 0.0) bound[e] = (Z[e] - target_) / -slope;
      if (bound[e] < factor) factor = bound[e];
    }
    if (factor == kInfinity) {
      a_.common = Bound::NoLimit;
      a_.factor = kInfinity;
      a_.allowed.assign(n, std::numeric_limits<float>::infinity());
      a_.loading_capacity = kInfinity;
      a_.after = a_.before;
      a_.lowest_after = lowest(a_.after);
      return true;
    }
    for (size_t e = 0; e < Z.size(); ++e)
      if (bound[e] <= factor + kTie * (factor > 1.0 ? factor : 1.0)) a_.binding.push_back(place_of(a_.before, e));
    if (!prove(factor, meets_as_punched_ ? std::min(1.0, factor) : 0.0, Z)) return false;
    a_.loading_capacity = 0.0;
    for (float x : a_.allowed) a_.loading_capacity += x;
    // The reserve for growth comes off the capacity before it is shared out:
    // every load times the factor less the reserve, proved by a run of its own.
    a_.reserve = reserve;
    if (reserve > 0.0) a_.unreserved = a_.allowed;
    if (reserve > 0.0 && !prove(a_.factor * (1.0 - reserve), 0.0, Z)) return false;
    a_.lowest_after = lowest(a_.after);
    for (Place& p : a_.binding) p.oxygen = a_.after[p.table].rows[static_cast<size_t>(p.section - 1)].oxygen;
    return true;
  }

  // Every load times factor, the factor stepped down until the run at the
  // punched loads meets the target; with no discharger load it does, so the
  // steps end. Loads that meet it as punched step down no further than to
  // floor first. Z: the DO of every entry with no discharger load.
  bool prove(double factor, double floor, const std::vector<double>& Z) {
    std::vector<double> after;
    double step = 0.0;
    for (;;) {
      a_.factor = factor;
      a_.allowed = punched(factor);
      if (!trial(a_.allowed, after, &a_.after)) return false;
      const size_t e = lowest_entry(after);
      if (after[e] >= target_ || factor == 0.0) return true;
      if (factor == floor) floor = 0.0;
      factor = step_down(factor, floor, (target_ - after[e]) / (Z[e] - A_[e]), step,
                         [&](double f) { return punched(f) == a_.allowed; });
    }
  }

  // Cards of one run and section respond alike per pound: one run learns them all.
  bool capacities_alone() {
    std::map<std::pair<int, int>, std::vector<size_t>> groups;
    for (size_t c = 0; c < d_.size(); ++c) groups[{d_[c].run, d_[c].section}].push_back(c);
    a_.alone.assign(d_.size(), Alone{});
    a_.response.assign(d_.size(), {});
    for (const auto& [key, cards] : groups) {
      std::vector<float> loads = deck_;
      double sum = 0.0;
      for (size_t c : cards) {
        sum += deck_[c];
        loads[c] = 0.0f;
      }
      if (sum == 0.0) loads[cards.front()] = kProbeLoad;
      double changed = 0.0;
      for (size_t c : cards) changed += loads[c];
      std::vector<double> R;
      Tables probe;
      if (!trial(loads, R, &probe)) return false;
      std::vector<double> per_pound(R.size());
      for (size_t e = 0; e < R.size(); ++e) per_pound[e] = (A_[e] - R[e]) / (sum - changed);
      for (size_t c : cards) a_.response[c] = per_pound;
      for (size_t c : cards)
        if (!alone(c, per_pound, cards.size() == 1 && sum != 0.0 ? &probe : nullptr)) return false;
    }
    return true;
  }

 private:
  // The DO of entry e with card c's load at L: A + (L - load) u.
  bool alone(size_t c, const std::vector<double>& u, const Tables* at_zero) {
    Alone& out = a_.alone[c];
    const double load = deck_[c];
    double upper = kInfinity, lower = -kInfinity;
    bool fails = false;
    for (size_t e = 0; e < u.size(); ++e) {
      const double room = A_[e] - target_;
      if (u[e] < 0.0) {
        const double b = load + room / -u[e];
        if (b < upper) upper = b;
      } else if (u[e] > 0.0) {
        const double b = load - room / u[e];
        if (b > lower) lower = b;
      } else if (room < 0.0) {
        fails = true;
      }
    }
    if (upper == kInfinity && !fails) {
      out.bound = Bound::NoLimit;
      out.load = std::numeric_limits<float>::infinity();
      return true;
    }
    std::vector<float> loads = deck_;
    Tables tables;
    std::vector<double> profile;
    if (fails || upper < lower || upper < 0.0) return none(c, at_zero);
    // The load steps down until the run with the card at its punched load
    // meets the target, as the equal-percent factor does.
    double candidate = upper, step = 0.0, floor = meets_as_punched_ ? std::min(load, upper) : 0.0;
    for (;;) {
      loads[c] = punch_(c, candidate);
      if (!trial(loads, profile, &tables)) return false;
      const size_t e = lowest_entry(profile);
      if (profile[e] >= target_) break;
      if (loads[c] == 0.0f) return none(c, at_zero);
      if (candidate == floor) floor = 0.0;
      candidate = step_down(candidate, floor, (target_ - profile[e]) / -u[e], step,
                            [&](double l) { return punch_(c, l) == loads[c]; });
    }
    out.load = loads[c];
    out.lowest = lowest(tables);
    return true;
  }

  // No load of card c alone meets the target: the lowest DO with it at zero.
  bool none(size_t c, const Tables* at_zero) {
    Alone& out = a_.alone[c];
    out.bound = Bound::NotReachable;
    out.load = std::numeric_limits<float>::quiet_NaN();
    if (at_zero != nullptr) {
      out.lowest = lowest(*at_zero);
      return true;
    }
    std::vector<float> loads = deck_;
    loads[c] = 0.0f;
    Tables tables;
    std::vector<double> profile;
    if (!trial(loads, profile, &tables)) return false;
    out.lowest = lowest(tables);
    return true;
  }

  // Every card's load at factor times the deck's, as its columns hold it.
  std::vector<float> punched(double factor) const {
    std::vector<float> loads;
    for (size_t c = 0; c < deck_.size(); ++c) loads.push_back(punch_(c, static_cast<double>(deck_[c]) * factor));
    return loads;
  }

  const std::vector<Discharger>& d_;
  const double target_;
  DeckRuns& runs_;
  const Punch& punch_;
  Allocation& a_;
  std::vector<float> deck_;
  std::vector<double> A_;
  bool meets_as_punched_ = false;  // the deck's own run meets the target
};

// The loading capacity against the standard alone, for the margin of
// safety: an equal-percent removal of its own, made only where a margin
// lies between the standard and the target. False, with a's reason and
// status, when a run of it could not be repeated.
bool at_standard(const std::vector<Discharger>& d, const Keep& keep, DeckRuns& runs, const Punch& punch,
                 Allocation& a) {
  a.capacity_at_standard = a.loading_capacity;
  if (a.common != Bound::Limit || !keep.standard || !(*keep.standard < a.target)) return true;
  Allocation s;
  s.target = *keep.standard;
  s.before = a.before;
  const bool made = Planner(d, s.target, runs, punch, s).equal_percent();
  a.runs += s.runs;
  if (!made) {
    a.impossible = s.impossible;
    a.status = s.status;
    return false;
  }
  // Below the target a limit stays a limit: the deck with no discharger load meets both.
  a.capacity_at_standard = s.common == Bound::Limit ? s.loading_capacity : std::numeric_limits<double>::quiet_NaN();
  return true;
}

}  // namespace

std::vector<double> profile(const Tables& tables) {
  std::vector<double> v;
  for (const OxygenTable& t : tables)
    for (const OxygenRow& r : t.rows) v.push_back(r.oxygen);
  return v;
}

bool same_shape(const Tables& a, const Tables& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].rows.size() != b[k].rows.size() || a[k].run != b[k].run) return false;
  return true;
}

size_t lowest_entry(const std::vector<double>& profile) {
  size_t low = 0;
  for (size_t e = 1; e < profile.size(); ++e)
    if (profile[e] < profile[low]) low = e;
  return low;
}

Place place_of(const Tables& tables, size_t e) {
  for (size_t k = 0; k < tables.size(); ++k) {
    if (e < tables[k].rows.size()) return {k, tables[k].rows[e].section, tables[k].rows[e].oxygen};
    e -= tables[k].rows.size();
  }
  return {};
}

double step_down(double at, double floor, double estimate, double& step, const std::function<bool(double)>& same) {
  step = std::max(2.0 * step, estimate > 0.0 && estimate < kInfinity ? estimate : 0.0);
  if (!(step > 0.0)) step = std::max(at * kLeast, std::numeric_limits<double>::min());
  for (;; step *= 2.0) {
    const double next = std::max(floor, at - step);
    if (next == floor || !same(next)) return next;
  }
}

bool repeat_run(DeckRuns& runs, const std::vector<float>& loads, const Tables& shape, Tables& tables, std::string& why,
                int& status) {
  Trial t = runs.run(loads);
  if (!t.why.empty()) {
    why = "a run of the deck with changed loads " + t.why;
    status = t.status;
    return false;
  }
  if (!same_shape(t.tables, shape)) {
    why = "a run of the deck with changed loads printed other tables than the deck's own";
    status = kExitInternal;
    return false;
  }
  tables = std::move(t.tables);
  return true;
}

Place lowest(const Tables& tables) {
  Place low;
  bool any = false;
  for (size_t k = 0; k < tables.size(); ++k)
    for (const OxygenRow& r : tables[k].rows)
      if (!any || r.oxygen < low.oxygen) {
        low = {k, r.section, r.oxygen};
        any = true;
      }
  return low;
}

Allocation allocate(const std::vector<Discharger>& dischargers, const Tables& before, float target, DeckRuns& runs,
                    const Punch& punch, const Keep& keep) {
  Allocation a;
  a.target = target;
  a.before = before;
  if (flat(before).empty()) {  // no table, or tables of no section
    a.impossible = "the deck prints no dissolved-oxygen or combined table";
    return a;
  }
  if (dischargers.empty()) {
    a.impossible = "the deck's BOD runs have no load cards";
    return a;
  }
  if (dischargers.size() > kMostDischargers) {
    a.impossible = "the deck's BOD runs have " + std::to_string(dischargers.size()) + " load cards, more than the " +
                   std::to_string(kMostDischargers) + " an allocation takes";
    return a;
  }
  Planner plan(dischargers, target, runs, punch, a);
  if (!plan.equal_percent(keep.reserve) || !plan.capacities_alone() ||
      !at_standard(dischargers, keep, runs, punch, a)) {
    a.allowed.clear();
    a.unreserved.clear();
    a.alone.clear();
    a.binding.clear();
    a.after.clear();
    a.response.clear();
  }
  return a;
}

}  // namespace estmod::analysis
