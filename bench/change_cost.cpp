// What changes cost a run through the library, without a listing: run() of
// the deck as punched, run() with the changes given (in the notation of
// --set), and the deck prepared once with those changes (PreparedDeck) and
// replayed with their values, as an analysis runs sample after sample. The
// three in turns, REPS times each, after one untimed run of each. Prints the
// median wall time of each and the ratio of each changed run to the plain
// one (target: at most 1.1).
//
//   change_cost DECK REPS CHANGE...
//
// The changed run must end as the plain one and give other results, and the
// prepared run give what the changed run gives; else it says so and exits 1.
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
#include "estmod/prepared.h"

namespace {

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The wall time of one run.
template <typename Run>
double milliseconds(const Run& run) {
  const auto start = std::chrono::steady_clock::now();
  const estmod::Result r = run();
  const auto end = std::chrono::steady_clock::now();
  if (r.runs.empty()) std::abort();  // checked before the timed runs
  return std::chrono::duration<double, std::milli>(end - start).count();
}

bool same_runs(const estmod::Result& a, const estmod::Result& b) {
  if (a.status != b.status || a.diagnostics != b.diagnostics || a.runs.size() != b.runs.size()) return false;
  for (size_t i = 0; i < a.runs.size(); ++i)
    if (a.runs[i].results.values != b.runs[i].results.values) return false;
  return true;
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
  const std::string& name = args[0];
  const estmod::PreparedDeck prepared(deck, name, changed);
  std::vector<double> values;
  for (const estmod::Change& c : changed.changes) values.push_back(c.value);

  auto run_plain = [&] { return estmod::run(deck, name, plain); };
  auto run_changed = [&] { return estmod::run(deck, name, changed); };
  auto run_prepared = [&] { return prepared.run(values); };
  const estmod::Result a = run_plain(), b = run_changed(), p = run_prepared();
  if (a.status != b.status || a.runs.size() != b.runs.size() || a.runs.empty() ||
      a.runs.back().results.values == b.runs.back().results.values) {
    std::fprintf(stderr, "change_cost: the changed run does not end as the plain one with other results\n%s",
                 b.diagnostics.c_str());
    return 1;
  }
  if (!same_runs(b, p)) {
    std::fprintf(stderr, "change_cost: the prepared run does not give what the changed run gives\n%s",
                 p.diagnostics.c_str());
    return 1;
  }
  // The three in turns, so that a change in the load of the machine moves them all.
  std::vector<double> t_plain, t_changed, t_prepared;
  for (int i = 0; i < reps; ++i) {
    t_plain.push_back(milliseconds(run_plain));
    t_changed.push_back(milliseconds(run_changed));
    t_prepared.push_back(milliseconds(run_prepared));
  }
  const double tp = median(t_plain), tc = median(t_changed), tr = median(t_prepared);
  std::printf("plain %.4f ms, with changes %.4f ms (ratio %.3f), prepared %.4f ms (ratio %.3f)\n", tp, tc, tc / tp, tr,
              tr / tp);
  return 0;
}
