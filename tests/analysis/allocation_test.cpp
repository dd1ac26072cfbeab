// The allocation's arithmetic on a model that is exactly linear in its loads:
// the dissolved oxygen of section s is z[s] + sum over cards of g[s][c] x load[c].
// The figures must be the ones worked from that model in closed form, and
// every dissolved oxygen reported must be one a run gave.
#include "estmod/analysis/allocation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace estmod::analysis {
namespace {

struct LinearDeck : DeckRuns {
  std::vector<double> z;                  // DO with no load, per section
  std::vector<std::vector<double>> g;     // g[s][c]: mg/L per lb/day of card c
  std::vector<std::vector<float>> asked;  // the loads of every run made
  int run_number = 3;

  OxygenTable table(const std::vector<float>& loads) const {
    OxygenTable t;
    t.run = run_number;
    for (size_t s = 0; s < z.size(); ++s) {
      double v = z[s];
      for (size_t c = 0; c < loads.size(); ++c) v += g[s][c] * loads[c];
      t.rows.push_back({static_cast<int>(s) + 1, 0.0f, 20.0f, 0.0f, 9.0f, static_cast<float>(v)});
    }
    return t;
  }
  Trial run(const std::vector<float>& loads) override {
    asked.push_back(loads);
    return {0, "", {table(loads)}};
  }
};

// Loads as a card of ten columns holds them: to 1/1000 lb/day, rounded down.
const Punch kPunch = [](size_t, double load) { return static_cast<float>(std::floor(load * 1000.0) / 1000.0); };

std::vector<Discharger> cards(std::vector<std::pair<int, float>> sections_loads) {
  std::vector<Discharger> d;
  for (auto [s, l] : sections_loads) d.push_back({2, s, l});
  return d;
}

TEST(Allocation, EqualPercentRemovalCapacityAloneAndLoadingCapacityInClosedForm) {
  // Two sections, two cards: card 0 lowers section 1 twice as much per pound as section 2.
  LinearDeck m;
  m.z = {8.0, 7.0};
  m.g = {{-0.002, -0.0005}, {-0.001, -0.001}};
  const auto d = cards({{1, 1000.0f}, {2, 1000.0f}});
  const float target = 5.5f;
  const std::vector<OxygenTable> before{m.table({1000.0f, 1000.0f})};  // DO 5.5 and 5.0
  const Allocation a = allocate(d, before, target, m, kPunch);
  ASSERT_EQ(a.impossible, "");
  ASSERT_EQ(a.common, Bound::Limit);
  // Section 1: 8 - 2.5 t >= 5.5 gives t <= 1; section 2: 7 - 2 t >= 5.5 gives t <= 0.75.
  EXPECT_NEAR(a.factor, 0.75, 1e-6);
  ASSERT_EQ(a.binding.size(), 1u);
  EXPECT_EQ(a.binding[0].section, 2);
  EXPECT_NEAR(a.allowed[0], 750.0f, 0.002);
  EXPECT_NEAR(a.loading_capacity, 1500.0, 0.004);
  // Capacity of card 0, card 1 at 1000: section 2 gives 7 - 1 - 0.001 L >= 5.5, L <= 500;
  // section 1 gives 8 - 0.5 - 0.002 L >= 5.5, L <= 1000.
  EXPECT_NEAR(a.alone[0].load, 500.0f, 0.002);
  // Card 1, card 0 at 1000: section 2: 7 - 1 - 0.001 L >= 5.5 gives L <= 500; section 1: 6 - 0.0005 L >= 5.5 gives
  // 1000.
  EXPECT_NEAR(a.alone[1].load, 500.0f, 0.002);
  // The reported DO is the proving run's, with the punched loads.
  ASSERT_EQ(a.after.size(), 1u);
  EXPECT_EQ(m.asked[1], a.allowed);
  EXPECT_EQ(a.lowest_after.oxygen, m.table(a.allowed).rows[1].oxygen);
  EXPECT_GE(a.lowest_after.oxygen, target - 1e-5f);
  EXPECT_EQ(a.lowest_after.section, 2);
  // Runs: no load, the proof, one response for each section's cards, a proof for each capacity.
  EXPECT_EQ(a.runs, 6);
  EXPECT_EQ(static_cast<int>(m.asked.size()), a.runs);
}

TEST(Allocation, LoadsThatMeetTheTargetGiveTheHeadroomAndCapacitiesAboveTodaysLoads) {
  LinearDeck m;
  m.z = {9.0};
  m.g = {{-0.001}};
  const auto d = cards({{1, 1000.0f}});
  const Allocation a = allocate(d, {m.table({1000.0f})}, 5.0f, m, kPunch);
  ASSERT_EQ(a.common, Bound::Limit);
  EXPECT_NEAR(a.factor, 4.0, 1e-6);  // 9 - 0.001 x 4000 = 5
  EXPECT_NEAR(a.allowed[0], 4000.0f, 0.002);
  EXPECT_NEAR(a.alone[0].load, 4000.0f, 0.002);
}

TEST(Allocation, TargetsOutOfReachAndLoadsWithoutEffect) {
  struct Case {
    const char* name;
    std::vector<double> z;
    std::vector<std::vector<double>> g;
    float target;
    Bound common;
    std::vector<Bound> alone;
  };
  const Case cases[] = {
      // With no discharger load section 2 is at 4.8, below 5.
      {"not reachable",
       {8.0, 4.8},
       {{-0.001, 0.0}, {-0.0001, -0.0001}},
       5.0f,
       Bound::NotReachable,
       {Bound::NotReachable, Bound::NotReachable}},
      // A card whose section lies beyond the network moves nothing.
      {"no effect", {8.0, 7.0}, {{-0.001, 0.0}, {-0.001, 0.0}}, 5.0f, Bound::Limit, {Bound::Limit, Bound::NoLimit}},
      // No load lowers any DO: no limit to the common factor either.
      {"nothing lowers", {8.0, 7.0}, {{0.0, 0.0}, {0.0, 0.0}}, 5.0f, Bound::NoLimit, {Bound::NoLimit, Bound::NoLimit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinearDeck m;
    m.z = c.z;
    m.g = c.g;
    const auto d = cards({{1, 500.0f}, {2, 500.0f}});
    const Allocation a = allocate(d, {m.table({500.0f, 500.0f})}, c.target, m, kPunch);
    ASSERT_EQ(a.impossible, "");
    EXPECT_EQ(a.common, c.common);
    for (size_t k = 0; k < c.alone.size(); ++k) EXPECT_EQ(a.alone[k].bound, c.alone[k]) << "card " << k;
    if (c.common == Bound::NotReachable) {
      EXPECT_EQ(a.without.section, 2);
      EXPECT_FLOAT_EQ(a.without.oxygen, 4.8f);
      EXPECT_TRUE(std::isnan(a.allowed[0]));
    }
  }
}

TEST(Allocation, CardsOfOneSectionAndRunShareOneResponseRun) {
  LinearDeck m;
  m.z = {8.0};
  m.g = {{-0.001, -0.001, -0.002}};
  // Cards 0 and 1 are in section 1 of run 2; card 2 elsewhere.
  std::vector<Discharger> d{{2, 1, 600.0f}, {2, 1, 400.0f}, {4, 2, 500.0f}};
  const Allocation a = allocate(d, {m.table({600.0f, 400.0f, 500.0f})}, 5.0f, m, kPunch);
  ASSERT_EQ(a.common, Bound::Limit);
  // 8 - 0.001 x 1000 - 0.002 x 500 = 6 now; t: 8 - 2 t = 5, t = 1.5.
  EXPECT_NEAR(a.factor, 1.5, 1e-6);
  // Card 0 alone: 8 - 0.001 L - 0.4 - 1 >= 5: L <= 1600.
  EXPECT_NEAR(a.alone[0].load, 1600.0f, 0.002);
  EXPECT_NEAR(a.alone[1].load, 1400.0f, 0.002);
  EXPECT_NEAR(a.alone[2].load, 1000.0f, 0.002);
  // No load, proof, two response runs (one per section and run), three capacity proofs.
  EXPECT_EQ(a.runs, 7);
}

TEST(Allocation, ACardWithNoLoadIsProbedToLearnItsResponse) {
  LinearDeck m;
  m.z = {8.0};
  m.g = {{-0.002}};
  const Allocation a = allocate(cards({{1, 0.0f}}), {m.table({0.0f})}, 5.0f, m, kPunch);
  EXPECT_EQ(a.common, Bound::NoLimit);  // nothing to scale
  EXPECT_NEAR(a.alone[0].load, 1500.0f, 0.002);
}

// A deck whose DO falls a little faster than in proportion to its loads: a
// load past the deck's own, chosen from the response the runs show, misses
// the target by a little, and must step down until its own run meets it.
TEST(Allocation, AnAllowedLoadIsOneWhoseRunMeetsTheTarget) {
  struct Curved : LinearDeck {
    Trial run(const std::vector<float>& loads) override {
      Trial t = LinearDeck::run(loads);
      double sum = 0.0;
      for (float l : loads) sum += l;
      for (OxygenRow& r : t.tables[0].rows) r.oxygen -= static_cast<float>(1e-8 * sum * sum);
      return t;
    }
  };
  const std::vector<Discharger> d = cards({{1, 1000.0f}, {2, 1500.0f}});
  for (const float target : {4.0f, 4.4f, 4.6f}) {
    SCOPED_TRACE(target);
    Curved m;
    m.z = {8.0, 7.0};
    m.g = {{-0.002, -0.0005}, {-0.001, -0.001}};
    const std::vector<float> deck = {1000.0f, 1500.0f};
    const Allocation a = allocate(d, m.run(deck).tables, target, m, kPunch);
    ASSERT_EQ(a.impossible, "");
    ASSERT_EQ(a.common, Bound::Limit);
    const Place after = lowest(m.run(a.allowed).tables);
    EXPECT_GE(after.oxygen, target);
    EXPECT_EQ(after.oxygen, a.lowest_after.oxygen) << "the report's DO is the run's at the allowed loads";
    EXPECT_LT(after.oxygen, target + 5e-3) << "the loads stepped down further than the target asks";
    for (size_t c = 0; c < d.size(); ++c) {
      ASSERT_EQ(a.alone[c].bound, Bound::Limit) << "card " << c;
      std::vector<float> loads = deck;
      loads[c] = a.alone[c].load;
      const Place at = lowest(m.run(loads).tables);
      EXPECT_GE(at.oxygen, target) << "card " << c << " alone at " << a.alone[c].load;
      EXPECT_EQ(at.oxygen, a.alone[c].lowest.oxygen);
      EXPECT_LT(at.oxygen, target + 5e-3) << "card " << c;
    }
  }
}

TEST(Allocation, NoAllocationWithoutTablesLoadsOrAUsableRun) {
  LinearDeck m;
  m.z = {8.0};
  m.g = {{-0.001}};
  EXPECT_NE(allocate(cards({{1, 1.0f}}), {}, 5.0f, m, kPunch).impossible, "");
  EXPECT_NE(allocate({}, {m.table({})}, 5.0f, m, kPunch).impossible, "");

  struct Stopping : LinearDeck {
    Trial run(const std::vector<float>&) override { return {64, "stopped (status 64)", {}}; }
  } s;
  const Allocation a = allocate(cards({{1, 1.0f}}), {m.table({1.0f})}, 5.0f, s, kPunch);
  EXPECT_EQ(a.impossible, "a run of the deck with changed loads stopped (status 64)");
  EXPECT_EQ(a.status, 64) << "a run that could not be repeated gives its status";
  EXPECT_TRUE(a.allowed.empty());
}

}  // namespace
}  // namespace estmod::analysis
