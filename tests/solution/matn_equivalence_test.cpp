// MATN against a plain copy of the inversion written here from the rules,
// element by element through its own arrays: on every matrix both must leave
// AC, B, INDEX, PIVOT, IPIVO and NOPIV with the same bits, the entries beyond
// NSEC and the records of steps not taken included. The matrices cover the
// cases where a quick pivot search could part from the rule's scan: equal
// magnitudes, zeros of either sign, subnormals, singular matrices of all
// kinds, infinities and not-a-numbers on entry or arising on the way.
//
// One thing is not compared bit for bit: which of two different not-a-numbers
// a product of the two yields. The processor returns the first operand's, and
// the compiler may put a product's operands either way round (the compiled
// loops of MATN use both orders, in their vector and their one-element parts).
// An invalid operation always makes the same one, 0xFFC00000, so different
// ones meet only when the matrix on entry holds another; for such matrices any
// not-a-number matches any other, and all else still matches bit for bit. The
// listing prints every one as NaN.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

constexpr int kMax = 100;
constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::bit_cast<float>(0xffc00000u);  // what an invalid operation yields
const float kPositiveNaN = std::bit_cast<float>(0x7fc00000u);
const float kNaNPayload = std::bit_cast<float>(0x7fc01234u);

// Whether a not-a-number must match bit for bit (see above).
enum class NaNs { Exact, AnyMatches };

// The tables MATN reads and writes, held apart from the model state.
struct Tables {
  float ac[kMax][kMax];
  float b[kMax];
  int32_t ipivo[kMax];
  float pivot[kMax];
  int32_t index[kMax][2];
  int nopiv;
};

// What the reference met on the way, so that each kind of matrix can show it
// reached the case it is there for.
struct Seen {
  long steps = 0;
  long ties = 0;           // a step whose largest magnitude stood more than once
  long non_finite = 0;     // a step with an infinity or not-a-number among the candidates
  long negative_zero = 0;  // a step with a -0.0 among the candidates
  long no_pivot = 0;       // a search that took nothing
  long counted_twice = 0;  // an elimination ended by a column counted twice
  long first_step_empty = 0;
  long subnormal = 0;  // a step with a subnormal candidate
};

// The inversion as the rules give it, one element at a time.
void reference_matn(Tables& t, int n, Seen& seen) {
  auto A = [&t](int i, int j) -> float& { return t.ac[i - 1][j - 1]; };
  auto Bv = [&t](int i) -> float& { return t.b[i - 1]; };
  auto IPIVO_ = [&t](int j) -> int32_t& { return t.ipivo[j - 1]; };

  for (int I = 1; I <= n; ++I) {
    Bv(I) = Bv(I) / 1.0E6f;
    for (int J = 1; J <= n; ++J) A(I, J) = A(I, J) / 1.0E6f;
  }
  for (int J = 1; J <= n; ++J) IPIVO_(J) = 0;

  int IPR = 0, IPC = 0;
  bool ended = false;
  for (int I = 1; I <= n && !ended; ++I) {
    ++seen.steps;
    // What the candidates of this step hold (the rule's scan does not need it).
    float most = 0.0f;
    int at_most = 0;
    bool non_finite = false, negative_zero = false, subnormal = false, any_counted_twice = false;
    for (int K = 1; K <= n; ++K) any_counted_twice |= IPIVO_(K) >= 2;
    for (int J = 1; J <= n && !any_counted_twice; ++J) {
      if (IPIVO_(J) != 0) continue;
      for (int K = 1; K <= n; ++K) {
        if (IPIVO_(K) != 0) continue;
        const float v = A(J, K);
        non_finite |= !std::isfinite(v);
        negative_zero |= v == 0.0f && std::signbit(v);
        subnormal |= std::fpclassify(v) == FP_SUBNORMAL;
        if (std::fabs(v) > most) {
          most = std::fabs(v);
          at_most = 1;
        } else if (most > 0.0f && std::fabs(v) == most) {
          ++at_most;
        }
      }
    }
    seen.non_finite += non_finite;
    seen.negative_zero += negative_zero;
    seen.subnormal += subnormal;
    seen.ties += at_most > 1 && !non_finite;

    // 1. Pivot search.
    float PMAX = 0.0f;
    bool taken = false;
    for (int J = 1; J <= n && !ended; ++J) {
      if (IPIVO_(J) == 1) continue;
      for (int K = 1; K <= n; ++K) {
        if (IPIVO_(K) >= 2) {
          ended = true;
          ++seen.counted_twice;
          break;
        }
        if (IPIVO_(K) == 1) continue;
        if (std::fabs(PMAX) - std::fabs(A(J, K)) >= 0.0f) continue;
        IPR = J;
        IPC = K;
        PMAX = A(J, K);
        taken = true;
      }
    }
    if (ended) break;
    if (!taken) {
      ++t.nopiv;
      ++seen.no_pivot;
      if (I == 1) {  // nothing to fall back on: the elimination ends
        ++seen.first_step_empty;
        ended = true;
        break;
      }
    }
    // 2.-4. Count, interchange, record.
    IPIVO_(IPC) = IPIVO_(IPC) + 1;
    if (IPR != IPC) {
      for (int L = 1; L <= n; ++L) std::swap(A(IPR, L), A(IPC, L));
      std::swap(Bv(IPR), Bv(IPC));
    }
    t.index[I - 1][0] = IPR;
    t.index[I - 1][1] = IPC;
    t.pivot[I - 1] = A(IPC, IPC);
    // 5. Normalise.
    A(IPC, IPC) = 1.0f;
    for (int L = 1; L <= n; ++L) A(IPC, L) = A(IPC, L) / t.pivot[I - 1];
    Bv(IPC) = Bv(IPC) / t.pivot[I - 1];
    // 6. Eliminate.
    for (int L1 = 1; L1 <= n; ++L1) {
      if (L1 == IPC) continue;
      const float FAC = A(L1, IPC);
      A(L1, IPC) = 0.0f;
      for (int L = 1; L <= n; ++L) A(L1, L) = A(L1, L) - A(IPC, L) * FAC;
      Bv(L1) = Bv(L1) - Bv(IPC) * FAC;
    }
  }
  // Column interchanges, only when every step ran.
  if (!ended) {
    for (int L = n; L >= 1; --L) {
      const int c1 = t.index[L - 1][0], c2 = t.index[L - 1][1];
      if (c1 == c2) continue;
      for (int K = 1; K <= n; ++K) std::swap(A(K, c1), A(K, c2));
    }
  }
  for (int I = 1; I <= n; ++I)
    for (int J = 1; J <= n; ++J) A(I, J) = A(I, J) / 1.0E6f;
}

struct Kernel : testing::ProgramUnderTest {
  void to_state(const Tables& t, int n) {
    NSEC = n;
    for (int I = 1; I <= kMax; ++I) {
      std::memcpy(AC.row(I), t.ac[I - 1], sizeof t.ac[0]);
      B(I) = t.b[I - 1];
      IPIVO(I) = t.ipivo[I - 1];
      PIVOT(I) = t.pivot[I - 1];
      INDEX(I, 1) = t.index[I - 1][0];
      INDEX(I, 2) = t.index[I - 1][1];
    }
    NOPIV = t.nopiv;
  }

  void run_matn() {
    const auto c = call_with_deck("", [&] { MATN(); });
    ASSERT_FALSE(c.stop.has_value()) << c.stop->message;
    ASSERT_EQ(c.listing, "");
  }
};

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

bool differ(float got, float want, NaNs nans) {
  if (nans == NaNs::AnyMatches && std::isnan(got) && std::isnan(want)) return false;
  return bits(got) != bits(want);
}

struct Checked : Kernel {
  // The first difference between the state and the reference, "" when there is
  // none. Rows 1..rows of AC are compared (all of them for the full check).
  std::string difference(const Tables& t, int rows, NaNs nans = NaNs::Exact) {
    char text[160];
    for (int I = 1; I <= rows; ++I) {
      if (std::memcmp(AC.row(I), t.ac[I - 1], sizeof t.ac[0]) == 0) continue;
      for (int J = 1; J <= kMax; ++J)
        if (differ(AC(I, J), t.ac[I - 1][J - 1], nans)) {
          std::snprintf(text, sizeof text, "AC(%d,%d) %08x, reference %08x", I, J, bits(AC(I, J)),
                        bits(t.ac[I - 1][J - 1]));
          return text;
        }
    }
    for (int I = 1; I <= kMax; ++I) {
      const float pairs[2][2] = {{B(I), t.b[I - 1]}, {PIVOT(I), t.pivot[I - 1]}};
      for (int k = 0; k < 2; ++k)
        if (differ(pairs[k][0], pairs[k][1], nans)) {
          std::snprintf(text, sizeof text, "%s(%d) %08x, reference %08x", k == 0 ? "B" : "PIVOT", I, bits(pairs[k][0]),
                        bits(pairs[k][1]));
          return text;
        }
      if (IPIVO(I) != t.ipivo[I - 1] || INDEX(I, 1) != t.index[I - 1][0] || INDEX(I, 2) != t.index[I - 1][1]) {
        std::snprintf(text, sizeof text, "IPIVO/INDEX(%d): %d %d %d, reference %d %d %d", I, IPIVO(I), INDEX(I, 1),
                      INDEX(I, 2), t.ipivo[I - 1], t.index[I - 1][0], t.index[I - 1][1]);
        return text;
      }
    }
    if (NOPIV != t.nopiv) return "NOPIV " + std::to_string(NOPIV) + ", reference " + std::to_string(t.nopiv);
    return "";
  }
};

// Deterministic numbers, the same on every machine.
struct Random {
  uint64_t s;
  explicit Random(uint64_t seed) : s(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint64_t next() {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  float unit() { return static_cast<float>(next() >> 40) / 16777216.0f; }  // [0, 1)
  float sym() { return 2.0f * unit() - 1.0f; }                             // [-1, 1)
  float any_bits() { return std::bit_cast<float>(static_cast<uint32_t>(next())); }
};

// A matrix of one kind: n, and a filler for its n x n entries and B.
using Fill = std::function<void(int n, Random& r, Tables& t)>;

// Runs both inversions on each matrix and reports the first difference.
class Equivalence : public testing::WithProgram<::testing::Test, Checked> {
 protected:
  // One matrix. Everything else in the tables, beyond NSEC and in the records
  // of the steps, starts as the same noise in both, so that a stray write
  // shows, and so does a record that is read before it is set.
  void check(const char* kind, int n, Random& r, const Fill& fill, NaNs nans = NaNs::Exact) {
    for (auto& row : t_.ac)
      for (float& v : row) v = r.any_bits();
    for (int i = 0; i < kMax; ++i) {
      t_.b[i] = r.any_bits();
      t_.ipivo[i] = static_cast<int32_t>(r.next());
      t_.pivot[i] = r.any_bits();
      t_.index[i][0] = static_cast<int32_t>(r.next());
      t_.index[i][1] = static_cast<int32_t>(r.next());
    }
    t_.nopiv = r.below(3);
    fill(n, r, t_);
    to_state(t_, n);
    reference_matn(t_, n, seen_);
    run_matn();
    ++matrices_;
    const std::string d = difference(t_, kMax, nans);
    if (!d.empty() && failures_++ < 10)
      ADD_FAILURE() << kind << ", NSEC " << n << ", matrix " << matrices_ << ": " << d;
  }

  Tables t_{};
  Seen seen_;
  long matrices_ = 0;
  int failures_ = 0;
};

// Sizes 1..100 in full, or a spread of them.
std::vector<int> all_sizes() {
  std::vector<int> v;
  for (int n = 1; n <= kMax; ++n) v.push_back(n);
  return v;
}
const std::vector<int> kSomeSizes = {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 50, 63, 64, 65, 99, 100};

// The rows in a random order, so that the pivots stand off the diagonal and
// the rows are interchanged.
void shuffle_rows(int n, Random& r, Tables& t) {
  for (int i = n - 1; i > 0; --i) {
    const int j = r.below(i + 1);
    std::swap_ranges(t.ac[i], t.ac[i] + n, t.ac[j]);
  }
}

void fill_rhs(int n, Random& r, Tables& t) {
  for (int i = 0; i < n; ++i) t.b[i] = 1.0E4f * r.sym();
}

// Strongly dominant, rows shuffled: the ordinary case, at every size.
void well_conditioned(int n, Random& r, Tables& t) {
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) t.ac[i][j] = i == j ? 2000.0f + 1000.0f * r.unit() : 20.0f * r.sym();
  shuffle_rows(n, r, t);
  fill_rhs(n, r, t);
}

// A run matrix of a chain: three diagonals, zeros elsewhere, as RATE forms it.
void chain(int n, Random& r, Tables& t) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) t.ac[i][j] = 0.0f;
    t.ac[i][i] = 400.0f + 100.0f * r.unit();
    if (i > 0) t.ac[i][i - 1] = -150.0f - 50.0f * r.unit();
    if (i + 1 < n) t.ac[i][i + 1] = -150.0f - 50.0f * r.unit();
  }
  fill_rhs(n, r, t);
}

TEST_F(Equivalence, WellConditionedAndChainMatricesAtEverySize) {
  Random r(1);
  for (int n : all_sizes()) {
    check("well conditioned", n, r, well_conditioned);
    check("well conditioned", n, r, well_conditioned);
    check("chain", n, r, chain);
  }
  EXPECT_EQ(failures_, 0);
  EXPECT_EQ(seen_.no_pivot, 0);
  EXPECT_EQ(seen_.non_finite, 0);
}

TEST_F(Equivalence, IllConditionedMatrices) {
  Random r(2);
  const Fill kinds[] = {
      // Hilbert: near-singular, the small pivots of the later steps.
      [](int n, Random& r, Tables& t) {
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) t.ac[i][j] = 1.0f / static_cast<float>(i + j + 1);
        shuffle_rows(n, r, t);
        fill_rhs(n, r, t);
      },
      // Magnitudes over nearly the whole range of floats: subnormals after
      // the scaling, pivots many decades apart.
      [](int n, Random& r, Tables& t) {
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) t.ac[i][j] = r.sym() * std::ldexp(1.0f, r.below(250) - 125);
        fill_rhs(n, r, t);
      },
      // Rows nearly dependent: each row the one before plus a tiny change.
      [](int n, Random& r, Tables& t) {
        for (int j = 0; j < n; ++j) t.ac[0][j] = r.sym();
        for (int i = 1; i < n; ++i)
          for (int j = 0; j < n; ++j) t.ac[i][j] = t.ac[i - 1][j] + 1.0e-6f * r.sym();
        shuffle_rows(n, r, t);
        fill_rhs(n, r, t);
      },
      // Tiny elements only: subnormal once divided by 1.0E6.
      [](int n, Random& r, Tables& t) {
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) t.ac[i][j] = r.sym() * 1.0e-33f * (i == j ? 100.0f : 1.0f);
        fill_rhs(n, r, t);
      },
  };
  for (const Fill& kind : kinds)
    for (int n : kSomeSizes)
      for (int k = 0; k < 3; ++k) check("ill conditioned", n, r, kind);
  EXPECT_EQ(failures_, 0);
  EXPECT_GT(seen_.subnormal, 100);
}

TEST_F(Equivalence, EqualMagnitudesAndZerosOfEitherSign) {
  Random r(3);
  const Fill kinds[] = {
      // Small integers: many equal magnitudes, of either sign, and zeros.
      [](int n, Random& r, Tables& t) {
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) t.ac[i][j] = static_cast<float>(r.below(7) - 3);
        fill_rhs(n, r, t);
      },
      // Every element of magnitude 1, signs at random.
      [](int n, Random& r, Tables& t) {
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) t.ac[i][j] = r.below(2) ? 1.0f : -1.0f;
        fill_rhs(n, r, t);
      },
      // A scaled permutation with its equal entries, and -0.0 for every zero.
      [](int n, Random& r, Tables& t) {
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) t.ac[i][j] = -0.0f;
        for (int i = 0; i < n; ++i) t.ac[i][i] = r.below(2) ? 5.0f : -5.0f;
        shuffle_rows(n, r, t);
        for (int i = 0; i < n; ++i) t.b[i] = r.below(2) ? -0.0f : 5.0f;
      },
      // Dominant, with -0.0 sprinkled and the largest magnitude repeated in
      // other rows and columns.
      [](int n, Random& r, Tables& t) {
        well_conditioned(n, r, t);
        for (int k = 0; k < n; ++k) t.ac[r.below(n)][r.below(n)] = -0.0f;
        float most = 0.0f;
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) most = std::max(most, std::fabs(t.ac[i][j]));
        for (int k = 0; k < 3; ++k) t.ac[r.below(n)][r.below(n)] = r.below(2) ? most : -most;
      },
  };
  for (const Fill& kind : kinds)
    for (int n : kSomeSizes)
      for (int k = 0; k < 3; ++k) check("equal magnitudes", n, r, kind);
  EXPECT_EQ(failures_, 0);
  EXPECT_GT(seen_.ties, 100);
  EXPECT_GT(seen_.negative_zero, 100);
}

TEST_F(Equivalence, SingularMatrices) {
  Random r(4);
  const Fill kinds[] = {
      // One, two, three or all rows zero, at random places.
      [](int n, Random& r, Tables& t) {
        well_conditioned(n, r, t);
        const int zeros = std::min(n, 1 + r.below(3) + (r.below(8) == 0 ? n : 0));
        for (int k = 0; k < zeros; ++k) {
          const int i = r.below(n);
          for (int j = 0; j < n; ++j) t.ac[i][j] = r.below(2) ? 0.0f : -0.0f;
        }
      },
      // Zero columns.
      [](int n, Random& r, Tables& t) {
        well_conditioned(n, r, t);
        const int zeros = 1 + r.below(3);
        for (int k = 0; k < zeros; ++k) {
          const int j = r.below(n);
          for (int i = 0; i < n; ++i) t.ac[i][j] = 0.0f;
        }
      },
      // Exactly low rank: a product of small integer factors.
      [](int n, Random& r, Tables& t) {
        const int rank = 1 + r.below(std::max(1, n - 1));
        std::vector<float> u(static_cast<size_t>(n * rank)), v(u.size());
        for (float& x : u) x = static_cast<float>(r.below(5) - 2);
        for (float& x : v) x = static_cast<float>(r.below(5) - 2);
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) {
            float s = 0.0f;
            for (int k = 0; k < rank; ++k)
              s += u[static_cast<size_t>(i * rank + k)] * v[static_cast<size_t>(j * rank + k)];
            t.ac[i][j] = s;
          }
        fill_rhs(n, r, t);
      },
      // All zero, or a single element.
      [](int n, Random& r, Tables& t) {
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j) t.ac[i][j] = 0.0f;
        if (r.below(2)) t.ac[r.below(n)][r.below(n)] = 3.0f;
        fill_rhs(n, r, t);
      },
  };
  for (const Fill& kind : kinds)
    for (int n : kSomeSizes)
      for (int k = 0; k < 4; ++k) check("singular", n, r, kind);
  EXPECT_EQ(failures_, 0);
  EXPECT_GT(seen_.no_pivot, 50);
  EXPECT_GT(seen_.counted_twice, 20);
  EXPECT_GT(seen_.first_step_empty, 5);
}

// Infinities and the not-a-number of an invalid operation: every bit matches.
// Other not-a-numbers besides: the same, up to which not-a-number a product of
// two of them gives.
TEST_F(Equivalence, InfinitiesAndNotANumbers) {
  Random r(5);
  struct Specials {
    std::vector<float> values;
    NaNs nans;
  };
  const Specials sets[] = {{{kInf, -kInf, kNaN}, NaNs::Exact},
                           {{kInf, -kInf, kNaN, kPositiveNaN, kNaNPayload}, NaNs::AnyMatches}};
  for (const Specials& set : sets) {
    const std::vector<float>& specials = set.values;
    auto special = [&specials](Random& r) {
      return specials[static_cast<size_t>(r.below(static_cast<int>(specials.size())))];
    };
    const Fill kinds[] = {
        // A few special elements in a dominant matrix.
        [&special](int n, Random& r, Tables& t) {
          well_conditioned(n, r, t);
          const int count = 1 + r.below(3);
          for (int k = 0; k < count; ++k) t.ac[r.below(n)][r.below(n)] = special(r);
        },
        // One special element on the diagonal.
        [&special](int n, Random& r, Tables& t) {
          well_conditioned(n, r, t);
          const int i = r.below(n);
          t.ac[i][i] = special(r);
        },
        // A whole row of one special value, the rest zero or dominant.
        [&special](int n, Random& r, Tables& t) {
          if (r.below(2)) {
            well_conditioned(n, r, t);
          } else {
            for (int i = 0; i < n; ++i)
              for (int j = 0; j < n; ++j) t.ac[i][j] = 0.0f;
          }
          const float s = special(r);
          const int i = r.below(n);
          for (int j = 0; j < n; ++j) t.ac[i][j] = s;
        },
        // Elements near the largest float, which overflow to infinities in
        // the elimination; a special value in B.
        [&special](int n, Random& r, Tables& t) {
          for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) t.ac[i][j] = 3.0e38f * r.sym();
          fill_rhs(n, r, t);
          t.b[r.below(n)] = special(r);
        },
    };
    for (const Fill& kind : kinds)
      for (int n : kSomeSizes)
        for (int k = 0; k < 4; ++k) check("infinity or not-a-number", n, r, kind, set.nans);
  }
  EXPECT_EQ(failures_, 0);
  EXPECT_GT(seen_.non_finite, 400);
}

// Every 2 x 2 matrix over zeros of both signs, 1, -1, 2, both infinities and
// a not-a-number, and every 3 x 3 matrix over 0, 1, -1 and 2. Only the rows
// of the matrix are compared per case; a stray write elsewhere would stay in
// the state and show in the full comparison at the end.
TEST_F(Equivalence, EverySmallMatrixOverAFewValues) {
  Random r(6);
  const float two_by_two[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.0f, kInf, -kInf, kNaN};
  const float three_by_three[] = {0.0f, 1.0f, -1.0f, 2.0f};
  for (auto& row : t_.ac)
    for (float& v : row) v = r.any_bits();
  for (int i = 0; i < kMax; ++i) t_.b[i] = r.any_bits();
  for (int i = 0; i < kMax; ++i) {
    t_.ipivo[i] = -1;
    t_.pivot[i] = r.any_bits();
    t_.index[i][0] = t_.index[i][1] = -1;
  }
  t_.nopiv = 0;
  to_state(t_, 1);

  auto sweep = [&](int n, const float* values, int count) {
    long cases = 1;
    for (int k = 0; k < n * n; ++k) cases *= count;
    for (long c = 0; c < cases; ++c) {
      long code = c;
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          t_.ac[i][j] = values[code % count];
          code /= count;
          AC(i + 1, j + 1) = t_.ac[i][j];
        }
        t_.b[i] = static_cast<float>(i + 1);
        B(i + 1) = t_.b[i];
      }
      NSEC = n;
      reference_matn(t_, n, seen_);
      run_matn();
      ++matrices_;
      const std::string d = difference(t_, n);
      if (!d.empty() && failures_++ < 10) ADD_FAILURE() << "NSEC " << n << ", case " << c << ": " << d;
    }
  };
  sweep(2, two_by_two, 8);
  sweep(3, three_by_three, 4);
  const std::string d = difference(t_, kMax);
  EXPECT_EQ(d, "") << "after all small matrices";
  EXPECT_EQ(matrices_, 4096 + 262144);
  EXPECT_EQ(failures_, 0);
  EXPECT_GT(seen_.ties, 10000);
  EXPECT_GT(seen_.non_finite, 1000);
  EXPECT_GT(seen_.counted_twice, 500);
}

// NSEC beyond the tables: the scaling stops at the first access past them,
// AC(1,101), having divided B(1) and row 1 up to there, and nothing else.
TEST_F(Equivalence, SectionsBeyondTheTablesStopAtTheFirstAccessPastThem) {
  for (int I = 1; I <= kMax; ++I)
    for (int J = 1; J <= kMax; ++J) AC(I, J) = 3.0f;
  for (int I = 1; I <= kMax; ++I) B(I) = 3.0f;
  NSEC = 101;
  const auto c = call_with_deck("", [&] { MATN(); });
  ASSERT_TRUE(c.stop.has_value());
  EXPECT_EQ(c.stop->message, "Subscript #2 of the array AC has value 101 which is greater than the upper bound of 100");
  EXPECT_EQ(B(1), 3.0f / 1.0E6f);
  EXPECT_EQ(B(2), 3.0f);
  for (int J = 1; J <= kMax; ++J) {
    EXPECT_EQ(AC(1, J), 3.0f / 1.0E6f);
    EXPECT_EQ(AC(2, J), 3.0f);
  }
  for (int I = 1; I <= kMax; ++I) EXPECT_EQ(IPIVO(I), 0);
}

}  // namespace
}  // namespace estmod
