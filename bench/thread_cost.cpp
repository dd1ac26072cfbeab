// What a pool of threads of the library's run() gains over one thread: RUNS
// runs of DECK without a listing (each with loads of its own), serially and on
// THREADS threads, in turns, REPS times; the figure bench/python-threads is read against.
//
//   thread_cost DECK [THREADS [RUNS [REPS]]]      8 threads, 96 runs, 5 turns by default
//
// The threads must give the serial results, bit for bit; else it says so and exits 1.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "deck_file.h"
#include "estmod/estmod.h"

namespace {

// The k-th run's options: the loads of the deck's first three load cards its own.
estmod::RunOptions options_of(int k) {
  estmod::RunOptions o;
  o.listing = false;
  o.quiet = true;
  const float load = 1000.0f * static_cast<float>(k % 16 + 1);
  o.loads = {load, load, load};
  return o;
}

// Each run's section values, run after run.
std::vector<float> values_of(const estmod::Result& r) {
  std::vector<float> v;
  for (const estmod::RunRecord& run : r.runs) v.insert(v.end(), run.results.values.begin(), run.results.values.end());
  return v;
}

// The runs on threads threads; returns the seconds taken, each run's values in out.
double timed(const std::string& deck, int runs, int threads, std::vector<std::vector<float>>& out) {
  out.assign(static_cast<size_t>(runs), {});
  std::atomic<int> next{0};
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&] {
      for (int k = next++; k < runs; k = next++)
        out[static_cast<size_t>(k)] = values_of(estmod::run(deck, "bench.dat", options_of(k)));
    });
  for (std::thread& t : pool) t.join();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 5) {
    std::fprintf(stderr, "usage: thread_cost DECK [THREADS [RUNS [REPS]]]\n");
    return 2;
  }
  const int threads = argc > 2 ? std::atoi(argv[2]) : 8;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 96;
  const int reps = argc > 4 ? std::atoi(argv[4]) : 5;
  if (threads < 1 || runs < 1 || reps < 1) {
    std::fprintf(stderr, "thread_cost: THREADS, RUNS and REPS must be at least 1\n");
    return 2;
  }
  const std::optional<std::string> read = bench::read_deck("thread_cost", argv[1]);
  if (!read) return 2;
  const std::string& deck = *read;
  std::vector<std::vector<float>> serial, pooled;
  std::vector<double> ratios;
  for (int rep = 0; rep < reps; ++rep) {
    const double one = timed(deck, runs, 1, serial);
    const double many = timed(deck, runs, threads, pooled);
    if (serial != pooled) {
      std::fprintf(stderr, "thread_cost: the threads' results are not the serial ones\n");
      return 1;
    }
    ratios.push_back(one / many);
    std::printf("%d runs, 1 thread %.2f ms a run, %d threads %.2f ms a run: %.2f times as fast\n", runs,
                one / runs * 1e3, threads, many / runs * 1e3, one / many);
  }
  std::sort(ratios.begin(), ratios.end());
  std::printf("median %.2f times as fast\n", ratios[ratios.size() / 2]);
  return 0;
}
