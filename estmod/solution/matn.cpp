// MATN: solves the run, AC x = B, by Gauss-Jordan elimination with complete
// pivoting in place. On return AC holds the inverse of the run matrix and B the
// concentration of every section. Nothing is printed; a singular matrix leaves
// AC and B partly reduced and is counted in NOPIV for the driver's warning.
#include <cmath>

#include "estmod/routines.h"
#include "estmod/state.h"

namespace estmod {
namespace {

enum class Search { Taken, Nothing, End };

// The pivot of one step: the element of largest magnitude in the rows and
// columns not yet pivoted, the first met among equal magnitudes. A search that
// takes nothing leaves IPR and IPC as the step before left them.
Search search_pivot(int& IPR, int& IPC) {
  float PMAX = 0.0f;
  Search found = Search::Nothing;
  for (int J = 1; J <= NSEC; ++J) {
    if (IPIVO(J) == 1) continue;
    for (int K = 1; K <= NSEC; ++K) {
      // A column counted twice: the step before found no pivot.
      if (IPIVO(K) >= 2) return Search::End;
      if (IPIVO(K) == 1) continue;
      // Strictly larger only, so a zero element is never taken.
      if (std::fabs(PMAX) - std::fabs(AC(J, K)) >= 0.0f) continue;
      IPR = J;
      IPC = K;
      PMAX = AC(J, K);
      found = Search::Taken;
    }
  }
  return found;
}

}  // namespace

void MATN() {
  // Both sides are divided by the same factor, so the solution is unchanged.
  for (int I = 1; I <= NSEC; ++I) {
    B(I) = B(I) / 1.0E6f;
    for (int J = 1; J <= NSEC; ++J) AC(I, J) = AC(I, J) / 1.0E6f;
  }
  for (int J = 1; J <= NSEC; ++J) IPIVO(J) = 0;

  int IPR = 0;
  int IPC = 0;
  bool reduced = true;  // every step ran, so the column interchanges are due
  for (int I = 1; I <= NSEC; ++I) {
    const Search found = search_pivot(IPR, IPC);
    if (found == Search::Nothing) ++NOPIV;
    // The first step has no previous position to fall back on.
    if (found == Search::End || (found == Search::Nothing && I == 1)) {
      reduced = false;
      break;
    }

    IPIVO(IPC) = IPIVO(IPC) + 1;
    if (IPR != IPC) {
      for (int L = 1; L <= NSEC; ++L) {
        const float swap = AC(IPR, L);
        AC(IPR, L) = AC(IPC, L);
        AC(IPC, L) = swap;
      }
      const float swap = B(IPR);
      B(IPR) = B(IPC);
      B(IPC) = swap;
    }
    INDEX(I, 1) = IPR;
    INDEX(I, 2) = IPC;
    PIVOT(I) = AC(IPC, IPC);

    AC(IPC, IPC) = 1.0f;
    for (int L = 1; L <= NSEC; ++L) AC(IPC, L) = AC(IPC, L) / PIVOT(I);
    B(IPC) = B(IPC) / PIVOT(I);

    for (int L1 = 1; L1 <= NSEC; ++L1) {
      if (L1 == IPC) continue;
      const float FAC = AC(L1, IPC);
      AC(L1, IPC) = 0.0f;
      for (int L = 1; L <= NSEC; ++L) AC(L1, L) = AC(L1, L) - AC(IPC, L) * FAC;
      B(L1) = B(L1) - B(IPC) * FAC;
    }
  }

  // The row interchanges reordered the equations; undoing them on the columns
  // of the inverse, last first, restores section order. B needs no change.
  if (reduced) {
    for (int L = NSEC; L >= 1; --L) {
      if (INDEX(L, 1) == INDEX(L, 2)) continue;
      for (int K = 1; K <= NSEC; ++K) {
        const float swap = AC(K, INDEX(L, 1));
        AC(K, INDEX(L, 1)) = AC(K, INDEX(L, 2));
        AC(K, INDEX(L, 2)) = swap;
      }
    }
  }

  // The elimination of the scaled matrix yields 1.0E6 times the inverse.
  for (int I = 1; I <= NSEC; ++I)
    for (int J = 1; J <= NSEC; ++J) AC(I, J) = AC(I, J) / 1.0E6f;
}

}  // namespace estmod
