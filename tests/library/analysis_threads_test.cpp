// The analyses' library calls from eight threads at once: each allocation and
// each survey fit runs on models of its own, so every thread's records are
// those of the same call made alone, figure for figure.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <thread>
#include <vector>

#include "estmod/allocation.h"
#include "estmod/survey.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

// The figures of an allocation and a fit, their bits written out, so that
// two records compare as one string (NaN equal to NaN).
std::string figures(const Allocation& a, const SurveyFitRecord& f) {
  std::string s = std::to_string(exit_status(a.status)) + a.impossible + a.diagnostics + f.diagnostics;
  const auto put = [&s](double v) { s += " " + std::to_string(std::bit_cast<uint64_t>(v)); };
  put(a.factor);
  put(a.loading_capacity);
  for (const DischargerAllocation& d : a.dischargers) {
    s += " card " + std::to_string(d.card);
    put(d.allowed_load);
    put(d.capacity_alone);
  }
  if (a.lowest_after) put(a.lowest_after->oxygen);
  for (const QuantityFit& q : f.quantities) {
    put(q.root_mean_square_error);
    for (const SectionFit& sf : q.sections) put(sf.residual);
  }
  return s;
}

TEST(LibraryAnalyses, InEightThreadsGiveWhatEachGivesAlone) {
  const std::string nitrogen = read_file(ESTMOD_SOURCE_DIR "/examples/nitrogen.dat");
  const std::string tidal = read_file(ESTMOD_SOURCE_DIR "/examples/tidal.dat");
  const std::string survey = read_file(ESTMOD_SOURCE_DIR "/examples/tidal-survey.csv");
  const auto both = [&](float standard) {
    return figures(allocate(nitrogen, "nitrogen.dat", {standard, 0.4f}),
                   fit_survey_csv(run(tidal, "tidal.dat"), survey, "tidal-survey.csv"));
  };
  // Each thread its own standard among three: a removal, headroom, not reachable.
  const float standards[] = {5.0f, 4.0f, 6.5f};
  std::vector<std::string> alone;
  for (float s : standards) alone.push_back(both(s));
  ASSERT_NE(alone[0], alone[1]);
  constexpr int kThreads = 8;
  std::vector<std::string> got(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { got[t] = both(standards[t % 3]); });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(got[t], alone[t % 3]) << "thread " << t;
}

}  // namespace
}  // namespace estmod::testing
