// Monte Carlo through the library: the samples of a plan run in chunks and on
// any number of threads give the same matrix and statistics to the last bit;
// the statistics of a small matrix by hand, the samples that did not run left
// out and counted; the uncertainty file's rows refused with line and column.
#include "estmod/analysis/monte_carlo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "estmod/analysis/uncertainty_file.h"
#include "estmod/estmod.h"
#include "tests/support/deck_fixture.h"

namespace estmod::analysis {
namespace {

DeckText tidal() { return {testing::read_file(ESTMOD_SOURCE_DIR "/examples/tidal.dat"), "tidal.dat"}; }

// Reads two uncertain inputs against the deck: KA at every section, and the load of card 33 with
// its spread in the field's own unit. A refused text is reported without ending the test, and the
// empty list handed back then trips the caller's count of inputs.
std::vector<UncertainInput> tidal_inputs(const DeckText& deck) {
  std::string err;
  const auto inputs = read_uncertainty(
      "field,sections,run,distribution,cv,sd\n"
      "KA,*,,lognormal,10,\n"
      "WLOAD,,card 33,normal,,1000\n",
      "tidal.csv", deck, err);
  EXPECT_TRUE(inputs) << err;
  return inputs ? *inputs : std::vector<UncertainInput>{};
}

// Compares the output statistics as bytes, since a NaN, such as the below of an output without a
// standard, is unequal to itself under ==. The sizes are compared first, so memcmp never reads
// past the shorter array.
bool same_bits(const MonteCarloStatistics& a, const MonteCarloStatistics& b) {
  if (a.samples != b.samples || a.ran != b.ran || a.outputs.size() != b.outputs.size()) return false;
  return std::memcmp(a.outputs.data(), b.outputs.data(), a.outputs.size() * sizeof(OutputStatistics)) == 0;
}

TEST(MonteCarlo, ChunksAndThreadsGiveTheSameSamplesToTheLastBit) {
  MonteCarloPlan plan{tidal(), {}, {}, 40, 11, Sampling::LatinHypercube};
  // The inputs and the slots are filled in after the plan is made, because the first are read
  // against the plan's deck and the second come from that deck's own run.
  plan.inputs = tidal_inputs(plan.deck);
  ASSERT_EQ(plan.inputs.size(), 2u);
  const Result own = run(plan.deck.text, plan.deck.name);
  plan.slots = output_slots(own);
  ASSERT_FALSE(plan.slots.empty());
  EXPECT_EQ(plan.slots.back().kind, OutputKind::LowestOxygen);

  // The sample range is half open: 0 to 17 and 17 to 40 make up the 40 samples with none repeated
  // or missed. The thread counts 1, 4 and 3 differ as well, so a result that hung on either would
  // show.
  const SampleBlock whole = run_samples(plan, 0, 40, 1);
  const SampleBlock a = run_samples(plan, 0, 17, 4), b = run_samples(plan, 17, 40, 3);
  // The values lie sample after sample, one per slot, so appending the second chunk to the first
  // gives the layout of the whole matrix.
  std::vector<float> joined = a.values;
  joined.insert(joined.end(), b.values.begin(), b.values.end());
  std::vector<SampleState> states = a.states;
  states.insert(states.end(), b.states.begin(), b.states.end());
  ASSERT_EQ(joined.size(), whole.values.size());
  EXPECT_EQ(std::memcmp(joined.data(), whole.values.data(), joined.size() * sizeof(float)), 0);
  EXPECT_EQ(states, whole.states);
  const auto s1 = statistics(plan.slots, whole.values, whole.states, 5.0f);
  const auto s2 = statistics(plan.slots, joined, states, 5.0f);
  EXPECT_TRUE(same_bits(s1, s2));
  EXPECT_EQ(s1.ran, 40u);
  // The samples differ from one another and from the deck's own run.
  const float own_low = lowest_oxygen(own)->oxygen;
  // The lowest oxygen is the last slot, so these two indices are the last values of the first and
  // second samples.
  EXPECT_NE(whole.values[plan.slots.size() - 1], whole.values[2 * plan.slots.size() - 1]);
  EXPECT_NE(whole.values[plan.slots.size() - 1], own_low);
  EXPECT_GT(s1.outputs.back().sd, 0.0);
  EXPECT_NEAR(s1.outputs.back().mean, own_low, 4 * s1.outputs.back().sd);
}

TEST(MonteCarlo, ASampleWhoseRunIsRefusedIsCountedAsStopped) {
  // A load on a card the deck does not have: a change no run can make.
  MonteCarloPlan plan{tidal(), {}, {}, 5, 3, Sampling::Random};
  std::string why;
  // The change is parsed without the deck, so a card number the deck lacks passes here and is
  // refused only when a sample is run.
  const std::optional<Change> c = parse_change("WLOAD@card 999=*1", why);
  ASSERT_TRUE(c) << why;
  plan.inputs.push_back({*c, {Distribution::Normal, 0.1}, "WLOAD@card 999", 2});
  // The slots come from the unchanged deck, which does run, so the matrix has its shape though
  // every sample is refused.
  plan.slots = output_slots(run(plan.deck.text, plan.deck.name));
  const SampleBlock block = run_samples(plan, 0, 5, 2);
  EXPECT_EQ(block.states, std::vector<SampleState>(5, SampleState::Stopped));
  const MonteCarloStatistics m = statistics(plan.slots, block.values, block.states, 5.0f);
  EXPECT_EQ(m.stopped, 5u);
  EXPECT_EQ(m.ran, 0u);
  // The probability is absent, not zero, although a target is given.
  EXPECT_FALSE(m.all_meet);
}

TEST(MonteCarlo, StatisticsOfAMatrixLeaveOutTheSamplesThatDidNotRun) {
  // Two outputs: a section's oxygen and a results value; five samples ran,
  // two did not (their values must not count).
  const std::vector<OutputSlot> slots = {{OutputKind::Oxygen, 1, 1}, {OutputKind::Results, 1, 1}};
  // Two values a sample: the pairs 99, 99 and -99, -99 belong to the stopped and the singular
  // sample, and would shift every figure below if they were counted.
  const std::vector<float> values = {4, 10, 99, 99, 1, 20, 3, 30, 5, 40, -99, -99, 2, 50};
  const std::vector<SampleState> states = {SampleState::Ran, SampleState::Stopped,  SampleState::Ran, SampleState::Ran,
                                           SampleState::Ran, SampleState::Singular, SampleState::Ran};
  const MonteCarloStatistics m = statistics(slots, values, states, 2.5f);
  EXPECT_EQ(m.samples, 7u);
  EXPECT_EQ(m.ran, 5u);
  EXPECT_EQ(m.stopped, 1u);
  EXPECT_EQ(m.singular, 1u);
  const OutputStatistics& o = m.outputs[0];  // 4 1 3 5 2
  EXPECT_DOUBLE_EQ(o.mean, 3.0);
  // The squared deviations from 3 are 1, 4, 0, 4 and 1; their sum 10 over n - 1 = 4 gives the
  // variance 2.5.
  EXPECT_DOUBLE_EQ(o.sd, std::sqrt(2.5));
  EXPECT_DOUBLE_EQ(o.mean_se, std::sqrt(2.5 / 5));
  // Percentiles interpolate between the sorted values 1 to 5: 0.05 of the 4 steps is 0.2, giving
  // 1.2, and 0.95 of them is 3.8, giving 4.8.
  EXPECT_DOUBLE_EQ(o.p5, 1.2);
  EXPECT_DOUBLE_EQ(o.p50, 3.0);
  EXPECT_DOUBLE_EQ(o.p95, 4.8);
  EXPECT_DOUBLE_EQ(o.below, 0.4);  // 1 and 2 of the five are below 2.5
  EXPECT_DOUBLE_EQ(o.below_se, std::sqrt(0.4 * 0.6 / 5));
  EXPECT_TRUE(std::isnan(m.outputs[1].below)) << "a results block has no standard";
  EXPECT_DOUBLE_EQ(m.outputs[1].mean, 30.0);
  ASSERT_TRUE(m.all_meet);
  // The samples with oxygen 4, 3 and 5 meet 2.5, three of the five that ran.
  EXPECT_DOUBLE_EQ(*m.all_meet, 0.6);
  ASSERT_EQ(m.tables.size(), 1u);
  EXPECT_EQ(m.tables[0].run, 1);
  EXPECT_DOUBLE_EQ(m.tables[0].probability, 0.6);
  // No target: no probabilities; no sample ran: no numbers.
  EXPECT_FALSE(statistics(slots, values, states, std::nullopt).all_meet);
  const auto none = statistics(slots, {99, 99}, {SampleState::Stopped}, 2.5f);
  EXPECT_TRUE(std::isnan(none.outputs[0].mean));
}

TEST(UncertaintyFile, RowsTheDeckCannotTakeAreRefusedWithLineAndColumn) {
  const DeckText deck = tidal();
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"field,distribution,cv\nKA,normal,10\nKD,gamma,10\n", "line 3, column distribution: 'gamma'"},
      {"field,distribution\nKA,normal\n", "line 2, column cv: give one spread"},
      {"field,distribution,cv,sd\nKA,normal,10,0.1\n", "line 2, column cv: give one spread"},
      {"field,distribution,low,high\nKA,normal,0.1,0.3\n", "line 2, column cv: give one spread"},
      {"field,distribution,low,high\nKA,uniform,0.3,0.1\n", "line 2, column low: low is above high"},
      {"field,distribution,cv\nKA,normal,-3\n", "line 2, column cv: '-3' is not a finite number"},
      {"field,distribution,cv\nNOSUCH,normal,10\n", "line 2, column field: the change 'NOSUCH=*1'"},
      {"field,sections,distribution,cv\nKA,9,normal,10\n", "line 2, column field:"},
      {"field,distribution\n", "names no uncertain input"},
      {"field,run,distribution,low,high\nWLOAD,card 33,triangular,7000,9000\n", "line 2, column low: the deck's value"},
      {"field,sections,distribution,sd\nAREA,*,normal,100\n", "line 2, column sd: the deck gives the sections"},
      {"sections,distribution,cv\n3,normal,10\n", "line 1: the header needs the columns field and distribution"},
  };
  for (const auto& c : cases) {
    std::string err;
    EXPECT_FALSE(read_uncertainty(c.text, "u.csv", deck, err)) << c.text;
    EXPECT_NE(err.find(c.said), std::string::npos) << c.text << "\n" << err;
    EXPECT_TRUE(err.starts_with("estmod: the uncertainty file 'u.csv'")) << err;
  }
}

TEST(UncertaintyFile, SpreadsInTheFieldsUnitAreFactorsOfTheDecksValue) {
  const DeckText deck = tidal();
  std::string err;
  // The load on card 33 is 6000 lb/day.
  const auto inputs = read_uncertainty(
      "field,sections,run,distribution,cv,sd,low,high\n"
      "WLOAD,,card 33,normal,,600,,\n"
      "WLOAD,,card 33,triangular,,,3000,12000\n"
      "KA,*,,uniform,10,,,\n",
      "u.csv", deck, err);
  ASSERT_TRUE(inputs) << err;
  ASSERT_EQ(inputs->size(), 3u);
  EXPECT_EQ((*inputs)[0].name, "WLOAD@card 33");
  // 600 over the card's 6000 is 0.1; the ends 3000 and 12000 become 0.5 and 2 in the same way.
  EXPECT_DOUBLE_EQ((*inputs)[0].law.sd, 0.1);
  EXPECT_DOUBLE_EQ((*inputs)[1].law.low, 0.5);
  EXPECT_DOUBLE_EQ((*inputs)[1].law.high, 2.0);
  // A uniform law of half-width w has variance w * w / 3, so a cv of 10 percent needs w = 0.1 *
  // sqrt(3), about 0.173, and the variance comes back as 0.01.
  EXPECT_NEAR((*inputs)[2].law.high - 1.0, std::sqrt(3.0) * 0.1, 1e-15);
  EXPECT_NEAR(law_variance((*inputs)[2].law), 0.01, 1e-15);
}

}  // namespace
}  // namespace estmod::analysis
