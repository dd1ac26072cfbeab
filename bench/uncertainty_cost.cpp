// What a Monte Carlo of many samples costs against the runs it is made of:
// the median time of one run of the deck without a listing (plain, and with
// the samples' changes at factor 1), then run_samples of N samples on 1 and
// on T threads. Prints each, the samples' time over (N x one run) / threads,
// which should stay within 1.15, and the speed-up of T threads over one.
//
//   uncertainty_cost DECK UNCERTAINTY_CSV [SAMPLES [THREADS [REPS]]]
//                    SAMPLES 10000, THREADS 15, REPS (of the single run) 51
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "estmod/analysis/monte_carlo.h"
#include "estmod/analysis/uncertainty_file.h"
#include "estmod/estmod.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

std::string whole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The median time of one call of f over reps calls.
template <typename F>
double median_time(int reps, F f) {
  std::vector<double> t;
  for (int i = 0; i < reps; ++i) {
    const Clock::time_point start = Clock::now();
    f();
    t.push_back(seconds_since(start));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: uncertainty_cost DECK UNCERTAINTY_CSV [SAMPLES [THREADS [REPS]]]\n");
    return 2;
  }
  const size_t samples = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 10000;
  const unsigned threads = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 15;
  const int reps = argc > 5 ? std::atoi(argv[5]) : 51;
  estmod::analysis::MonteCarloPlan plan;
  plan.deck = {whole(argv[1]), argv[1]};
  std::string err;
  const auto inputs = estmod::analysis::read_uncertainty(whole(argv[2]), argv[2], plan.deck, err);
  if (!inputs) {
    std::fputs(err.c_str(), stderr);
    return 1;
  }
  plan.inputs = *inputs;
  plan.samples = samples;
  estmod::RunOptions plain;
  plain.quiet = true;
  plain.listing = false;
  plan.slots = estmod::analysis::output_slots(estmod::run(plan.deck.text, plan.deck.name, plain));
  const std::vector<double> ones(plan.inputs.size(), 1.0);
  const double one = median_time(reps, [&] { (void)estmod::run(plan.deck.text, plan.deck.name, plain); });
  const double changed =
      median_time(reps, [&] { (void)estmod::analysis::run_with_factors(plan.deck, plan.inputs, ones); });
  std::printf("one run without a listing: %.3f ms; with the samples' %zu changes: %.3f ms (%zu outputs a sample)\n",
              one * 1e3, plan.inputs.size(), changed * 1e3, plan.slots.size());
  double single = 0.0;
  for (unsigned t : {1u, threads}) {
    const Clock::time_point start = Clock::now();
    const estmod::analysis::SampleBlock block = estmod::analysis::run_samples(plan, 0, samples, t);
    const double took = seconds_since(start);
    size_t ran = 0;
    for (auto s : block.states) ran += s == estmod::analysis::SampleState::Ran;
    if (t == 1) single = took;
    std::printf("%zu samples on %u thread%s: %.2f s (%zu ran); over (samples x one run) / threads: %.3f%s\n", samples,
                t, t == 1 ? "" : "s", took, ran, took / (static_cast<double>(samples) * one / t),
                t == 1 ? "" : (", speed-up " + std::to_string(single / took).substr(0, 5)).c_str());
  }
  return 0;
}
