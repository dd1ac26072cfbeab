// What one run of a deck costs through the library, with its listing and
// without: run() with RunOptions::listing true (the listing formatted and
// kept in memory) and false, in turns, REPS times each, after one untimed
// run of each. Prints the median wall time of both and their ratio.
//
//   run_cost DECK [REPS]      REPS defaults to 21
//
// Both runs must give the same status, diagnostics and records, and the run
// without a listing an empty one; else it says where they part and exits 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "deck_file.h"
#include "estmod/estmod.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Where two results of one deck part, or an empty text.
std::string parting(const estmod::Result& with, const estmod::Result& without) {
  if (with.status != without.status) return "exit status";
  if (with.diagnostics != without.diagnostics) return "diagnostics";
  if (with.runs.size() != without.runs.size()) return "number of runs";
  if (with.stop.has_value() != without.stop.has_value()) return "stop";
  if (!without.listing.empty()) return "listing kept without a listing";
  if (with.listing.empty()) return "no listing with a listing";
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: run_cost DECK [REPS]\n");
    return 2;
  }
  const int reps = argc == 3 ? std::atoi(argv[2]) : 21;
  if (reps < 1) {
    std::fprintf(stderr, "run_cost: REPS must be at least 1\n");
    return 2;
  }
  const std::optional<std::string> read = bench::read_deck("run_cost", argv[1]);
  if (!read) return 2;
  const std::string& deck = *read;

  estmod::RunOptions with_listing, without_listing;
  without_listing.listing = false;
  using clock = std::chrono::steady_clock;
  auto timed = [&](const estmod::RunOptions& o, estmod::Result& r) {
    const auto t0 = clock::now();
    r = estmod::run(deck, argv[1], o);
    return std::chrono::duration<double, std::milli>(clock::now() - t0).count();
  };
  estmod::Result with, without;
  timed(with_listing, with);
  timed(without_listing, without);
  const std::string differs = parting(with, without);
  if (!differs.empty()) {
    std::fprintf(stderr, "run_cost: the runs with and without a listing differ: %s\n", differs.c_str());
    return 1;
  }
  std::vector<double> t_with, t_without;
  for (int i = 0; i < reps; ++i) {
    t_with.push_back(timed(with_listing, with));
    t_without.push_back(timed(without_listing, without));
  }
  const double a = median(t_with), b = median(t_without);
  std::printf("with the listing: %.2f ms (%zu bytes)   without: %.2f ms   ratio %.3f\n", a, with.listing.size(), b,
              b / a);
  return 0;
}
