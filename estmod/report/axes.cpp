// Round tick steps, ranges and labels for the picture's axes. Pure functions
// of the values: the document writer only places what they return.
#include "estmod/report/axes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace estmod::report {
namespace {

// The range [low, high] at a given step: the lowest tick at or below low, and
// the first tick above high by at least 3% of the range when high is above
// zero, so that the highest value never sits on the frame.
ValueAxis at_step(double low, double high, double step) {
  ValueAxis a;
  a.step = step;
  a.low = std::floor(low / step) * step;
  a.high = std::ceil(high / step) * step;
  if (high > 0.0 && a.high - high < 0.03 * (a.high - a.low)) a.high += step;
  return a;
}

int intervals(const ValueAxis& a) { return static_cast<int>(std::lround((a.high - a.low) / a.step)); }

}  // namespace

std::vector<double> ValueAxis::ticks() const {
  std::vector<double> t;
  const int n = intervals(*this);
  // Each tick from its index, not by adding steps, so that no error builds up.
  for (int i = 0; i <= n; ++i) t.push_back(low + i * step);
  return t;
}

ValueAxis value_axis(const std::vector<double>& values) {
  double low = 0.0;
  double high = 0.0;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    low = std::min(low, v);
    high = std::max(high, v);
  }
  if (high - low == 0.0) return ValueAxis{};
  const double span = high - low;
  // The smallest round step that spans the range in kMaxIntervals or fewer.
  double power = std::pow(10.0, std::floor(std::log10(span / kMaxIntervals)));
  for (;; power *= 10.0) {
    for (double m : {1.0, 2.0, 5.0}) {
      const ValueAxis a = at_step(low, high, m * power);
      if (intervals(a) <= kMaxIntervals) return a;
    }
  }
}

double to_pixel(double v, const ValueAxis& axis, double bottom, double top) {
  return bottom + (v - axis.low) / (axis.high - axis.low) * (top - bottom);
}

std::vector<int> section_ticks(int sections, double band, double spacing) {
  std::vector<int> t;
  if (sections <= 0) return t;
  if (band >= spacing || 2 * band >= spacing) {
    // Every section, or every other one: 1, 3, 5, ...
    const int step = band >= spacing ? 1 : 2;
    for (int s = 1; s <= sections; s += step) t.push_back(s);
    return t;
  }
  // Section 1 and every multiple of 5, 10, 20, 50, ...: the first step that
  // leaves room between section 1 and the first multiple, the closest pair.
  int step = 5;
  for (int power = 1; (step - 1) * band < spacing && step < sections; power *= 10)
    for (int m : {5, 10, 20}) {
      step = m * power;
      if ((step - 1) * band >= spacing) break;
    }
  t.push_back(1);
  for (int s = step; s <= sections; s += step) t.push_back(s);
  return t;
}

std::string tick_label(double value, double step) {
  char buf[40];
  if (std::abs(value) < step * 1e-6) value = 0.0;  // -0 and the rounding left near zero
  if (step >= 1e6 || step < 1e-4) {
    std::snprintf(buf, sizeof buf, "%.3g", value);
  } else {
    const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  }
  return buf;
}

std::string value_label(double value) {
  char buf[40];
  const double a = std::abs(value);
  if (!std::isfinite(value)) return value != value ? "NaN" : value > 0 ? "Infinity" : "-Infinity";
  if (a == 0.0) return "0.00";
  if (a >= 1e6 || a < 1e-3) {
    std::snprintf(buf, sizeof buf, "%.3g", value);
    return buf;
  }
  const int decimals = std::max(0, 2 - static_cast<int>(std::floor(std::log10(a))));
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  return buf;
}

}  // namespace estmod::report
