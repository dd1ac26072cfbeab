// MATN: the solution and inverse of small systems worked by hand, the pivot
// order and records, the singular cases, and a large system checked against a
// double-precision solve.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;

struct Matrix : testing::ProgramUnderTest {
  // Puts a run matrix (rows) and its right-hand side into the state, marks the
  // entries just beyond it, and leaves NOPIV at 0 as the driver does.
  void load(const std::vector<std::vector<float>>& rows, const std::vector<float>& rhs) {
    NSEC = static_cast<int>(rows.size());
    for (int I = 1; I <= NSEC; ++I) {
      B(I) = rhs[I - 1];
      for (int J = 1; J <= NSEC; ++J) AC(I, J) = rows[I - 1][J - 1];
    }
    for (int I = 1; I <= 100; ++I)
      for (int J = NSEC + 1; J <= 100; ++J) AC(I, J) = AC(J, I) = 7.0f;
    for (int I = NSEC + 1; I <= 100; ++I) B(I) = 7.0f;
    NOPIV = 0;
  }

  void run_matn() {
    auto c = call_with_deck("", [&] { MATN(); });
    EXPECT_EQ(c.listing, "");
    EXPECT_FALSE(c.stop.has_value());
    EXPECT_EQ(c.cards_read, 0);
  }

  void expect_untouched_beyond_nsec() {
    for (int I = 1; I <= 100; ++I)
      for (int J = NSEC + 1; J <= 100; ++J) {
        ASSERT_EQ(AC(I, J), 7.0f) << I << "," << J;
        ASSERT_EQ(AC(J, I), 7.0f) << J << "," << I;
      }
    for (int I = NSEC + 1; I <= 100; ++I) ASSERT_EQ(B(I), 7.0f) << I;
  }
};

class Matn : public testing::WithProgram<::testing::Test, Matrix> {};

// Within a few units in the last place of single precision.
void expect_close(float got, float want) {
  EXPECT_NEAR(got, want, 4.0f * 6.0e-8f * std::fabs(want) + 1.0e-30f) << "want " << want;
}

TEST_F(Matn, OneSectionSolvesAndInverts) {
  load({{2.0f}}, {6.0f});
  run_matn();
  EXPECT_EQ(B(1), 3.0f);
  EXPECT_EQ(AC(1, 1), 0.5f);
  EXPECT_EQ(INDEX(1, 1), 1);
  EXPECT_EQ(INDEX(1, 2), 1);
  EXPECT_EQ(PIVOT(1), 2.0f / 1.0E6f);  // the pivot of the scaled matrix
  EXPECT_EQ(IPIVO(1), 1);
  EXPECT_EQ(NOPIV, 0);
  expect_untouched_beyond_nsec();
}

TEST_F(Matn, DiagonalPivotsByMagnitudeWithoutInterchange) {
  // Magnitudes fall along the diagonal, so the pivots come in turn.
  load({{8, 0, 0, 0}, {0, -4, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}, {8, 4, 2, 1});
  run_matn();
  const float inverse[] = {0.125f, -0.25f, 0.5f, 1.0f};
  const float solution[] = {1.0f, -1.0f, 1.0f, 1.0f};
  for (int I = 1; I <= 4; ++I) {
    EXPECT_EQ(INDEX(I, 1), I);
    EXPECT_EQ(INDEX(I, 2), I);
    EXPECT_EQ(IPIVO(I), 1);
    EXPECT_EQ(AC(I, I), inverse[I - 1]);
    EXPECT_EQ(B(I), solution[I - 1]);
    for (int J = 1; J <= 4; ++J)
      if (J != I) {
        EXPECT_EQ(AC(I, J), 0.0f);
      }
  }
  expect_untouched_beyond_nsec();

  // Rising magnitudes, on a program of its own: the largest comes first,
  // still on the diagonal.
  const auto rising = std::make_unique<Matrix>();
  rising->load({{1, 0, 0}, {0, 3, 0}, {0, 0, 2}}, {1, 3, 2});
  rising->run_matn();
  const int order[] = {2, 3, 1};
  for (int I = 1; I <= 3; ++I) {
    EXPECT_EQ(rising->INDEX(I, 1), order[I - 1]);
    EXPECT_EQ(rising->INDEX(I, 2), order[I - 1]);
    expect_close(rising->B(I), 1.0f);
  }
  expect_close(rising->AC(2, 2), 1.0f / 3.0f);
}

TEST_F(Matn, TieGoesToTheFirstElementMet) {
  load({{1, 2}, {2, 1}}, {3, 3});
  run_matn();
  // Row 1, column 2 is met before the equal element at row 2, column 1.
  EXPECT_EQ(INDEX(1, 1), 1);
  EXPECT_EQ(INDEX(1, 2), 2);
  EXPECT_EQ(PIVOT(1), 2.0f / 1.0E6f);
  EXPECT_EQ(INDEX(2, 1), 1);
  EXPECT_EQ(INDEX(2, 2), 1);
  EXPECT_EQ(IPIVO(1), 1);
  EXPECT_EQ(IPIVO(2), 1);
  expect_close(AC(1, 1), -1.0f / 3.0f);
  expect_close(AC(1, 2), 2.0f / 3.0f);
  expect_close(AC(2, 1), 2.0f / 3.0f);
  expect_close(AC(2, 2), -1.0f / 3.0f);
  expect_close(B(1), 1.0f);
  expect_close(B(2), 1.0f);
  expect_untouched_beyond_nsec();
}

TEST_F(Matn, OffDiagonalPivotsAreUndoneOnTheColumns) {
  load({{0, 2}, {4, 0}}, {2, 4});
  run_matn();
  EXPECT_EQ(INDEX(1, 1), 2);
  EXPECT_EQ(INDEX(1, 2), 1);
  EXPECT_EQ(PIVOT(1), 4.0f / 1.0E6f);
  EXPECT_EQ(INDEX(2, 1), 2);
  EXPECT_EQ(INDEX(2, 2), 2);
  EXPECT_EQ(AC(1, 1), 0.0f);
  EXPECT_EQ(AC(1, 2), 0.25f);
  EXPECT_EQ(AC(2, 1), 0.5f);
  EXPECT_EQ(AC(2, 2), 0.0f);
  EXPECT_EQ(B(1), 1.0f);
  EXPECT_EQ(B(2), 1.0f);
  expect_untouched_beyond_nsec();
}

TEST_F(Matn, OneZeroRowReusesThePreviousPivotAndStillInterchangesColumns) {
  // Step 1 takes 4 at row 2, column 1 (rows exchanged), step 2 the 2 at (2,2),
  // step 3 finds nothing in row 3 and normalises row 2 a second time.
  load({{0, 2, 0}, {4, 0, 0}, {0, 0, 0}}, {2, 4, 0});
  run_matn();
  EXPECT_EQ(NOPIV, 1);
  EXPECT_EQ(INDEX(3, 1), 2);
  EXPECT_EQ(INDEX(3, 2), 2);
  EXPECT_EQ(IPIVO(1), 1);
  EXPECT_EQ(IPIVO(2), 2);
  EXPECT_EQ(IPIVO(3), 0);
  // The second normalisation divides row 2 by its own reciprocal pivot.
  expect_close(PIVOT(3), 1.0f / (2.0f / 1.0E6f));
  // Column 1 and 2 exchanged back: 0.25 stands in column 2 of row 1.
  EXPECT_EQ(AC(1, 1), 0.0f);
  expect_close(AC(1, 2), 0.25f);
  EXPECT_NEAR(AC(2, 1), 2.0e-12f, 1.0e-17f);
  EXPECT_EQ(AC(2, 2), 0.0f);
  for (int J = 1; J <= 3; ++J) EXPECT_EQ(AC(3, J), 0.0f);
  expect_close(B(1), 1.0f);
  // The solution 1.0 of section 2 divided once more by the pivot 5.0E5.
  EXPECT_NEAR(B(2), 2.0e-6f, 1.0e-12f);
  EXPECT_EQ(B(3), 0.0f);
  expect_untouched_beyond_nsec();
}

TEST_F(Matn, TwoZeroRowsEndTheEliminationAtTheNextSearch) {
  // Step 1 takes 4 at (1,2) with a row exchange, step 2 the 2 at (1,1), step 3
  // finds nothing and reuses (1,1); step 4 meets column 1 counted twice.
  load({{0, 4, 0, 0}, {2, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}, {4, 2, 0, 0});
  run_matn();
  EXPECT_EQ(NOPIV, 1);
  EXPECT_EQ(IPIVO(1), 2);
  EXPECT_EQ(IPIVO(2), 1);
  EXPECT_EQ(IPIVO(3), 0);
  EXPECT_EQ(IPIVO(4), 0);
  EXPECT_EQ(INDEX(1, 1), 1);
  EXPECT_EQ(INDEX(1, 2), 2);
  EXPECT_EQ(INDEX(3, 1), 1);
  EXPECT_EQ(INDEX(3, 2), 1);
  // No column interchange: the step 1 exchange is left on the rows, and the
  // whole matrix is still divided by 1.0E6.
  expect_close(AC(2, 2), 0.25f);
  EXPECT_EQ(AC(2, 1), 0.0f);
  EXPECT_EQ(AC(1, 2), 0.0f);
  EXPECT_NEAR(AC(1, 1), 2.0e-12f, 1.0e-17f);
  for (int I = 3; I <= 4; ++I)
    for (int J = 1; J <= 4; ++J) EXPECT_EQ(AC(I, J), 0.0f);
  expect_close(B(2), 1.0f);
  EXPECT_NEAR(B(1), 2.0e-6f, 1.0e-12f);
  expect_untouched_beyond_nsec();
}

TEST_F(Matn, AllZeroMatrixOnlyScales) {
  load({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {1.0E6f, -3.0E6f, 0.0f});
  for (int I = 1; I <= 3; ++I) INDEX(I, 1) = INDEX(I, 2) = -5;
  run_matn();
  EXPECT_EQ(NOPIV, 1);
  EXPECT_EQ(B(1), 1.0f);
  EXPECT_EQ(B(2), -3.0f);
  EXPECT_EQ(B(3), 0.0f);
  for (int I = 1; I <= 3; ++I) {
    EXPECT_EQ(IPIVO(I), 0);
    EXPECT_EQ(INDEX(I, 1), -5);  // no step was recorded
    for (int J = 1; J <= 3; ++J) EXPECT_EQ(AC(I, J), 0.0f);
  }
  expect_untouched_beyond_nsec();
}

TEST_F(Matn, NoSectionsIsNoWork) {
  load({}, {});
  run_matn();
  EXPECT_EQ(NOPIV, 0);
  expect_untouched_beyond_nsec();
}

// Gaussian elimination with partial pivoting in double precision.
std::vector<double> solve_double(std::vector<std::vector<double>> a, std::vector<double> b) {
  const size_t n = b.size();
  for (size_t k = 0; k < n; ++k) {
    size_t p = k;
    for (size_t i = k + 1; i < n; ++i)
      if (std::fabs(a[i][k]) > std::fabs(a[p][k])) p = i;
    std::swap(a[k], a[p]);
    std::swap(b[k], b[p]);
    for (size_t i = k + 1; i < n; ++i) {
      const double f = a[i][k] / a[k][k];
      for (size_t j = k; j < n; ++j) a[i][j] -= f * a[k][j];
      b[i] -= f * b[k];
    }
  }
  std::vector<double> x(n);
  for (size_t k = n; k-- > 0;) {
    double s = b[k];
    for (size_t j = k + 1; j < n; ++j) s -= a[k][j] * x[j];
    x[k] = s / a[k][k];
  }
  return x;
}

TEST_F(Matn, HundredSectionsAgreeWithADoublePrecisionSolve) {
  // A diagonally dominant matrix of MGD-sized terms with its rows shuffled, so
  // that the pivots stand off the diagonal and every interchange is exercised.
  const int n = 100;
  uint32_t seed = 12345u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;  // [0, 1)
  };
  std::vector<std::vector<float>> base(n, std::vector<float>(n));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) base[i][j] = i == j ? 2000.0f + 1000.0f * next() : 20.0f * next() - 10.0f;
  std::vector<int> perm(n);
  for (int i = 0; i < n; ++i) perm[i] = (i * 37 + 11) % n;
  std::vector<std::vector<float>> rows(n);
  std::vector<float> rhs(n);
  for (int i = 0; i < n; ++i) {
    rows[i] = base[perm[i]];
    rhs[i] = 5.0E4f * next() - 1.0E4f;
  }
  std::vector<std::vector<double>> a(n, std::vector<double>(n));
  std::vector<double> b(n);
  for (int i = 0; i < n; ++i) {
    b[i] = rhs[i];
    for (int j = 0; j < n; ++j) a[i][j] = rows[i][j];
  }
  const std::vector<double> x = solve_double(a, b);

  load(rows, rhs);
  run_matn();
  EXPECT_EQ(NOPIV, 0);
  int interchanged = 0;
  for (int I = 1; I <= n; ++I) interchanged += INDEX(I, 1) != INDEX(I, 2);
  EXPECT_GT(interchanged, 50);

  double scale = 0.0;
  for (double v : x) scale = std::fmax(scale, std::fabs(v));
  for (int I = 1; I <= n; ++I) EXPECT_NEAR(B(I), x[I - 1], 2.0e-6 * scale) << "section " << I;

  // AC now holds the inverse of the entry matrix: AC times it is the identity.
  double worst = 0.0;
  for (int I = 1; I <= n; ++I)
    for (int J = 1; J <= n; ++J) {
      double s = 0.0;
      for (int K = 1; K <= n; ++K) s += static_cast<double>(AC(I, K)) * a[K - 1][J - 1];
      worst = std::fmax(worst, std::fabs(s - (I == J ? 1.0 : 0.0)));
    }
  EXPECT_LT(worst, 1.0e-5);
  expect_untouched_beyond_nsec();
}

}  // namespace
}  // namespace estmod
