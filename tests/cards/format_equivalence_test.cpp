// The integer fast paths of the Fw.d and Ew.d writers against the general way
// through exact_decimal (format_fixed_exact, format_exponent_exact): the same
// characters for every value tried, for E13.5 and every Fw.d the listing
// uses. The values: whole binades, a sample of every binade, every tie of
// E13.5 and the first ties of each Fw.d with their neighbours, short dyadic
// fractions k/2^j, the powers of ten
// and the floats around them, the edges where a field overflows or a value
// rounds to zero, and random bit patterns. Also: a run of fields written at
// once (format_*_fields, Out::values) is the same as the fields one by one.
//
// Under the sanitizers every set is thinned (ESTMOD_EQUIVALENCE_DIVISOR
// overrides the factor: 1 tries every value listed above).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "estmod/cards/decimal.h"
#include "estmod/cards/fieldlist.h"
#include "estmod/model/program.h"
#include "tests/support/deck_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
#define ESTMOD_EQUIVALENCE_THIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ESTMOD_EQUIVALENCE_THIN 1
#endif
#endif
#ifndef ESTMOD_EQUIVALENCE_THIN
#define ESTMOD_EQUIVALENCE_THIN 0
#endif

namespace estmod {
namespace {

// How many times fewer values each set tries.
uint32_t divisor() {
  static const uint32_t d = [] {
    if (const char* s = std::getenv("ESTMOD_EQUIVALENCE_DIVISOR")) {
      const long v = std::strtol(s, nullptr, 10);
      if (v >= 1) return static_cast<uint32_t>(v);
    }
    return ESTMOD_EQUIVALENCE_THIN ? 16u : 1u;
  }();
  return d;
}

float from_bits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}
uint32_t bits_of(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

struct Shape {
  char kind;  // 'E' or 'F'
  int w, d;
};
constexpr Shape kE13_5{'E', 13, 5};
// Every Fw.d the listing writes.
constexpr Shape kFixedShapes[] = {{'F', 6, 0},  {'F', 6, 3},  {'F', 7, 0},  {'F', 7, 3},  {'F', 8, 0},
                                  {'F', 8, 1},  {'F', 9, 2},  {'F', 9, 3},  {'F', 10, 0}, {'F', 10, 2},
                                  {'F', 10, 3}, {'F', 12, 3}, {'F', 12, 5}, {'F', 14, 2}, {'F', 14, 3}};

std::vector<Shape> all_shapes() {
  std::vector<Shape> v{kE13_5};
  v.insert(v.end(), std::begin(kFixedShapes), std::end(kFixedShapes));
  return v;
}

// Compares the two ways on values and reports the first few differences.
class Checker {
 public:
  explicit Checker(Shape s) : s_(s) {}
  void operator()(float v) {
    char fast[32], exact[32];
    if (s_.kind == 'E') {
      format_exponent(fast, s_.w, s_.d, v);
      format_exponent_exact(exact, s_.w, s_.d, v);
    } else {
      format_fixed(fast, s_.w, s_.d, v);
      format_fixed_exact(exact, s_.w, s_.d, v);
    }
    ++count_;
    if (std::memcmp(fast, exact, static_cast<size_t>(s_.w)) != 0) {
      if (++differences_ <= 5) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", bits_of(v));
        ADD_FAILURE() << s_.kind << s_.w << "." << s_.d << " of bits " << hex << " (" << v << "): fast \""
                      << std::string(fast, static_cast<size_t>(s_.w)) << "\", exact \""
                      << std::string(exact, static_cast<size_t>(s_.w)) << "\"";
      }
    }
  }
  // The value, its negative and the floats next to both.
  void around(float v, int ulps) {
    const uint32_t b = bits_of(std::fabs(v));
    for (int k = -ulps; k <= ulps; ++k) {
      const int64_t c = static_cast<int64_t>(b) + k;
      if (c < 0 || c > 0x7F7FFFFF) continue;
      (*this)(from_bits(static_cast<uint32_t>(c)));
      (*this)(from_bits(static_cast<uint32_t>(c) | 0x80000000u));
    }
  }
  long count() const { return count_; }
  long differences() const { return differences_; }
  ~Checker() {
    ::testing::Test::RecordProperty(std::string(1, s_.kind) + std::to_string(s_.w) + "." + std::to_string(s_.d),
                                    std::to_string(count_));
  }

 private:
  Shape s_;
  long count_ = 0;
  long differences_ = 0;
};

uint32_t next_random(uint32_t& s) {
  s ^= s << 13;
  s ^= s >> 17;
  s ^= s << 5;
  return s;
}

// Every float of the binade [2^-10, 2^-9), which holds 10^-3 and values like
// those of a run matrix's inverse, and of the subnormal binades [2^-149,
// 2^-129) (leading bit 1 to 20 of the 23; decimal exponents -44 to -38);
// every 4th of [2^-44, 2^-43), which holds 10^-13, and of [2^-67, 2^-66),
// where the power of ten the matrix field scales by is no longer exact in
// double precision; every 8th float of the higher subnormals, every 16th of
// [2^23, 2^24), which holds 10^7 and lies beyond the field's scaling; one in
// 64 of them also with a minus sign.
TEST(FormatEquivalence, E13_5OverWholeBinades) {
  Checker check(kE13_5);
  struct Range {
    uint32_t first, end, step;
  } ranges[] = {
      {117u << 23, 118u << 23, 1}, {83u << 23, 84u << 23, 4},    {60u << 23, 61u << 23, 4}, {0, 1u << 20, 1},
      {1u << 20, 1u << 23, 8},     {150u << 23, 151u << 23, 16},
  };
  for (const Range& r : ranges)
    for (uint32_t b = r.first; b < r.end; b += r.step * divisor()) {
      check(from_bits(b));
      if ((b & 63) == 0) check(from_bits(b | 0x80000000u));
    }
  EXPECT_EQ(check.differences(), 0) << "of " << check.count();
  EXPECT_GE(check.count(), 10000000L / static_cast<long>(divisor()));
}

// E13.5 over the floats, both signs, infinities and not-a-numbers: the
// matrix field's way against the general way of exponent_field (as E14.5
// writes it, one blank wider), which the sets here hold to exact_decimal.
// Every 17th float (every mantissa ending alike), in threads; with
// ESTMOD_EVERY_FLOAT=1 in the environment, every one of the 2^32 (some
// minutes of processor time). A cross-build under emulation tries one in 256
// of those.
TEST(FormatEquivalence, E13_5OverEveryFloat) {
  const char* every = std::getenv("ESTMOD_EVERY_FLOAT");
  uint64_t step = every != nullptr && std::string(every) == "1" ? 1 : 17ull * divisor();
#ifdef ESTMOD_EMULATED
  step *= 256;
#endif
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
  std::vector<long> differences(threads), counts(threads);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      char fast[16], general[16];
      for (uint64_t b = t * step; b < (uint64_t{1} << 32); b += threads * step) {
        const float v = from_bits(static_cast<uint32_t>(b));
        format_exponent(fast, 13, 5, v);
        format_exponent(general, 14, 5, v);
        ++counts[t];
        if (std::memcmp(fast, general + 1, 13) != 0 || general[0] != ' ') ++differences[t];
      }
    });
  for (std::thread& t : pool) t.join();
  long count = 0, different = 0;
  for (unsigned t = 0; t < threads; ++t) {
    count += counts[t];
    different += differences[t];
  }
  EXPECT_EQ(different, 0) << "of " << count;
  EXPECT_GE(count, static_cast<long>((uint64_t{1} << 32) / step) - 1);
}

// Every binade: 512 mantissas spread over it (a fixed stride with a moving
// offset), its first and last few floats, both signs; infinity and NaN.
TEST(FormatEquivalence, EveryBinadeSampled) {
  const uint32_t per_binade = 512 / divisor() + 1;
  const uint32_t stride = (1u << 23) / per_binade;
  for (const Shape& s : all_shapes()) {
    Checker check(s);
    uint32_t seed = 0x2545F491u;
    for (uint32_t biased = 0; biased <= 255; ++biased) {
      for (uint32_t i = 0; i < per_binade; ++i) {
        const uint32_t m = i * stride + next_random(seed) % stride;
        check(from_bits((biased << 23) | m));
        check(from_bits((biased << 23) | m | 0x80000000u));
      }
      for (uint32_t m : {0u, 1u, 2u, 3u, 0x7FFFFDu, 0x7FFFFEu, 0x7FFFFFu}) {
        check(from_bits((biased << 23) | m));
        check(from_bits((biased << 23) | m | 0x80000000u));
      }
    }
    EXPECT_EQ(check.differences(), 0) << s.kind << s.w << "." << s.d << " of " << check.count();
  }
}

// Exact ties of E13.5: |v| x 10^(5-k) = n + 1/2 with 10^4 <= n < 10^5.
// For k <= 5 these are m x 2^(k-6), m odd, |v| in [10^(k-1), 10^k); for
// k = 6, 7, 8 they are (2n+1) x 5^p x 2^(p-1), p = k - 5, when that fits 24 bits.
std::vector<float> e13_5_ties() {
  std::vector<float> ties;
  for (int k = -10; k <= 5; ++k) {
    const double lo = std::pow(10.0, k - 1), hi = std::pow(10.0, k);
    const double unit = std::ldexp(1.0, k - 6);
    for (uint64_t m = static_cast<uint64_t>(std::ceil(lo / unit)) | 1; static_cast<double>(m) * unit < hi; m += 2)
      if (m < (1u << 24) && static_cast<double>(m) * unit >= lo) ties.push_back(static_cast<float>(m * unit));
  }
  for (int p = 1; p <= 3; ++p) {
    const uint64_t five = p == 1 ? 5 : p == 2 ? 25 : 125;
    for (uint64_t n = 10000; n < 100000; ++n) {
      const uint64_t odd = (2 * n + 1) * five;
      if (odd >= (1u << 24)) break;
      ties.push_back(static_cast<float>(std::ldexp(static_cast<double>(odd), p - 1)));
    }
  }
  return ties;
}

// Ties of Fw.d are the odd multiples of 2^-(d+1); the first 2^15 of them and
// their neighbours, and from there on a sample up to where the field overflows.
TEST(FormatEquivalence, TiesAndTheirNeighbours) {
  {
    Checker check(kE13_5);
    const std::vector<float> ties = e13_5_ties();
    for (size_t i = 0; i < ties.size(); i += divisor()) check.around(ties[i], 1);
    EXPECT_EQ(check.differences(), 0) << "E13.5 of " << check.count();
    EXPECT_GT(ties.size(), 300000u);
  }
  for (const Shape& s : kFixedShapes) {
    Checker check(s);
    const uint32_t first = (1u << 15) / divisor();
    for (uint32_t i = 0; i < first; ++i) check.around(std::ldexp(static_cast<float>(2 * i + 1), -(s.d + 1)), 1);
    const double overflow = std::pow(10.0, s.w - 1 - s.d);
    uint32_t seed = 0x9E3779B9u;
    for (uint32_t j = 0; j < first; ++j) {
      const uint32_t odd = (next_random(seed) & 0xFFFFFF) | 1;
      const float v = std::ldexp(static_cast<float>(odd), -(s.d + 1) + static_cast<int>(next_random(seed) % 8));
      if (v < 2 * overflow) check.around(v, 1);
    }
    EXPECT_EQ(check.differences(), 0) << s.kind << s.w << "." << s.d << " of " << check.count();
  }
}

// k/2^j for odd k up to 1023 over the whole exponent range, and the floats
// around each power of ten, its halfway points for every field, and the
// carry point 0.999995 x 10^k of E13.5.
TEST(FormatEquivalence, DyadicFractionsAndDecimalBoundaries) {
  for (const Shape& s : all_shapes()) {
    Checker check(s);
    for (int k = 1; k <= 1023; k += 2 * static_cast<int>(divisor()))
      for (int j = -130; j <= 149; ++j) {
        const float v = std::ldexp(static_cast<float>(k), -j);
        if (std::isfinite(v) && v != 0) check.around(v, 0);
      }
    for (int k = -45; k <= 38; ++k) {
      const double p = std::pow(10.0, k);
      check.around(static_cast<float>(p), 4);
      check.around(static_cast<float>(p * (1 - 5e-6)), 4);
      check.around(static_cast<float>(p * (1 + 5e-6)), 4);
      for (int n = 1; n <= 19; n += 2) check.around(static_cast<float>(p * n / 2), 2);
    }
    EXPECT_EQ(check.differences(), 0) << s.kind << s.w << "." << s.d << " of " << check.count();
  }
}

// Fw.d where it changes shape: every float around the largest value that
// fits (10^(w-1-d) less half a unit of the last decimal, also with a minus
// sign taking a column), around half a unit (below it the value rounds to
// zero), and around 1 (the leading zero goes).
TEST(FormatEquivalence, FixedFieldEdges) {
  const int window = static_cast<int>((1u << 13) / divisor());
  for (const Shape& s : kFixedShapes) {
    Checker check(s);
    const double unit = std::pow(10.0, -s.d);
    for (double edge : {std::pow(10.0, s.w - 1 - s.d) - unit / 2, std::pow(10.0, s.w - 2 - s.d) - unit / 2, unit / 2,
                        1.0 - unit / 2, 1.0})
      check.around(static_cast<float>(edge), window);
    EXPECT_EQ(check.differences(), 0) << s.kind << s.w << "." << s.d << " of " << check.count();
  }
}

// Random bit patterns over all 2^32 (NaN and infinity included), and random
// values within the range a field shows.
TEST(FormatEquivalence, RandomBitPatterns) {
  for (const Shape& s : all_shapes()) {
    Checker check(s);
    uint32_t seed = 0x1234567u + static_cast<uint32_t>(s.w * 16 + s.d);
    const uint32_t n = (s.kind == 'E' ? 1000000u : 100000u) / divisor();
    for (uint32_t i = 0; i < n; ++i) check(from_bits(next_random(seed)));
    const double top = std::pow(10.0, s.kind == 'E' ? 8 : s.w - s.d);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t r = next_random(seed);
      const float v = static_cast<float>(top * std::ldexp(static_cast<double>(r >> 8), -24 - static_cast<int>(r % 40)));
      check((r & 0x80) != 0 ? -v : v);
    }
    EXPECT_EQ(check.differences(), 0) << s.kind << s.w << "." << s.d << " of " << check.count();
  }
}

// Shapes the listing does not use, where the fast paths also apply (Fw.d
// with w up to 20 and d up to 9, Ew.d with d from 1 to 6) or hand over.
TEST(FormatEquivalence, OtherWidthsAndDigits) {
  std::vector<Shape> shapes;
  for (int d = 0; d <= 7; ++d)
    for (int w : {d + 1, d + 3, 13, 15, 20, 24}) shapes.push_back({'E', w, d});
  for (int d = 0; d <= 10; ++d)
    for (int w : {1, 2, d + 1, d + 2, 11, 19, 20, 21}) shapes.push_back({'F', w, d});
  for (const Shape& s : shapes) {
    Checker check(s);
    uint32_t seed = 0xC0FFEEu + static_cast<uint32_t>(s.w * 64 + s.d);
    for (uint32_t i = 0; i < 10000 / divisor(); ++i) {
      check(from_bits(next_random(seed)));
      const uint32_t r = next_random(seed);
      check(std::ldexp(static_cast<float>(r >> 8), static_cast<int>(r % 64) - 40));
    }
    for (int k = -12; k <= 20; ++k) check.around(static_cast<float>(std::pow(10.0, k)), 2);
    EXPECT_EQ(check.differences(), 0) << s.kind << s.w << "." << s.d << " of " << check.count();
  }
}

// A run of fields at once, as the listing writes a repeated descriptor.
TEST(FormatEquivalence, RunsOfFieldsAreTheFieldsOneByOne) {
  std::vector<float> v;
  uint32_t seed = 77;
  for (int i = 0; i < 64; ++i) v.push_back(from_bits(next_random(seed)));
  for (float x : {0.0f, -0.0f, 1.0f, -0.5f, 1e-5f, 123456.5f, 0.999996f, INFINITY, NAN}) v.push_back(x);
  // Runs of zeros of either sign, long and short, broken by one value at
  // every place in a run of eight (a run matrix as formed is mostly zeros).
  for (int at = 0; at <= 8; ++at)
    for (int i = 0; i < 17; ++i) v.push_back(i == at ? 3.25f : (i % 3 == 0 ? -0.0f : 0.0f));
  const int n = static_cast<int>(v.size());
  for (const Shape& s : {kE13_5, Shape{'E', 11, 3}, Shape{'F', 14, 3}, Shape{'F', 6, 0}, Shape{'F', 24, 2}}) {
    std::string one(static_cast<size_t>(n * s.w), '?'), run = one;
    for (int i = 0; i < n; ++i) {
      if (s.kind == 'E')
        format_exponent(one.data() + i * s.w, s.w, s.d, v[static_cast<size_t>(i)]);
      else
        format_fixed(one.data() + i * s.w, s.w, s.d, v[static_cast<size_t>(i)]);
    }
    if (s.kind == 'E')
      format_exponent_fields(run.data(), s.w, s.d, v.data(), n);
    else
      format_fixed_fields(run.data(), s.w, s.d, v.data(), n);
    EXPECT_EQ(run, one) << s.kind << s.w << "." << s.d;
  }
}

// Out::values writes the lines that one << per value writes: across
// repeat counts, slashes, reversion, and values left for the next call.
TEST(FormatEquivalence, OutValuesWritesWhatOneValueAtATimeWrites) {
  std::vector<float> v;
  uint32_t seed = 2024;
  for (int i = 0; i < 120; ++i)
    v.push_back(std::ldexp(static_cast<float>(next_random(seed) >> 8), -30 + i % 40) * ((i % 3) == 0 ? -1.0f : 1.0f));
  v[7] = 0.0f;
  struct Case {
    const char* list;
    int n;
    std::vector<int> splits;  // values() calls of these sizes, then the rest in one
  } cases[] = {
      {"(I3,1X,9E13.5/(4X,9E13.5))", 0, {}},
      {"(I3,1X,9E13.5/(4X,9E13.5))", 1, {}},
      {"(I3,1X,9E13.5/(4X,9E13.5))", 9, {}},
      {"(I3,1X,9E13.5/(4X,9E13.5))", 10, {}},
      {"(I3,1X,9E13.5/(4X,9E13.5))", 18, {}},
      {"(I3,1X,9E13.5/(4X,9E13.5))", 100, {}},
      {"(I3,1X,9E13.5/(4X,9E13.5))", 100, {4, 9, 1, 30}},
      {"(I3,2F6.3,'X',E13.5/(3F14.3,1X,F9.2))", 40, {2, 2}},
      {"(I3/(8F10.2))", 20, {}},
      {"(I3,F9.2,F9.3,3(F12.5,2X))", 17, {}},
  };
  for (const Case& c : cases) {
    const RuntimeFieldList f(c.list);
    auto one_by_one = testing::call_with_deck("", [&](Program& p) {
      Out o(p.listing(), f);
      o << int32_t{42};
      for (int i = 0; i < c.n; ++i) o << v[static_cast<size_t>(i)];
      o.done();
    });
    auto in_runs = testing::call_with_deck("", [&](Program& p) {
      Out o(p.listing(), f);
      o << int32_t{42};
      int at = 0;
      for (int k : c.splits) {
        o.values(v.data() + at, k);
        at += k;
      }
      o.values(v.data() + at, c.n - at);
      o.done();
    });
    EXPECT_EQ(in_runs.listing, one_by_one.listing) << c.list << " with " << c.n << " values";
  }
  // A real for an integer field is the same programming error either way.
  constexpr const FieldList& ints = field_list<"(I3,2I4)">;
  auto real_for_integer = [&](Program& p) {
    Out o(p.listing(), ints);
    o << int32_t{1};
    o.values(v.data(), 2);
  };
  EXPECT_THROW(testing::call_with_deck("", std::function<void(Program&)>(real_for_integer)), std::logic_error);
}

}  // namespace
}  // namespace estmod
