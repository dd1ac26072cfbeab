// The samples' runs through the library, each writing only its own rows of
// the matrix, and the statistics over the matrix in sample order.
#include "estmod/analysis/monte_carlo.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "estmod/analysis/parallel.h"
#include "estmod/estmod.h"

namespace estmod::analysis {
namespace {

// The value between the order statistics of sorted at fraction p of the way (R's type 7).
double percentile(const std::vector<double>& sorted, double p) {
  // With 10 values and p = 0.95, h is 8.55: the result lies 0.55 of the way from sorted[8] to
  // sorted[9]. The vector must not be empty, as size() - 1 would wrap; one_output returns before
  // that.
  const double h = (static_cast<double>(sorted.size()) - 1.0) * p;
  const size_t lo = static_cast<size_t>(std::floor(h));
  const size_t hi = std::min(lo + 1, sorted.size() - 1);
  return sorted[lo] + (h - static_cast<double>(lo)) * (sorted[hi] - sorted[lo]);
}

bool oxygen_slot(const OutputSlot& s) { return s.kind == OutputKind::Oxygen || s.kind == OutputKind::LowestOxygen; }

// Reorders x: the sums are taken in sample order first, and the sort for the percentiles comes
// last. With no samples every figure stays NaN; with one, sd and mean_se do, as n - 1 is zero.
OutputStatistics one_output(std::vector<double>& x, std::optional<float> target, bool oxygen) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  OutputStatistics o{nan, nan, nan, nan, nan, nan, nan, nan};
  const double n = static_cast<double>(x.size());
  if (x.empty()) return o;
  double sum = 0.0;
  for (double v : x) sum += v;
  o.mean = sum / n;
  double squares = 0.0;
  for (double v : x) squares += (v - o.mean) * (v - o.mean);
  if (x.size() > 1) {
    o.sd = std::sqrt(squares / (n - 1.0));
    o.mean_se = o.sd / std::sqrt(n);
  }
  if (oxygen && target) {
    double below = 0.0;
    for (double v : x) below += v < *target ? 1.0 : 0.0;
    o.below = below / n;
    // The standard error of a proportion: 25 of 100 samples below gives 0.25 and sqrt(0.25 * 0.75
    // / 100), about 0.043.
    o.below_se = std::sqrt(o.below * (1.0 - o.below) / n);
  }
  std::sort(x.begin(), x.end());
  o.p5 = percentile(x, 0.05);
  o.p50 = percentile(x, 0.50);
  o.p95 = percentile(x, 0.95);
  return o;
}

}  // namespace

// All the runs' tables come first, then all their results blocks, then the lowest oxygen.
// sample_outputs writes its numbers in these same three passes, so a change of order here must be
// made there too.
std::vector<OutputSlot> output_slots(const Result& deck_run) {
  std::vector<OutputSlot> slots;
  for (const RunRecord& r : deck_run.runs)
    if (r.table)
      for (const OxygenRow& row : r.table->rows)
        slots.push_back({OutputKind::Oxygen, r.table->run, row.section, r.table->kind});
  for (const RunRecord& r : deck_run.runs)
    for (size_t i = 0; i < r.results.values.size(); ++i)
      slots.push_back({OutputKind::Results, r.results.run, static_cast<int>(i) + 1, TableKind::DissolvedOxygen,
                       r.results.constituent, r.results.nitrogenous});
  if (lowest_oxygen(deck_run)) slots.push_back({OutputKind::LowestOxygen});
  return slots;
}

SampleState sample_outputs(const Result& run, const std::vector<OutputSlot>& slots, float* out) {
  if (run.status != Status::Normal) return SampleState::Stopped;
  // The sample's own slots are matched with the deck's before anything is written: a run with more
  // outputs would write past its row, and one with others would put numbers under the wrong slot.
  // A Stopped sample leaves out untouched.
  std::vector<OutputSlot> got = output_slots(run);
  if (got.size() != slots.size()) return SampleState::Stopped;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].kind != slots[i].kind || got[i].run != slots[i].run || got[i].section != slots[i].section)
      return SampleState::Stopped;
  bool singular = false;
  size_t at = 0;
  for (const RunRecord& r : run.runs) {
    singular = singular || r.meaningless;
    if (r.table)
      for (const OxygenRow& row : r.table->rows) out[at++] = row.oxygen;
  }
  for (const RunRecord& r : run.runs)
    for (float v : r.results.values) out[at++] = v;
  if (const std::optional<LowestOxygen> low = lowest_oxygen(run)) out[at++] = low->oxygen;
  // The numbers of a singular sample are already in out; its state is what keeps them from the
  // statistics.
  for (size_t i = 0; i < at; ++i) singular = singular || !std::isfinite(out[i]);
  return singular ? SampleState::Singular : SampleState::Ran;
}

Result run_with_factors(const DeckText& deck, const std::vector<UncertainInput>& inputs,
                        const std::vector<double>& factors) {
  RunOptions options;
  options.quiet = true;
  options.listing = false;
  for (size_t j = 0; j < inputs.size(); ++j) {
    options.changes.push_back(inputs[j].change);
    options.changes.back().factor = true;
    options.changes.back().value = factors[j];
  }
  return run(deck.text, deck.name, options);
}

std::vector<double> sample_factors(const MonteCarloPlan& plan, const Design& design, size_t k) {
  // The uniforms are turned into factors in place, one per input; k counts from the plan's first
  // sample, not the block's.
  std::vector<double> f = design.uniforms(k);
  for (size_t j = 0; j < f.size(); ++j) f[j] = factor_at(plan.inputs[j].law, f[j]);
  return f;
}

SampleBlock run_samples(const MonteCarloPlan& plan, size_t first, size_t last, unsigned threads,
                        const std::function<void(size_t)>& ended) {
  SampleBlock block;
  block.first = first;
  // Keeps the range inside the plan and n from wrapping below zero: with 1000 samples, first 900
  // and last 1200 give n = 100, while first 1200 gives an empty block.
  last = std::max(first, std::min(last, plan.samples));
  const size_t n = last - first, width = plan.slots.size();
  block.values.assign(n * width, 0.0f);
  block.states.assign(n, SampleState::Stopped);
  // The design is made for the whole plan, not for this block, and is asked for sample first + i,
  // so a sample's factors do not depend on how the samples are split.
  const Design design(plan.seed, plan.sampling, plan.samples, plan.inputs.size());
  for_each_index(
      n, threads_to_use(threads),
      [&](size_t i) {
        const Result r = run_with_factors(plan.deck, plan.inputs, sample_factors(plan, design, first + i));
        // Each call writes only its own state and its own row of width numbers, so the threads
        // need no lock here and the order they finish in does not matter.
        block.states[i] = sample_outputs(r, plan.slots, block.values.data() + i * width);
      },
      ended);
  return block;
}

MonteCarloStatistics statistics(const std::vector<OutputSlot>& slots, const std::vector<float>& values,
                                const std::vector<SampleState>& states, std::optional<float> target) {
  MonteCarloStatistics m;
  m.samples = states.size();
  const size_t width = slots.size();
  for (SampleState s : states) {
    m.ran += s == SampleState::Ran;
    m.stopped += s == SampleState::Stopped;
    m.singular += s == SampleState::Singular;
  }
  std::vector<double> x;
  x.reserve(m.ran);
  for (size_t o = 0; o < width; ++o) {
    x.clear();
    for (size_t k = 0; k < states.size(); ++k)
      if (states[k] == SampleState::Ran) x.push_back(values[k * width + o]);
    m.outputs.push_back(one_output(x, target, oxygen_slot(slots[o])));
  }
  if (target && m.ran > 0) {
    // The tables: each run of consecutive oxygen slots of one run, then all of them at once.
    std::vector<std::pair<size_t, size_t>> tables;
    for (size_t o = 0; o < width; ++o) {
      if (slots[o].kind != OutputKind::Oxygen) continue;
      // A table is kept as a half-open range of slots, opened empty and stretched by one at each
      // slot. Five sections in run 1 and five in run 2 give (0, 5) and (5, 10).
      if (tables.empty() || slots[tables.back().second - 1].run != slots[o].run || tables.back().second != o)
        tables.emplace_back(o, o);
      tables.back().second = o + 1;
    }
    const double n = static_cast<double>(m.ran);
    // Counts the samples in which all the oxygen slots of the range meet the target together,
    // which the slots' separate probabilities could not tell. A value equal to the target meets
    // it. Other kinds are passed over, as the range of the whole row holds them too.
    const auto meets = [&](size_t from, size_t to) {
      double meet = 0.0;
      for (size_t k = 0; k < states.size(); ++k) {
        if (states[k] != SampleState::Ran) continue;
        bool all = true;
        for (size_t o = from; o < to; ++o)
          all = all && (slots[o].kind != OutputKind::Oxygen || !(values[k * width + o] < *target));
        meet += all ? 1.0 : 0.0;
      }
      const double p = meet / n;
      return std::pair{p, std::sqrt(p * (1.0 - p) / n)};
    };
    for (const auto& [from, to] : tables) {
      const auto [p, se] = meets(from, to);
      m.tables.push_back({slots[from].run, slots[from].table, p, se});
    }
    const auto [p, se] = meets(0, width);
    m.all_meet = p;
    m.all_meet_se = se;
  }
  return m;
}

}  // namespace estmod::analysis
