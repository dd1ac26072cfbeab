// The allocation's arithmetic over the runs it asks for: the deck with no
// discharger load, the deck with each section's cards of a run changed, and
// the runs that prove the loads it chose. Candidates are worked in double
// from the tables the runs printed; the model's own arithmetic stays in the runs.
#include "estmod/analysis/allocation.h"

#include <cmath>
#include <limits>
#include <map>
#include <utility>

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

std::vector<double> flat(const Tables& tables) {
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

// The table and section of entry e of the flat profile.
Place place_of(const Tables& tables, size_t e) {
  for (size_t k = 0; k < tables.size(); ++k) {
    if (e < tables[k].rows.size()) return {k, tables[k].rows[e].section, tables[k].rows[e].oxygen};
    e -= tables[k].rows.size();
  }
  return {};
}

class Planner {
 public:
  Planner(const std::vector<Discharger>& d, float target, DeckRuns& runs, const Punch& punch, Allocation& a)
      : d_(d), target_(target), runs_(runs), punch_(punch), a_(a) {
    for (const Discharger& x : d) deck_.push_back(x.load);
    A_ = flat(a.before);
  }

  // One run; false, with the reason kept, when it gave no usable tables.
  bool trial(const std::vector<float>& loads, std::vector<double>& profile, Tables* keep = nullptr) {
    Trial t = runs_.run(loads);
    ++a_.runs;
    if (!t.why.empty()) {
      a_.impossible = "a run of the deck with changed loads " + t.why;
      return false;
    }
    if (!same_shape(t.tables, a_.before)) {
      a_.impossible = "a run of the deck with changed loads printed other tables than the deck's own";
      return false;
    }
    profile = flat(t.tables);
    if (keep != nullptr) *keep = std::move(t.tables);
    return true;
  }

  bool equal_percent() {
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
    a_.factor = factor;
    for (size_t e = 0; e < Z.size(); ++e)
      if (bound[e] <= factor + kTie * (factor > 1.0 ? factor : 1.0)) a_.binding.push_back(place_of(a_.before, e));
    for (size_t c = 0; c < n; ++c) a_.allowed.push_back(punch_(c, static_cast<double>(deck_[c]) * factor));
    a_.loading_capacity = 0.0;
    for (float x : a_.allowed) a_.loading_capacity += x;
    std::vector<double> after;
    if (!trial(a_.allowed, after, &a_.after)) return false;
    a_.lowest_after = lowest(a_.after);
    for (Place& p : a_.binding) p.oxygen = a_.after[p.table].rows[static_cast<size_t>(p.section - 1)].oxygen;
    return true;
  }

  // Cards of one run and section respond alike per pound: one run learns them all.
  bool capacities_alone() {
    std::map<std::pair<int, int>, std::vector<size_t>> groups;
    for (size_t c = 0; c < d_.size(); ++c) groups[{d_[c].run, d_[c].section}].push_back(c);
    a_.alone.assign(d_.size(), Alone{});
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
    if (fails || upper < lower || upper < 0.0) {
      out.bound = Bound::NotReachable;
      out.load = std::numeric_limits<float>::quiet_NaN();
      if (at_zero != nullptr) {
        out.lowest = lowest(*at_zero);
        return true;
      }
      loads[c] = 0.0f;
    } else {
      out.load = punch_(c, upper);
      loads[c] = out.load;
    }
    if (!trial(loads, profile, &tables)) return false;
    out.lowest = lowest(tables);
    return true;
  }

  const std::vector<Discharger>& d_;
  const double target_;
  DeckRuns& runs_;
  const Punch& punch_;
  Allocation& a_;
  std::vector<float> deck_;
  std::vector<double> A_;
};

}  // namespace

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
                    const Punch& punch) {
  Allocation a;
  a.target = target;
  a.before = before;
  if (before.empty()) {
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
  if (!plan.equal_percent() || !plan.capacities_alone()) {
    a.allowed.clear();
    a.alone.clear();
    a.binding.clear();
    a.after.clear();
  }
  return a;
}

}  // namespace estmod::analysis
