// The least-cost allocation's linear program, solved by Clp, and the runs
// that prove its loads: the program only chooses them, and what is reported
// comes from the runs at them.
#include "estmod/analysis/least_cost.h"

#include <Clp_C_Interface.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "estmod/cards/stop.h"

namespace estmod::analysis {
namespace {

using Tables = std::vector<OxygenTable>;

constexpr double kUnbounded = std::numeric_limits<double>::max();
// Duals smaller than this share of the largest are the solver's rounding, not a binding section.
constexpr double kDualTie = 1e-9;

class Prover {
 public:
  Prover(const Allocation& a, const std::vector<Discharger>& d, const std::vector<const CardCosts*>& costs,
         DeckRuns& runs, const Punch& punch, LeastCost& out)
      : a_(a), d_(d), costs_(costs), runs_(runs), punch_(punch), out_(out), A_(profile(a.before)) {}

  void make() {
    std::vector<double> removal, duals;
    const int solved = solve(removal, duals);
    if (solved < 0) return;
    if (solved == 0) {
      unreachable();
      return;
    }
    prove(removal, duals);
  }

 private:
  // A column for each segment of each card's removal (lb/day, priced per
  // lb/day); a row for each card's least and greatest removal, and one for
  // each section: its DO as punched less the removals times its response per
  // pound stays at the target or above. The removals (lb/day per card) and
  // each section's dual: 1 solved, 0 not reachable, -1 the solver failed.
  int solve(std::vector<double>& removal, std::vector<double>& duals) {
    const size_t n = d_.size(), sections = A_.size();
    // Column-major, each column a segment of a card: its card's row, then
    // the sections whose DO answers to that card.
    std::vector<CoinBigIndex> start{0};
    std::vector<int> index;
    std::vector<double> value, col_lb, col_ub, obj;
    std::vector<size_t> owner;
    for (size_t c = 0; c < n; ++c) {
      const double load = std::max(0.0, static_cast<double>(d_[c].load));
      for (const CostSegment& s : costs_[c]->segments) {
        index.push_back(static_cast<int>(c));
        value.push_back(1.0);
        for (size_t e = 0; e < sections; ++e) {
          const double v = -a_.response[c][e];
          if (v == 0.0) continue;
          index.push_back(static_cast<int>(n + e));
          value.push_back(v);
        }
        start.push_back(static_cast<CoinBigIndex>(index.size()));
        col_lb.push_back(0.0);
        col_ub.push_back((s.to - s.from) / 100.0 * load);
        obj.push_back(s.cost);
        owner.push_back(c);
      }
    }
    std::vector<double> row_lb, row_ub;
    for (size_t c = 0; c < n; ++c) {
      const double load = std::max(0.0, static_cast<double>(d_[c].load));
      row_lb.push_back(costs_[c]->least / 100.0 * load);
      row_ub.push_back(costs_[c]->greatest / 100.0 * load);
    }
    for (size_t e = 0; e < sections; ++e) {
      row_lb.push_back(a_.target - A_[e]);
      row_ub.push_back(kUnbounded);
    }
    const std::unique_ptr<Clp_Simplex, void (*)(Clp_Simplex*)> lp(Clp_newModel(), Clp_deleteModel);
    Clp_setLogLevel(lp.get(), 0);
    Clp_loadProblem(lp.get(), static_cast<int>(owner.size()), static_cast<int>(n + sections), start.data(),
                    index.data(), value.data(), col_lb.data(), col_ub.data(), obj.data(), row_lb.data(), row_ub.data());
    Clp_setOptimizationDirection(lp.get(), 1.0);
    Clp_dual(lp.get(), 0);
    if (Clp_isProvenPrimalInfeasible(lp.get())) return 0;
    if (!Clp_isProvenOptimal(lp.get())) {
      out_.impossible =
          "the linear program could not be solved (solver status " + std::to_string(Clp_status(lp.get())) + ")";
      out_.status = kExitInternal;
      return -1;
    }
    const double* x = Clp_getColSolution(lp.get());
    removal.assign(n, 0.0);
    for (size_t k = 0; k < owner.size(); ++k) removal[owner[k]] += std::max(0.0, x[k]);
    const double* y = Clp_getRowPrice(lp.get());
    duals.assign(y + n, y + n + sections);
    return 1;
  }

  // One run; false, with the reason kept, when it gave no usable tables.
  bool trial(const std::vector<float>& loads, std::vector<double>& p, Tables& keep) {
    ++out_.runs;
    if (!repeat_run(runs_, loads, a_.before, keep, out_.impossible, out_.status)) return false;
    p = profile(keep);
    return true;
  }

  // The run with every card at its greatest removal, and where it is lowest.
  void unreachable() {
    out_.reachable = false;
    std::vector<float> loads;
    for (size_t c = 0; c < d_.size(); ++c)
      loads.push_back(punch_(c, static_cast<double>(d_[c].load) * (1.0 - costs_[c]->greatest / 100.0)));
    std::vector<double> p;
    if (!trial(loads, p, out_.after)) return;
    out_.short_of = lowest(out_.after);
    out_.allowed = loads;
    price(loads);
  }

  // The run at the chosen loads; while it misses the target, every chosen
  // load steps down by a common factor, as the equal-percent loads do.
  void prove(const std::vector<double>& removal, const std::vector<double>& duals) {
    const size_t n = d_.size();
    std::vector<double> chosen(n);
    for (size_t c = 0; c < n; ++c) chosen[c] = std::max(0.0, static_cast<double>(d_[c].load) - removal[c]);
    const auto punched = [&](double f) {
      std::vector<float> loads;
      for (size_t c = 0; c < n; ++c) loads.push_back(punch_(c, chosen[c] * f));
      return loads;
    };
    double f = 1.0, step = 0.0;
    std::vector<double> p;
    for (;;) {
      out_.allowed = punched(f);
      if (!trial(out_.allowed, p, out_.after)) return;
      const size_t e = lowest_entry(p);
      if (p[e] >= a_.target || f == 0.0) break;
      double slope = 0.0;  // the fall of entry e's DO per unit of f
      for (size_t c = 0; c < n; ++c) slope -= chosen[c] * a_.response[c][e];
      f = step_down(f, 0.0, (a_.target - p[e]) / slope, step, [&](double g) { return punched(g) == out_.allowed; });
    }
    out_.lowest_after = lowest(out_.after);
    if (out_.lowest_after.oxygen < a_.target) {
      out_.reachable = false;
      out_.short_of = out_.lowest_after;
    }
    price(out_.allowed);
    double largest = 0.0;
    for (double y : duals) largest = std::max(largest, std::fabs(y));
    for (size_t e = 0; e < duals.size(); ++e) {
      if (!(std::fabs(duals[e]) > kDualTie * largest)) continue;
      Place at = place_of(out_.after, e);
      out_.binding.push_back({at, std::fabs(duals[e]) * 0.1});
    }
  }

  // The removal and cost of every card at the loads, and the total.
  void price(const std::vector<float>& loads) {
    out_.removed.clear();
    out_.cost.clear();
    out_.total = 0.0;
    for (size_t c = 0; c < d_.size(); ++c) {
      const double removed = std::max(0.0, static_cast<double>(d_[c].load) - static_cast<double>(loads[c]));
      out_.removed.push_back(removed);
      out_.cost.push_back(removal_cost(*costs_[c], d_[c].load, removed));
      out_.total += out_.cost.back();
    }
  }

  const Allocation& a_;
  const std::vector<Discharger>& d_;
  const std::vector<const CardCosts*>& costs_;
  DeckRuns& runs_;
  const Punch& punch_;
  LeastCost& out_;
  const std::vector<double> A_;
};

// The equal-percent allocation's removals priced by the same costs: those
// before a reserve for growth, which the least cost keeps none of.
double equal_percent_cost(const Allocation& a, const std::vector<Discharger>& d,
                          const std::vector<const CardCosts*>& costs) {
  if (a.common == Bound::NoLimit) return 0.0;
  if (a.common != Bound::Limit) return std::nan("");
  const std::vector<float>& allowed = a.unreserved.empty() ? a.allowed : a.unreserved;
  double total = 0.0;
  for (size_t c = 0; c < d.size(); ++c)
    total += removal_cost(*costs[c], d[c].load,
                          std::max(0.0, static_cast<double>(d[c].load) - static_cast<double>(allowed[c])));
  return total;
}

}  // namespace

LeastCost least_cost(const Allocation& a, const std::vector<Discharger>& dischargers,
                     const std::vector<const CardCosts*>& costs, DeckRuns& runs, const Punch& punch) {
  LeastCost out;
  if (!a.impossible.empty() || a.response.size() != dischargers.size()) {
    out.impossible = a.impossible.empty() ? "the allocation measured no responses" : a.impossible;
    return out;
  }
  out.equal_percent = equal_percent_cost(a, dischargers, costs);
  Prover(a, dischargers, costs, runs, punch, out).make();
  if (!out.impossible.empty()) {
    out.allowed.clear();
    out.after.clear();
    out.binding.clear();
  }
  return out;
}

}  // namespace estmod::analysis
