// Micro-benchmarks of the hot internals: the field-list writer per
// descriptor (Ew.d, Fw.d, Iw through Out into a listing), the matrix row of
// the matrix listing, the exact float-to-decimal conversion, the listing
// buffer, the in-place inversion MATN, and optionally a whole deck in-process.
//
// The listing is bound to /dev/null: the Listing buffers lines exactly as in
// a run and empties its buffer every 64 KiB, but /dev/null cannot be cut to
// length, so the Listing marks itself failed at its first flush and from then
// on drops each full buffer without a write call. What is measured is
// therefore the formatting and the buffering, without the kernel.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "estmod/cards/decimal.h"
#include "estmod/cards/fieldlist.h"
#include "estmod/cards/files.h"
#include "estmod/driver/run.h"
#include "estmod/model/program.h"

namespace {

using estmod::FieldList;
using estmod::Out;

// A listing that swallows its lines after buffering them, for the lifetime
// of one benchmark.
class NullListing {
 public:
  NullListing() : listing_(std::make_unique<estmod::Listing>(::open("/dev/null", O_WRONLY))) {}
  estmod::Listing& get() { return *listing_; }

 private:
  std::unique_ptr<estmod::Listing> listing_;
};

// Deterministic pseudo-random numbers (the same sequence on every machine).
// A small seed is spread over all bits first.
uint32_t spread(uint32_t seed) { return seed * 2654435761u + 0x9E3779B9u; }
uint32_t next_random(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Values like those of an inverted run matrix: signed, dense, over many
// decades (the inverse of a matrix in MGD is of order 1e-3 to 1e-8).
std::vector<float> inverse_like(size_t n, uint32_t seed) {
  seed = spread(seed);
  std::vector<float> v(n);
  for (auto& x : v) {
    const uint32_t r = next_random(seed);
    const float mant = 1.0f + static_cast<float>(r % 100000u) / 100000.0f;
    const int exp10 = -9 + static_cast<int>((r >> 17) % 8u);
    x = mant * std::pow(10.0f, static_cast<float>(exp10)) * ((r >> 30) & 1u ? -1.0f : 1.0f);
  }
  return v;
}

// Values like those of an initial run matrix of a chain: zero off the three
// central diagonals, a few hundred MGD on them.
std::vector<float> initial_like(int n, int row, uint32_t seed) {
  seed = spread(seed);
  std::vector<float> v(static_cast<size_t>(n), 0.0f);
  for (int j = row - 1; j <= row + 1; ++j)
    if (j >= 1 && j <= n) {
      const uint32_t r = next_random(seed);
      v[static_cast<size_t>(j - 1)] = (j == row ? 400.0f : -150.0f) - static_cast<float>(r % 1000u) / 10.0f;
    }
  return v;
}

// Values like concentrations and loads: 0.001 to 100000, some negative.
std::vector<float> result_like(size_t n, uint32_t seed) {
  seed = spread(seed);
  std::vector<float> v(n);
  for (auto& x : v) {
    const uint32_t r = next_random(seed);
    const float mant = static_cast<float>(r % 1000000u) / 1000.0f;  // 0 .. 1000
    const int scale = static_cast<int>((r >> 20) % 5u);             // x 0.01 .. x 100
    x = mant * std::pow(10.0f, static_cast<float>(scale - 2)) * ((r >> 29) % 4u == 0 ? -1.0f : 1.0f);
  }
  return v;
}

// ---- The field-list writer, one descriptor at a time ----------------------
// One statement of nine values: one listing line.

// Statements of nine values through f, taken in turn from values.
void nine_per_line(benchmark::State& state, const FieldList& f, const std::vector<float>& values) {
  NullListing null;
  size_t k = 0;
  for (auto _ : state) {
    Out out(null.get(), f);
    for (int i = 0; i < 9; ++i) out << values[k + static_cast<size_t>(i)];
    out.done();
    k = (k + 9) % values.size();
  }
  state.SetItemsProcessed(state.iterations() * 9);
}

void BM_Out_E13_5(benchmark::State& state) {
  constexpr const FieldList& f = estmod::field_list<"(9E13.5)">;
  nine_per_line(state, f, inverse_like(9 * 64, 1));
}
BENCHMARK(BM_Out_E13_5);

void BM_Out_E13_5_zero(benchmark::State& state) {
  constexpr const FieldList& f = estmod::field_list<"(9E13.5)">;
  nine_per_line(state, f, std::vector<float>(9, 0.0f));
}
BENCHMARK(BM_Out_E13_5_zero);

void BM_Out_F14_3(benchmark::State& state) {
  constexpr const FieldList& f = estmod::field_list<"(9F14.3)">;
  nine_per_line(state, f, result_like(9 * 64, 2));
}
BENCHMARK(BM_Out_F14_3);

void BM_Out_F9_2(benchmark::State& state) {
  constexpr const FieldList& f = estmod::field_list<"(9F9.2)">;
  std::vector<float> values = result_like(9 * 64, 3);
  for (float& v : values) v = v / 100.0f;
  nine_per_line(state, f, values);
}
BENCHMARK(BM_Out_F9_2);

void BM_Out_I13(benchmark::State& state) {
  NullListing null;
  constexpr const FieldList& f = estmod::field_list<"(9I13)">;
  int32_t v = 1;
  for (auto _ : state) {
    Out out(null.get(), f);
    for (int i = 0; i < 9; ++i) out << static_cast<int32_t>(v + i);
    out.done();
    v = v % 100 + 1;
  }
  state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BM_Out_I13);

// ---- One row of the matrix listing -----------------------------------------
// "(I3,1X,9E13.5/(4X,9E13.5))" with the row number and NSEC values: the
// statement WRITE makes NSEC times per listing, two listings per run.

void write_rows(benchmark::State& state, bool dense) {
  NullListing null;
  constexpr const FieldList& f = estmod::field_list<"(I3,1X,9E13.5/(4X,9E13.5))">;
  const int n = static_cast<int>(state.range(0));
  std::vector<std::vector<float>> rows;
  for (int i = 1; i <= n; ++i)
    rows.push_back(dense ? inverse_like(static_cast<size_t>(n), static_cast<uint32_t>(i))
                         : initial_like(n, i, static_cast<uint32_t>(i)));
  int row = 0;
  for (auto _ : state) {
    Out out(null.get(), f);
    out << static_cast<int32_t>(row + 1);
    for (float x : rows[static_cast<size_t>(row)]) out << x;
    out.done();
    row = (row + 1) % n;
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetLabel(dense ? "inverted (dense)" : "initial (three diagonals)");
}
void BM_MatrixRow_inverted(benchmark::State& state) { write_rows(state, true); }
void BM_MatrixRow_initial(benchmark::State& state) { write_rows(state, false); }
BENCHMARK(BM_MatrixRow_inverted)->Arg(10)->Arg(30)->Arg(100);
BENCHMARK(BM_MatrixRow_initial)->Arg(10)->Arg(30)->Arg(100);

// ---- The field writers and the conversion alone ----------------------------

void BM_format_exponent_13_5(benchmark::State& state) {
  const auto values = inverse_like(1024, 4);
  char out[16];
  size_t k = 0;
  for (auto _ : state) {
    estmod::format_exponent(out, 13, 5, values[k]);
    benchmark::DoNotOptimize(out);
    k = (k + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_format_exponent_13_5);

void BM_format_exponent_13_5_zero(benchmark::State& state) {
  char out[16];
  float zero = 0.0f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(zero);
    estmod::format_exponent(out, 13, 5, zero);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_format_exponent_13_5_zero);

void BM_format_fixed_14_3(benchmark::State& state) {
  const auto values = result_like(1024, 5);
  char out[16];
  size_t k = 0;
  for (auto _ : state) {
    estmod::format_fixed(out, 14, 3, values[k]);
    benchmark::DoNotOptimize(out);
    k = (k + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_format_fixed_14_3);

void BM_format_integer_13(benchmark::State& state) {
  char out[16];
  int32_t v = 0;
  for (auto _ : state) {
    estmod::format_integer(out, 13, v);
    benchmark::DoNotOptimize(out);
    v = (v + 7) % 1000;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_format_integer_13);

// exact_decimal by magnitude: arg 0 matrix inverses (1e-9 .. 1e-2), arg 1
// concentrations and loads (1e-3 .. 1e5), arg 2 extremes (1e-38 .. 1e38).
void BM_exact_decimal(benchmark::State& state) {
  std::vector<float> values;
  const char* label = "";
  switch (state.range(0)) {
    case 0:
      values = inverse_like(1024, 6);
      label = "inverse-like 1e-9..1e-2";
      break;
    case 1:
      values = result_like(1024, 7);
      label = "results 1e-3..1e5";
      break;
    default: {
      uint32_t s = spread(8);
      for (int i = 0; i < 1024; ++i) {
        const uint32_t r = next_random(s);
        values.push_back(
            std::ldexp(1.0f + static_cast<float>(r % 4096u) / 4096.0f, static_cast<int>(r >> 12) % 250 - 125));
      }
      label = "extremes 2^-125..2^125";
    }
  }
  size_t k = 0;
  for (auto _ : state) {
    estmod::Decimal d = estmod::exact_decimal(values[k]);
    benchmark::DoNotOptimize(d);
    k = (k + 1) & 1023;
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(label);
}
BENCHMARK(BM_exact_decimal)->Arg(0)->Arg(1)->Arg(2);

// ---- The listing buffer ----------------------------------------------------

void BM_Listing_line(benchmark::State& state) {
  NullListing null;
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) null.get().line(text);
  state.SetBytesProcessed(state.iterations() * (state.range(0) + 2));
}
BENCHMARK(BM_Listing_line)->Arg(40)->Arg(121);

// ---- MATN ------------------------------------------------------------------
// A well-conditioned run matrix: a chain's three diagonals, strongly
// dominant, and for the dense one a small dense part so that no multiplier
// is zero (a chain alone has most of them zero, and MATN leaves those rows).

void fill_system(int n, std::vector<float>& ac, std::vector<float>& b, bool dense = true) {
  ac.assign(static_cast<size_t>(n) * n, 0.0f);
  b.assign(static_cast<size_t>(n), 0.0f);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      float v = dense ? 0.01f * static_cast<float>((i * 7 + j * 3) % 11) : 0.0f;
      if (j == i) v = 500.0f + static_cast<float>(i);
      if (j == i - 1) v = -120.0f;
      if (j == i + 1) v = -180.0f;
      ac[static_cast<size_t>((i - 1) * n + (j - 1))] = v;
    }
    b[static_cast<size_t>(i - 1)] = 1000.0f + 10.0f * static_cast<float>(i);
  }
}

void load_system(estmod::Program& p, int n, const std::vector<float>& ac, const std::vector<float>& b) {
  p.NSEC = n;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) p.AC(i, j) = ac[static_cast<size_t>((i - 1) * n + (j - 1))];
    p.B(i) = b[static_cast<size_t>(i - 1)];
  }
}

void BM_MATN(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto program = std::make_unique<estmod::Program>();
  estmod::Program& p = *program;
  std::vector<float> ac, b;
  fill_system(n, ac, b, state.range(1) != 0);
  // MATN is built by its own subsystem; until it does its work the benchmark
  // has nothing to measure.
  load_system(p, n, ac, b);
  p.MATN();
  if (p.B(1) == b[0] && p.AC(1, 1) == ac[0]) {
    state.SkipWithError("MATN leaves AC and B unchanged: not built yet");
    return;
  }
  for (auto _ : state) {
    load_system(p, n, ac, b);  // n*n copies, small beside the n^3 elimination
    p.MATN();
    benchmark::DoNotOptimize(p.B(1));
  }
  state.SetLabel(state.range(1) != 0 ? "dense, includes reloading AC and B"
                                     : "three diagonals (a chain), includes reloading AC and B");
}
BENCHMARK(BM_MATN)->Args({10, 1})->Args({30, 1})->Args({100, 1})->Args({100, 0})->Unit(benchmark::kMicrosecond);

// Reloading AC and B alone, to subtract from BM_MATN.
void BM_MATN_reload_only(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  auto program = std::make_unique<estmod::Program>();
  estmod::Program& p = *program;
  std::vector<float> ac, b;
  fill_system(n, ac, b);
  for (auto _ : state) {
    load_system(p, n, ac, b);
    benchmark::DoNotOptimize(p.AC(n, n));
  }
}
BENCHMARK(BM_MATN_reload_only)->Arg(100)->Unit(benchmark::kMicrosecond);

// ---- WRITE, the matrix listing ----------------------------------------------
// The routine itself on a chain's run matrix of NSEC sections: arg 1 0 the
// initial matrix (three diagonals, the rest zero), 1 its inverse (dense; made
// by MATN, so skipped until MATN does its work).

void BM_WRITE(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const bool inverted = state.range(1) != 0;
  auto program = std::make_unique<estmod::Program>();
  estmod::Program& p = *program;
  p.NSEC = n;
  p.KRUN = 0;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) p.AC(i, j) = 0.0f;
    p.AC(i, i) = 420.0f + 0.37f * static_cast<float>(i);
    if (i > 1) p.AC(i, i - 1) = -180.25f;
    if (i < n) p.AC(i, i + 1) = -35.125f;
    p.B(i) = 100.0f;
  }
  if (inverted) {
    p.MATN();
    if (p.B(1) == 100.0f) {
      state.SkipWithError("MATN leaves AC and B unchanged: not built yet");
      return;
    }
  }
  NullListing null;
  estmod::Deck no_cards("", "/dev/null");
  p.connect(no_cards, null.get());
  long lines = 0;
  for (auto _ : state) {
    const long before = null.get().lines();
    p.IMAT = inverted ? 1 : 0;
    p.WRITE();
    lines += null.get().lines() - before;
  }
  state.SetItemsProcessed(state.iterations() * n * n);
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
  state.SetLabel(inverted ? "inverted (dense)" : "initial (three diagonals)");
}
BENCHMARK(BM_WRITE)->Args({100, 0})->Args({100, 1})->Unit(benchmark::kMicrosecond);

// ---- A whole deck, in-process ------------------------------------------------
// ESTMOD_BENCH_DECK names a deck (bench/make_deck makes them); the listing
// goes to the null listing. Skipped when the variable is not set.

void BM_execute_deck(benchmark::State& state) {
  const char* path = std::getenv("ESTMOD_BENCH_DECK");
  if (path == nullptr || *path == '\0') {
    state.SkipWithError("set ESTMOD_BENCH_DECK to a deck file");
    return;
  }
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  if (!in) {
    state.SkipWithError("the deck named by ESTMOD_BENCH_DECK cannot be read");
    return;
  }
  const std::string deck_text = text.str();
  long lines = 0;
  for (auto _ : state) {
    estmod::Deck deck(deck_text, path);
    estmod::Listing listing(::open("/dev/null", O_WRONLY));
    std::string err;
    const int status = estmod::execute(deck, listing, err);
    if (status != 0) {
      state.SkipWithError(("exit status " + std::to_string(status) + ": " + err).c_str());
      break;
    }
    lines += listing.lines();
  }
  state.counters["lines"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kAvgIterations);
  state.SetLabel(path);
}
BENCHMARK(BM_execute_deck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
