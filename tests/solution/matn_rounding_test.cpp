// MATN rounds every product and every difference of its elimination on its
// own. A compiler that fused x - y*f into one multiply-add (a contraction
// flag, -ffast-math, a processor with the instruction and contraction left on)
// would round once instead of twice and move the last bit of the solution.
// The systems here are ones where that happens: the expected values are worked
// with each product stored before it is subtracted, and each is shown to
// differ from what a fused multiply-add gives.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

class MatnRounding : public testing::ProgramTest {};

// x - y*f with two roundings: the volatile store ends the product, so no
// compiler can fuse it with the subtraction.
float separate(float x, float y, float f) {
  volatile float product = y * f;
  return x - product;
}
// x - y*f with one rounding.
float fused(float x, float y, float f) { return std::fma(-y, f, x); }

struct Solved {
  float b1, b2;              // the solution
  float i11, i12, i21, i22;  // the inverse
};

// A 2 x 2 system through the steps MATN takes when a11 is the largest
// magnitude: both sides scaled by 1.0E6, pivot (1,1), then pivot (2,2), and
// the scaled inverse divided by 1.0E6 again. less_product is x - y*f.
template <class LessProduct>
Solved worked(float a11, float a12, float a21, float a22, float b1, float b2, LessProduct less_product) {
  a11 /= 1.0E6f, a12 /= 1.0E6f, a21 /= 1.0E6f, a22 /= 1.0E6f, b1 /= 1.0E6f, b2 /= 1.0E6f;
  // Pivot (1,1): row 1 divided by it, then taken a21 times from row 2.
  float r11 = 1.0f / a11, r12 = a12 / a11;
  b1 = b1 / a11;
  b2 = less_product(b2, b1, a21);
  float r21 = less_product(0.0f, r11, a21);
  const float q = less_product(a22, r12, a21);
  // Pivot (2,2): row 2 divided by it, then taken r12 times from row 1.
  r21 = r21 / q;
  const float r22 = 1.0f / q;
  b2 = b2 / q;
  const float f = r12;
  b1 = less_product(b1, b2, f);
  r11 = less_product(r11, r21, f);
  r12 = less_product(0.0f, r22, f);
  return {b1, b2, r11 / 1.0E6f, r12 / 1.0E6f, r21 / 1.0E6f, r22 / 1.0E6f};
}

uint32_t bits(float v) { return std::bit_cast<uint32_t>(v); }

// 22 sections in eleven independent pairs, each pair the system
// 5 x1 + x2 = b1, 2 x1 + x2 = b2. The pairs lie along the whole rows, so
// their columns pass through every part of the compiled row loops: the wide
// vector steps, the narrower ones and the single elements at the end. Two
// right-hand sides: (1, 7), solved exactly as -2 and 11 only with separate
// roundings, and (3, 3), whose x1 is 0.0 only with separate roundings.
TEST_F(MatnRounding, EliminationRoundsEveryProductBeforeTheDifference) {
  constexpr float a11 = 5.0f, a12 = 1.0f, a21 = 2.0f, a22 = 1.0f;
  constexpr int kPairs = 11;
  const float rhs[2][2] = {{1.0f, 7.0f}, {3.0f, 3.0f}};

  NSEC = 2 * kPairs;
  for (int p = 0; p < kPairs; ++p) {
    const int i = 2 * p + 1;
    AC(i, i) = a11;
    AC(i, i + 1) = a12;
    AC(i + 1, i) = a21;
    AC(i + 1, i + 1) = a22;
    B(i) = rhs[p % 2][0];
    B(i + 1) = rhs[p % 2][1];
  }
  NOPIV = 0;
  const auto c = call_with_deck("", [&] { MATN(); });
  ASSERT_FALSE(c.stop.has_value()) << c.stop->message;
  EXPECT_EQ(NOPIV, 0);

  for (int k = 0; k < 2; ++k) {
    const Solved s = worked(a11, a12, a21, a22, rhs[k][0], rhs[k][1], separate);
    const Solved f = worked(a11, a12, a21, a22, rhs[k][0], rhs[k][1], fused);
    // The case is one that tells the two apart.
    ASSERT_NE(bits(s.b1), bits(f.b1));
    ASSERT_NE(bits(s.b2), bits(f.b2));
    ASSERT_NE(bits(s.i11), bits(f.i11));
    ASSERT_NE(bits(s.i22), bits(f.i22));
    for (int p = k; p < kPairs; p += 2) {
      SCOPED_TRACE("sections " + std::to_string(2 * p + 1) + " and " + std::to_string(2 * p + 2));
      const int i = 2 * p + 1;
      EXPECT_EQ(bits(B(i)), bits(s.b1)) << B(i) << ", separately rounded " << s.b1 << ", fused " << f.b1;
      EXPECT_EQ(bits(B(i + 1)), bits(s.b2)) << B(i + 1) << ", separately rounded " << s.b2;
      EXPECT_EQ(bits(AC(i, i)), bits(s.i11)) << AC(i, i) << ", separately rounded " << s.i11;
      EXPECT_EQ(bits(AC(i, i + 1)), bits(s.i12));
      EXPECT_EQ(bits(AC(i + 1, i)), bits(s.i21));
      EXPECT_EQ(bits(AC(i + 1, i + 1)), bits(s.i22)) << AC(i + 1, i + 1) << ", separately rounded " << s.i22;
    }
  }
  // The pairs stay apart: nothing outside them.
  for (int I = 1; I <= NSEC; ++I)
    for (int J = 1; J <= NSEC; ++J) {
      if ((I - 1) / 2 != (J - 1) / 2) {
        ASSERT_EQ(bits(AC(I, J)), 0u) << I << "," << J;
      }
    }
  // Separate roundings solve the first system exactly.
  EXPECT_EQ(B(1), -2.0f);
  EXPECT_EQ(B(2), 11.0f);
}

}  // namespace
}  // namespace estmod
