// MATN: solves the run, AC x = B, by Gauss-Jordan elimination with complete
// pivoting in place. On return AC holds the inverse of the run matrix and B the
// concentration of every section. Nothing is printed; a singular matrix leaves
// AC and B partly reduced and is counted in NOPIV for the driver's warning.
//
// The work grows as NSEC^3, so the rows of AC are worked through raw row
// pointers: every row and column index is 1..NSEC, and NSEC is checked against
// the table once, before the first row is touched (DATA has already reached
// every section, so a run never gets here with more than 100). Each element
// still goes through the same single-precision operations in the same order,
// one rounding each; only the bound checks leave the inner loops, so that
// these run several elements at a time.
#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "estmod/model/program.h"

namespace estmod {
namespace {

enum class Search { Taken, Nothing, End };

// The kernel works on the tables it is handed, under the names of the rules.
using Matrix = decltype(State::AC);
using Pivots = decltype(State::IPIVO);
using Vector = decltype(State::B);
using Steps = decltype(State::INDEX);

constexpr int kOrder = Matrix::rows;
static_assert(Matrix::columns == kOrder);

// The pivot of one step, exactly as the rules scan for it: the element of
// largest magnitude in the rows and columns not yet pivoted, the first met
// among equal magnitudes. A search that takes nothing leaves IPR and IPC as
// the step before left them.
Search search_pivot(int NSEC, const Pivots& IPIVO, const Matrix& AC, int& IPR, int& IPC) {
  float PMAX = 0.0f;
  Search found = Search::Nothing;
  for (int J = 1; J <= NSEC; ++J) {
    if (IPIVO(J) == 1) continue;
    for (int K = 1; K <= NSEC; ++K) {
      // A column counted twice: the step before found no pivot.
      if (IPIVO(K) >= 2) return Search::End;
      if (IPIVO(K) == 1) continue;
      // Strictly larger only, so a zero element is never taken. With an
      // infinity or not-a-number the difference is not-a-number and the
      // element is taken.
      if (std::fabs(PMAX) - std::fabs(AC(J, K)) >= 0.0f) continue;
      IPR = J;
      IPC = K;
      PMAX = AC(J, K);
      found = Search::Taken;
    }
  }
  return found;
}

// The magnitude of x as an integer: the bits of |x|. Between magnitudes that
// are finite or infinite the integer order is the order of the magnitudes
// (subnormals and both zeros included); every not-a-number lies above the
// infinity.
[[gnu::always_inline]] inline uint32_t magnitude(float x) { return std::bit_cast<uint32_t>(x) & 0x7fffffffu; }
constexpr uint32_t kInfinity = 0x7f800000u;
// The mask of a column not yet pivoted keeps the magnitude; that of a
// pivoted column is 0, so it never wins a comparison.
constexpr uint32_t kOpen = 0x7fffffffu;

// Largest magnitude of a row over the open columns (0 when there is none).
[[gnu::always_inline]] inline uint32_t largest_open(const float* row, const uint32_t* open, int n) {
  uint32_t most = 0;
  for (int K = 0; K < n; ++K) {
    const uint32_t m = magnitude(row[K]) & open[K];
    most = m > most ? m : most;
  }
  return most;
}

// The same pivot as search_pivot, found from the largest open magnitude of
// every open row, while no column is counted twice (the open columns are then
// the open rows). For finite magnitudes |PMAX| - |AC(J,K)| >= 0 holds exactly
// when |PMAX| >= |AC(J,K)| (a difference of two floats rounds to zero only
// when they are equal), so the scan takes the first element of strictly
// largest magnitude: the first open row holding it, and in that row its first
// open column. An infinity or not-a-number among the candidates breaks that
// equivalence; the step then returns false and takes the exact scan. Writes
// IPR and IPC only when it takes an element.
[[gnu::always_inline]] inline bool search_pivot_finite(const Matrix& AC, int n, const uint32_t* open,
                                                       const uint32_t* largest, int& IPR, int& IPC, Search& found) {
  // The mask of a closed row (its column's) is 0, so only open rows count.
  uint32_t best = 0;
  for (int J = 0; J < n; ++J) {
    const uint32_t m = largest[J] & open[J];
    best = m > best ? m : best;
  }
  if (best >= kInfinity) return false;
  if (best == 0) {  // every candidate is zero (or there is none)
    found = Search::Nothing;
    return true;
  }
  int best_row = 1;
  while ((largest[best_row - 1] & open[best_row - 1]) != best) ++best_row;
  const float* row = AC.row(best_row);
  int K = 0;
  while ((magnitude(row[K]) & open[K]) != best) ++K;
  IPR = best_row;
  IPC = K + 1;
  found = Search::Taken;
  return true;
}

// Row L1 less FAC times the pivot row, element by element.
[[gnu::always_inline]] inline void subtract_row(float* __restrict row, const float* __restrict pivot_row, float FAC,
                                                int n) {
  for (int L = 0; L < n; ++L) row[L] = row[L] - pivot_row[L] * FAC;
}

// The same, for a row still open, and its largest magnitude over the open
// columns as it leaves the row: the search of the next step needs no pass of
// its own over the matrix.
[[gnu::always_inline]] inline uint32_t subtract_open_row(float* __restrict row, const float* __restrict pivot_row,
                                                         float FAC, const uint32_t* open, int n) {
  uint32_t most = 0;
  for (int L = 0; L < n; ++L) {
    const float v = row[L] - pivot_row[L] * FAC;
    row[L] = v;
    const uint32_t m = magnitude(v) & open[L];
    most = m > most ? m : most;
  }
  return most;
}

// Whether a row holds a -0.0 among its first n elements.
[[gnu::always_inline]] inline bool holds_negative_zero(const float* row, int n) {
  uint32_t any = 0;
  for (int L = 0; L < n; ++L) any |= std::bit_cast<uint32_t>(row[L]) == 0x80000000u ? 1u : 0u;
  return any != 0;
}

// Whether the first n elements of a row are all finite.
[[gnu::always_inline]] inline bool all_finite(const float* row, int n) {
  uint32_t most = 0;
  for (int L = 0; L < n; ++L) {
    const uint32_t m = magnitude(row[L]);
    most = m > most ? m : most;
  }
  return most < kInfinity;
}

[[gnu::always_inline]] inline void swap_rows(float* __restrict a, float* __restrict b, int n) {
  for (int L = 0; L < n; ++L) {
    const float swap = a[L];
    a[L] = b[L];
    b[L] = swap;
  }
}

// On x86-64 with the GNU C library the elimination and the scaling of the
// matrix are compiled twice, for
// AVX2 and for the baseline, and the loader takes the one the processor runs.
// Both do the same operations in the same order, one rounding each (AVX2 alone
// brings no fused multiply-add), so their bits are those of the plain loop
// that every other processor compiles. A build under ThreadSanitizer takes
// the plain loop: the loader makes its choice before the sanitizer can run.
#if defined(__x86_64__) && defined(__GLIBC__) && defined(__has_attribute) && !defined(__SANITIZE_THREAD__)
#if __has_attribute(target_clones)
#define ESTMOD_ELIMINATE_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef ESTMOD_ELIMINATE_CLONES
#define ESTMOD_ELIMINATE_CLONES
#endif

// Every element of the first n rows and columns divided by divisor.
ESTMOD_ELIMINATE_CLONES void divide_rows(Matrix& AC, int n, float divisor) {
  for (int I = 1; I <= n; ++I) {
    float* row = AC.row(I);
    for (int J = 0; J < n; ++J) row[J] = row[J] / divisor;
  }
}

// Steps 1..NSEC of the elimination on the scaled matrix, 1 <= n <= 100.
// Returns whether every step ran, so that the column interchanges are due.
ESTMOD_ELIMINATE_CLONES bool eliminate(int n, Matrix& AC, Vector& B, Pivots& IPIVO, Steps& INDEX, Vector& PIVOT,
                                       int& NOPIV) {
  uint32_t open[kOrder];
  for (int K = 0; K < n; ++K) open[K] = kOpen;
  // Per open row, the largest magnitude over the open columns.
  uint32_t largest[kOrder];
  for (int J = 1; J <= n; ++J) largest[J - 1] = largest_open(AC.row(J), open, n);
  bool counted_twice = false;  // some IPIVO above 1: only the exact scan applies
  // Per row, whether it may hold a -0.0. A difference is -0.0 only when its
  // first operand is, so elimination never makes a new one; only dividing
  // the pivot row can.
  uint32_t negative_zero[kOrder];
  for (int J = 1; J <= n; ++J) negative_zero[J - 1] = holds_negative_zero(AC.row(J), n);

  int IPR = 0;
  int IPC = 0;
  for (int I = 1; I <= n; ++I) {
    Search found = Search::Nothing;
    if (counted_twice || !search_pivot_finite(AC, n, open, largest, IPR, IPC, found))
      found = search_pivot(n, IPIVO, AC, IPR, IPC);
    if (found == Search::Nothing) ++NOPIV;
    // The first step has no previous position to fall back on.
    if (found == Search::End || (found == Search::Nothing && I == 1)) return false;

    IPIVO(IPC) = IPIVO(IPC) + 1;
    if (IPIVO(IPC) >= 2) counted_twice = true;
    open[IPC - 1] = 0;
    float* pivot_row = AC.row(IPC);
    if (IPR != IPC) {
      swap_rows(AC.row(IPR), pivot_row, n);
      const float swap = B(IPR);
      B(IPR) = B(IPC);
      B(IPC) = swap;
      // Row IPR now holds what row IPC held, and may be left as it is.
      negative_zero[IPR - 1] = negative_zero[IPC - 1];
      largest[IPR - 1] = largest[IPC - 1];
    }
    INDEX(I, 1) = IPR;
    INDEX(I, 2) = IPC;
    const float pivot = pivot_row[IPC - 1];
    PIVOT(I) = pivot;

    pivot_row[IPC - 1] = 1.0f;
    for (int L = 0; L < n; ++L) pivot_row[L] = pivot_row[L] / pivot;
    B(IPC) = B(IPC) / pivot;

    negative_zero[IPC - 1] = holds_negative_zero(pivot_row, n);
    const bool finite_pivot_row = all_finite(pivot_row, n);

    const float b_pivot = B(IPC);
    float* const rhs = &B(1);
    float* const first_row = AC.row(1);
    // With a zero multiplier and a finite pivot row every product is a zero,
    // and x less a zero is x unless x is -0.0: a row without one keeps its
    // elements, the +0.0 set in the pivot column included, and its largest
    // open magnitude too (the column closed held a zero). Most rows of a
    // sparse network's matrix are such rows at most steps.
    auto eliminate_row = [&](int L1) {
      float* const row = first_row + (L1 - 1) * kOrder;
      const float FAC = row[IPC - 1];
      row[IPC - 1] = 0.0f;
      rhs[L1 - 1] = rhs[L1 - 1] - b_pivot * FAC;
      const bool zero_multiplier = magnitude(FAC) == 0;  // +0.0 or -0.0
      if (zero_multiplier && finite_pivot_row && negative_zero[L1 - 1] == 0) return;
      if (open[L1 - 1] != 0)
        largest[L1 - 1] = subtract_open_row(row, pivot_row, FAC, open, n);
      else
        subtract_row(row, pivot_row, FAC, n);
    };
    for (int L1 = 1; L1 < IPC; ++L1) eliminate_row(L1);
    for (int L1 = IPC + 1; L1 <= n; ++L1) eliminate_row(L1);
  }
  return true;
}

}  // namespace

void Program::MATN() {
  const int n = NSEC;
  if (n < 1) return;
  if (n > kOrder) {
    // Not reached once DATA has read the sections; stops at the same access,
    // with the same tables changed, as the scaling of row 1 does.
    B(1) = B(1) / 1.0E6f;
    for (int J = 1; J <= n; ++J) AC(1, J) = AC(1, J) / 1.0E6f;
  }

  // Both sides are divided by the same factor, so the solution is unchanged.
  for (int I = 1; I <= n; ++I) B(I) = B(I) / 1.0E6f;
  divide_rows(AC, n, 1.0E6f);
  for (int J = 1; J <= n; ++J) IPIVO(J) = 0;

  // The row interchanges reordered the equations; undoing them on the columns
  // of the inverse, last first, restores section order. B needs no change.
  if (eliminate(n, AC, B, IPIVO, INDEX, PIVOT, NOPIV)) {
    for (int L = n; L >= 1; --L) {
      const int first = INDEX(L, 1) - 1;
      const int second = INDEX(L, 2) - 1;
      if (first == second) continue;
      for (int K = 1; K <= n; ++K) {
        float* row = AC.row(K);
        const float swap = row[first];
        row[first] = row[second];
        row[second] = swap;
      }
    }
  }

  // The elimination of the scaled matrix yields 1.0E6 times the inverse.
  divide_rows(AC, n, 1.0E6f);
}

}  // namespace estmod
