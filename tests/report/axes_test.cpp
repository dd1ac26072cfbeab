// The axes of the picture: round steps and ranges for the values drawn,
// section labels that never crowd, and labels with a few digits.
#include "estmod/report/axes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace estmod::report {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ValueAxis, RoundStepsForTheRangesOfTheModel) {
  struct Case {
    std::vector<double> values;
    double low, high, step;
  } cases[] = {
      {{0.0, 4.1, 9.2}, 0, 10, 1},               // dissolved oxygen
      {{-1.5, 3.0, 12.0}, -2, 14, 2},            // a negative DO; 12 on a tick still gets room above
      {{7.0, 7.0, 7.0}, 0, 8, 1},                // a flat profile reads against zero
      {{7.97, 6.6}, 0, 9, 1},                    // no value on the frame: 7.97 is too close to 8
      {{0.0, 653.85, 18000.0}, 0, 20000, 2000},  // chlorides up to sea water
      {{-3.0, -3.0}, -3, 0, 0.5},                // flat and below zero
      {{0.0, 0.0}, 0, 1, 0.2},                   // nothing but zeros
      {{}, 0, 1, 0.2},                           // no value at all
      {{kNaN, kInf, -kInf, 3.0}, 0, 3.5, 0.5},   // only the finite value counts
      {{kNaN}, 0, 1, 0.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.values));
    const ValueAxis a = value_axis(c.values);
    EXPECT_DOUBLE_EQ(a.low, c.low);
    EXPECT_DOUBLE_EQ(a.high, c.high);
    EXPECT_DOUBLE_EQ(a.step, c.step);
  }
}

// Whatever the values, the axis holds them and zero, with a round step and
// no more than kMaxIntervals intervals; its ticks start and end on the range.
TEST(ValueAxis, EveryRangeHoldsItsValuesAtARoundStep) {
  const std::vector<std::vector<double>> ranges = {
      {1e-45, 2e-45}, {0.001, 0.0013}, {99.95, 100.0},       {-1e38, 3.4e38}, {3.4e38}, {-3.4e38},
      {-7.25, -0.01}, {1.0, 2.0, 3.0}, {123456.0, 123457.0}, {-0.5, 0.5},     {0.3},    {1e20, -2e19}};
  for (const auto& v : ranges) {
    SCOPED_TRACE(::testing::PrintToString(v));
    const ValueAxis a = value_axis(v);
    const std::vector<double> t = a.ticks();
    ASSERT_GE(t.size(), 2u);
    EXPECT_LE(static_cast<int>(t.size()) - 1, kMaxIntervals);
    EXPECT_DOUBLE_EQ(t.front(), a.low);
    EXPECT_NEAR(t.back(), a.high, a.step * 1e-9);
    EXPECT_LE(a.low, 0.0);
    EXPECT_GE(a.high, 0.0);
    const double mantissa = a.step / std::pow(10.0, std::floor(std::log10(a.step) + 1e-9));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
        << a.step;
    for (double x : v) {
      EXPECT_LE(a.low, x);
      if (x > 0) {
        EXPECT_LT(x, a.high);
      }
    }
  }
}

TEST(ValueAxis, MapsLinearlyFromBottomToTop) {
  const ValueAxis a = value_axis({0.0, 9.2});  // 0 to 10
  EXPECT_DOUBLE_EQ(to_pixel(0.0, a, 232.0, 52.0), 232.0);
  EXPECT_DOUBLE_EQ(to_pixel(10.0, a, 232.0, 52.0), 52.0);
  EXPECT_DOUBLE_EQ(to_pixel(6.6, a, 232.0, 52.0), 232.0 - 0.66 * 180.0);
}

// At the picture's 792 pixels, any number of sections up to 100 is labelled
// from section 1, labels at least 28 pixels apart, at a round step.
TEST(SectionTicks, NeverCrowdUpToOneHundredSections) {
  for (int n = 1; n <= 100; ++n) {
    SCOPED_TRACE(n);
    const double band = 792.0 / n;
    const std::vector<int> t = section_ticks(n, band, 28.0);
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.front(), 1);
    const int step = t.size() < 3 ? 0 : t[2] - t[1];
    for (size_t i = 1; i < t.size(); ++i) {
      EXPECT_GE((t[i] - t[i - 1]) * band, 28.0) << t[i - 1] << " and " << t[i];
      EXPECT_LE(t[i], n);
      if (i >= 2) {
        EXPECT_EQ(t[i] - t[i - 1], step);
      }
    }
    EXPECT_TRUE(step <= 2 || t[1] == step) << "labels past 1 at multiples of the step";
    EXPECT_GE(static_cast<int>(t.size()), std::min(n, 10));  // and still enough to read a section by
  }
  EXPECT_EQ(section_ticks(6, 132.0, 28.0), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(section_ticks(100, 7.92, 28.0).size(), 21u);  // 1, 5, 10, ... 100
  EXPECT_EQ(section_ticks(30, 26.4, 28.0).size(), 15u);   // 1, 3, ... 29
  EXPECT_TRUE(section_ticks(0, 1.0, 28.0).empty());
}

TEST(Labels, AFewSignificantDigits) {
  const struct {
    double v, step;
    const char* tick;
  } ticks[] = {{0.0, 2.0, "0"},     {-2.0, 2.0, "-2"},    {0.5, 0.5, "0.5"},     {20000, 5000, "20000"},
               {1e-17, 0.2, "0.0"}, {0.15, 0.05, "0.15"}, {2e20, 1e20, "2e+20"}, {3e-45, 1e-45, "3e-45"}};
  for (const auto& c : ticks) {
    EXPECT_EQ(tick_label(c.v, c.step), c.tick) << c.v;
  }
  const struct {
    double v;
    const char* text;
  } values[] = {{6.6f, "6.60"}, {0.59, "0.590"}, {14866.33, "14866"}, {-0.5, "-0.500"},
                {0.0, "0.00"},  {1e20, "1e+20"}, {kNaN, "NaN"},       {-kInf, "-Infinity"}};
  for (const auto& c : values) {
    EXPECT_EQ(value_label(c.v), c.text) << c.v;
  }
}

}  // namespace
}  // namespace estmod::report
