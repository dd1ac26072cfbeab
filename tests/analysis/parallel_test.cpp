// The threads of an analysis: every index run exactly once whatever the
// number of threads, the count of ended jobs seen in order, and a job's
// exception carried back to the caller.
#include "estmod/analysis/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace estmod::analysis {
namespace {

TEST(ForEachIndex, RunsEveryIndexOnceOnAnyNumberOfThreads) {
  for (unsigned threads : {1u, 3u, 16u}) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{1000}}) {
      std::vector<std::atomic<int>> runs(n);
      std::vector<size_t> counts;
      for_each_index(
          n, threads, [&](size_t i) { ++runs[i]; }, [&](size_t done) { counts.push_back(done); });
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(runs[i], 1) << "index " << i << ", " << threads << " threads";
      ASSERT_EQ(counts.size(), n);
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(counts[i], i + 1);
    }
  }
}

TEST(ForEachIndex, CarriesAJobsExceptionBackAndStopsTakingIndices) {
  for (unsigned threads : {1u, 4u}) {
    std::atomic<int> started{0};
    EXPECT_THROW(for_each_index(100, threads,
                                [&](size_t i) {
                                  ++started;
                                  if (i == 5) throw std::runtime_error("job 5");
                                }),
                 std::runtime_error);
    if (threads == 1) {
      EXPECT_EQ(started.load(), 6);  // one thread: nothing after the failed index
    }
  }
}

TEST(ForEachIndex, TakesEveryCoreWhenAskedForNone) {
  EXPECT_GE(threads_to_use(0), 1u);
  EXPECT_EQ(threads_to_use(3), 3u);
}

}  // namespace
}  // namespace estmod::analysis
