// Monte Carlo over the uncertain inputs of one deck: which outputs a sample
// keeps, the runs of samples [first, last) with each sample's outputs at its
// own slot, and the statistics made afterwards over the whole matrix in sample
// order. A caller that runs the samples in chunks elsewhere (other processes,
// other machines) and joins the chunks gets the same statistics bit for bit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "estmod/analysis/sampling.h"
#include "estmod/change.h"
#include "estmod/results.h"

namespace estmod {
struct Result;
}

namespace estmod::analysis {

// One uncertain input: a group of the deck's values moved together by one
// factor drawn from its law.
struct UncertainInput {
  Change change;  // the group as a factor change; each run sets its value
  FactorLaw law;
  std::string name;  // as the reports name it: "KA(*)", "WLOAD(3)@card 54"
  long line = 0;     // its row in the uncertainty file
};

enum class OutputKind { Oxygen, Results, LowestOxygen };

// One number every sample gives: a section's dissolved oxygen in a table, a
// section's value in a run's results block, or the lowest dissolved oxygen.
struct OutputSlot {
  OutputKind kind = OutputKind::Oxygen;
  int run = 0;                                   // the run of the table or block (0 for the lowest oxygen)
  int section = 0;                               // from 1 (0 for the lowest oxygen)
  TableKind table = TableKind::DissolvedOxygen;  // Oxygen
  Constituent constituent = Constituent::BOD;    // Results
  bool nitrogenous = false;                      // Results
};

// The outputs of a run of the deck, in the order the samples keep them: each
// table's dissolved oxygen, each results block's values, the lowest oxygen.
std::vector<OutputSlot> output_slots(const Result& deck_run);

enum class SampleState : uint8_t { Ran, Stopped, Singular };

// The run's outputs in slots' order into out (slots.size() of them); Stopped
// when the deck did not end normally or gave other tables, Singular when a
// run was singular or an output is not finite.
SampleState sample_outputs(const Result& run, const std::vector<OutputSlot>& slots, float* out);

// The runs of one deck with its changes: the deck's text and name as its
// diagnostics call it, and the changes every one of them makes.
struct DeckText {
  std::string text;
  std::string name;
};

// Runs the deck with one factor per input (inputs[j].change at factors[j]).
Result run_with_factors(const DeckText& deck, const std::vector<UncertainInput>& inputs,
                        const std::vector<double>& factors);

struct MonteCarloPlan {
  DeckText deck;
  std::vector<UncertainInput> inputs;
  std::vector<OutputSlot> slots;  // output_slots of the deck's own run
  size_t samples = 1000;
  uint64_t seed = 1;
  Sampling sampling = Sampling::Random;
};

// The factors of sample k of the plan, one per input.
std::vector<double> sample_factors(const MonteCarloPlan& plan, const Design& design, size_t k);

// What samples [first, first + states.size()) gave: values holds each one's
// outputs, slots.size() a sample, in sample order.
struct SampleBlock {
  size_t first = 0;
  std::vector<float> values;
  std::vector<SampleState> states;
};

// Runs samples [first, last) of the plan on up to `threads` threads (0: every
// core); ended(count) after each, one call at a time (the progress line).
SampleBlock run_samples(const MonteCarloPlan& plan, size_t first, size_t last, unsigned threads,
                        const std::function<void(size_t)>& ended = {});

// One output over the samples that ran.
struct OutputStatistics {
  double mean = 0.0, sd = 0.0, mean_se = 0.0;  // sd with n - 1; mean_se = sd / sqrt(n)
  double p5 = 0.0, p50 = 0.0, p95 = 0.0;       // percentiles, linear between order statistics
  // Dissolved oxygen with a target: the probability of being below it and its standard error.
  double below = 0.0, below_se = 0.0;
};

struct MonteCarloStatistics {
  size_t samples = 0, ran = 0, stopped = 0, singular = 0;
  std::vector<OutputStatistics> outputs;  // one per slot; NaN where no sample ran
  // With a target: the probability that every section of every table meets
  // it (no dissolved oxygen below it), and its standard error.
  std::optional<double> all_meet, all_meet_se;
  // With a target, per table in slot order: the probability that every one
  // of its sections meets it, and its standard error.
  struct TableMeets {
    int run = 0;
    TableKind kind = TableKind::DissolvedOxygen;
    double probability = 0.0, se = 0.0;
  };
  std::vector<TableMeets> tables;
};

// The statistics of the whole matrix: values and states of samples 0 .. n-1
// in order (values slots.size() a sample); target: standard + margin, if any.
MonteCarloStatistics statistics(const std::vector<OutputSlot>& slots, const std::vector<float>& values,
                                const std::vector<SampleState>& states, std::optional<float> target);

// The most numbers the samples may keep (samples x outputs): 400 MB of them.
constexpr size_t kMostSampleValues = size_t{100} * 1000 * 1000;

}  // namespace estmod::analysis
