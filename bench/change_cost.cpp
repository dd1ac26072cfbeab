// What changes cost a run through the library: run() without a listing, as
// punched and with the changes given (in the notation of --set), in turns,
// REPS times each, after one untimed run of each. Prints the median wall
// time of both and their ratio (target: at most 1.1).
//
//   change_cost DECK REPS CHANGE...
//
// The changed run must end as the plain one and give other results; else it
// says so and exits 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "estmod/estmod.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The wall time of one run of the deck.
double milliseconds(const std::string& deck, const std::string& name, const estmod::RunOptions& o) {
  const auto start = std::chrono::steady_clock::now();
  const estmod::Result r = estmod::run(deck, name, o);
  const auto end = std::chrono::steady_clock::now();
  if (r.runs.empty()) std::abort();  // checked before the timed runs
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  estmod::RunOptions plain, changed;
  plain.listing = changed.listing = false;
  for (size_t i = 2; i < args.size(); ++i) {
    std::string why;
    std::optional<estmod::Change> c = estmod::parse_change(args[i], why);
    if (!c) {
      std::fprintf(stderr, "change_cost: %s: %s\n", args[i].c_str(), why.c_str());
      return 2;
    }
    changed.changes.push_back(std::move(*c));
  }
  const int reps = args.size() >= 2 ? std::atoi(args[1].c_str()) : 0;
  std::ifstream in(args.empty() ? "" : args[0], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (changed.changes.empty() || reps < 1 || !in) {
    std::fprintf(stderr, "usage: change_cost DECK REPS CHANGE... (a deck that can be read, REPS 1 or more)\n");
    return 2;
  }
  const std::string deck = text.str();
  estmod::Result a = estmod::run(deck, args[0], plain), b = estmod::run(deck, args[0], changed);
  if (a.status != b.status || a.runs.size() != b.runs.size() || a.runs.empty() ||
      a.runs.back().results.values == b.runs.back().results.values) {
    std::fprintf(stderr, "change_cost: the changed run does not end as the plain one with other results\n%s",
                 b.diagnostics.c_str());
    return 1;
  }
  // The two in turns, so that a change in the load of the machine moves both.
  std::vector<double> t_plain, t_changed;
  for (int i = 0; i < reps; ++i) {
    t_plain.push_back(milliseconds(deck, args[0], plain));
    t_changed.push_back(milliseconds(deck, args[0], changed));
  }
  const double p = median(t_plain), c = median(t_changed);
  std::printf("plain %.3f ms, with changes %.3f ms, ratio %.3f\n", p, c, c / p);
  return 0;
}
