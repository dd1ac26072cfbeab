// Exact decimals of stored floats and the Iw, Fw.d and Ew.d writers: digits
// from the exact stored value, ties to even, the optional leading zero, no
// sign on a value that rounds to zero, asterisks, Infinity and NaN.
#include "estmod/cards/decimal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

namespace estmod {
namespace {

constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();
constexpr float kMax = std::numeric_limits<float>::max();
constexpr float kInf = std::numeric_limits<float>::infinity();

float from_bits(uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string digits_of(const Decimal& x) { return std::string(x.digits, static_cast<size_t>(x.ndigits)); }

TEST(ExactDecimal, AllDigitsOfTheStoredValue) {
  struct Case {
    float v;
    bool negative;
    const char* digits;
    int exponent;
  } cases[] = {
      {0.1f, false, "100000001490116119384765625", 0},
      {1.0f, false, "1", 1},
      {-0.5f, true, "5", 0},
      {16777216.0f, false, "16777216", 8},
      {1e10f, false, "1", 11},
      {2.675f, false, "26749999523162841796875", 1},
      {kMax, false, "34028234663852885981170418348451692544", 39},
      {std::numeric_limits<float>::min(), false,
       "11754943508222875079687365372222456778186655567720875215087517062784172594547271728515625", -37},
      {kDenormMin, false,
       "140129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158203125",
       -44},
      {0.0f, false, "", 0},
      {-0.0f, true, "", 0},
  };
  for (const Case& c : cases) {
    const Decimal x = exact_decimal(c.v);
    EXPECT_EQ(x.negative, c.negative) << c.v;
    EXPECT_EQ(digits_of(x), c.digits) << c.v;
    if (x.ndigits > 0) {
      EXPECT_EQ(x.exponent, c.exponent) << c.v;
    }
  }
}

TEST(RoundDecimal, NearestWithTiesToEvenAndCarry) {
  struct Case {
    float v;
    int keep;
    const char* digits;  // empty: rounded to zero
    int exponent;
  } cases[] = {
      {2.5f, 1, "2", 1},                                                  // tie, 2 is even
      {3.5f, 1, "4", 1},                                                  // tie, 3 is odd
      {0.125f, 2, "12", 0},     {0.375f, 2, "38", 0}, {9.5f, 1, "1", 2},  // carry into a new leading digit
      {999.5f, 3, "1", 4},      {0.7f, 0, "1", 1},                        // no digit kept: up to the next power of ten
      {0.5f, 0, "", 0},                                                   // ... or down to zero on a tie
      {0.50000006f, 0, "1", 1},                                           // just above the tie
      {0.04f, -1, "", 0},                                                 // rounding above the first digit
      {0.15f, 1, "2", 0},                                                 // stored as 0.15000000596...
      {0.35f, 1, "3", 0},                                                 // stored as 0.34999999403...
      {1.25f, 5, "125", 1},                                               // fewer digits than kept: unchanged
      {1.0009766f, 3, "1", 1},                                            // the kept zeros are dropped: 1.00|09766
  };
  for (const Case& c : cases) {
    Decimal x = exact_decimal(c.v);
    round_decimal(x, c.keep);
    EXPECT_EQ(digits_of(x), c.digits) << c.v << " keep " << c.keep;
    if (x.ndigits > 0) {
      EXPECT_EQ(x.exponent, c.exponent) << c.v << " keep " << c.keep;
    }
  }
}

std::string integer(int w, int32_t v) {
  std::string s(static_cast<size_t>(w), '?');
  format_integer(s.data(), w, v);
  return s;
}

TEST(IntegerFields, RightJustifiedMinusNoPlusAsterisksWhenTooWide) {
  struct Case {
    int w;
    int32_t v;
    const char* text;
  } cases[] = {
      {3, 0, "  0"},
      {3, -1, " -1"},
      {3, 100, "100"},
      {3, -100, "***"},
      {3, 999, "999"},
      {3, 1000, "***"},
      {4, -999, "-999"},
      {7, 1234567, "1234567"},
      {7, -123456, "-123456"},
      {7, -1234567, "*******"},
      {13, std::numeric_limits<int32_t>::min(), "  -2147483648"},
      {13, std::numeric_limits<int32_t>::max(), "   2147483647"},
      {5, std::numeric_limits<int32_t>::min(), "*****"},
  };
  for (const Case& c : cases) EXPECT_EQ(integer(c.w, c.v), c.text) << "I" << c.w << " " << c.v;
}

std::string fixed(int w, int d, float v) {
  std::string s(static_cast<size_t>(w), '?');
  format_fixed(s.data(), w, d, v);
  return s;
}

TEST(FixedFields, RoundedFromTheExactValueTiesToEven) {
  struct Case {
    int w, d;
    float v;
    const char* text;
  } cases[] = {
      {6, 3, 12.5f, "12.500"},  // fills the field
      {6, 3, 123.5f, "******"},
      {8, 0, 2.5f, "      2."},  // ties go to the even digit
      {8, 0, 3.5f, "      4."},
      {6, 2, 0.125f, "  0.12"},
      {5, 0, 999.5f, "1000."},  // a tie that carries, and still fits
      {5, 0, 998.5f, " 998."},
      {4, 0, 999.5f, "****"},
      {10, 2, 1627024.62f, "1627024.62"},  // stored as 1627024.625: a tie
      {6, 1, 0.15f, "   0.2"},             // stored just above the tie
      {6, 1, 0.35f, "   0.3"},             // stored just below it
      {6, 2, 2.675f, "  2.67"},
      {6, 2, 1.005f, "  1.00"},
      {8, 0, 1234.0f, "   1234."},
      {10, 0, 16777216.0f, " 16777216."},
      {12, 5, 0.1f, "     0.10000"},
      {9, 3, 1.0f / 3.0f, "    0.333"},
      {8, 1, -154.7f, "  -154.7"},
      {6, 3, 99.9990234375f, "99.999"},   // 99 + 1023/1024: the widest that fits
      {6, 3, 99.99951171875f, "******"},  // rounds to 100.000
      {14, 2, 1e10f, "10000000000.00"},   // exactly fills F14.2
      {14, 3, 1e10f, "**************"},
      {12, 3, -1234567.0f, "-1234567.000"},
      {12, 3, -12345678.0f, "************"},
      {14, 2, kMax, "**************"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed(c.w, c.d, c.v), c.text) << "F" << c.w << "." << c.d << " " << c.v;
}

TEST(FixedFields, LeadingZeroOnlyWhereItFitsAndNoMinusOnZero) {
  struct Case {
    int w, d;
    float v;
    const char* text;
  } cases[] = {
      {6, 3, 0.5f, " 0.500"},
      {8, 3, 0.25f, "   0.250"},
      {6, 3, -0.25f, "-0.250"},
      {5, 3, -0.25f, "-.250"},  // the sign takes the zero's place
      {4, 3, 0.5f, ".500"},
      {3, 3, 0.5f, "***"},
      {4, 3, -0.5f, "****"},
      {8, 0, 0.3f, "      0."},
      {6, 3, 0.05f, " 0.050"},
      {6, 3, -0.0004f, " 0.000"},  // negative, rounds to zero: no minus
      {7, 0, -0.0f, "     0."},
      {6, 0, -0.5f, "    0."},  // a tie down to zero
      {6, 0, -0.50000006f, "   -1."},
      {14, 3, kDenormMin, "         0.000"},
      {14, 3, -kDenormMin, "         0.000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed(c.w, c.d, c.v), c.text) << "F" << c.w << "." << c.d << " " << c.v;
}

std::string exponent(int w, float v) {
  std::string s(static_cast<size_t>(w), '?');
  format_exponent(s.data(), w, 5, v);
  return s;
}

TEST(ExponentFields, FirstDigitAfterThePointIsNotZero) {
  struct Case {
    int w;
    float v;
    const char* text;
  } cases[] = {
      {13, 12.345f, "  0.12345E+02"},   {13, 0.0f, "  0.00000E+00"},      {13, -0.0f, "  0.00000E+00"},
      {13, -1.0f, " -0.10000E+01"},     {13, 0.1f, "  0.10000E+00"},      {13, 9.5f, "  0.95000E+01"},
      {13, 0.999996f, "  0.10000E+01"},                                   // the carry raises the exponent
      {13, 0.999995f, "  0.99999E+00"},                                   // stored as 0.99999499...
      {13, 1e-5f, "  0.10000E-04"},                                       // stored as 0.99999997...E-05
      {13, 123456.5f, "  0.12346E+06"}, {13, 1.03125f, "  0.10312E+01"},  // ties to even on the fifth digit
      {13, 1.09375f, "  0.10938E+01"},  {13, -1.03125f, " -0.10312E+01"}, {13, kDenormMin, "  0.14013E-44"},
      {13, kMax, "  0.34028E+39"},      {12, -1.0f, "-0.10000E+01"},      {11, -1.0f, "-.10000E+01"},
      {10, -1.0f, "**********"},
  };
  for (const Case& c : cases) EXPECT_EQ(exponent(c.w, c.v), c.text) << "E" << c.w << ".5 " << c.v;
}

TEST(SpecialValues, InfinityAndNaNRightJustifiedLongFormWhereItFits) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int w;
    float v;
    const char* text;
  } cases[] = {
      {8, kInf, "Infinity"},
      {9, kInf, " Infinity"},
      {7, kInf, "    Inf"},
      {3, kInf, "Inf"},
      {2, kInf, "**"},
      {9, -kInf, "-Infinity"},
      {8, -kInf, "    -Inf"},
      {4, -kInf, "-Inf"},
      {3, -kInf, "***"},
      {8, nan, "     NaN"},
      {3, nan, "NaN"},
      {2, nan, "**"},
      {6, from_bits(0xFFC00000u), "   NaN"},  // the sign of a NaN is not shown
  };
  for (const Case& c : cases) EXPECT_EQ(fixed(c.w, 2, c.v), c.text) << "F" << c.w << ".2 " << c.v;
  EXPECT_EQ(fixed(8, 0, kInf), "Infinity");
  EXPECT_EQ(exponent(13, kInf), "     Infinity");
  EXPECT_EQ(exponent(13, -kInf), "    -Infinity");
  EXPECT_EQ(exponent(13, nan), "          NaN");
}

}  // namespace
}  // namespace estmod
