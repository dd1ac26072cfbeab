// The axes of a panel: the vertical range and its round tick steps from the
// values drawn, the section ticks along the horizontal axis, the mapping of a
// value to a position, and tick and value labels a person reads.
#pragma once

#include <string>
#include <vector>

namespace estmod::report {

// A vertical axis: ticks at low, low + step, ... up to high.
struct ValueAxis {
  double low = 0.0;
  double high = 1.0;
  double step = 0.2;
  std::vector<double> ticks() const;
};

// No more intervals than this between the lowest and the highest tick.
constexpr int kMaxIntervals = 10;

// The axis for the finite values among values (the others are ignored): from
// zero, or the lowest value when it is below zero, to the first tick above the
// highest value (by 3% of the range or more), at a step of 1, 2 or 5 times a power of ten. With no finite
// value, or only zeros, the axis runs from 0 to 1; a flat profile keeps zero
// in range so that its level reads against the ticks.
ValueAxis value_axis(const std::vector<double>& values);

// The position of v on an axis drawn from pixel `bottom` (low) to `top` (high).
double to_pixel(double v, const ValueAxis& axis, double bottom, double top);

// The sections labelled along a horizontal axis of `sections` sections, each
// given `band` pixels: every section, every other one (1, 3, 5, ...), or
// section 1 and every multiple of a round step (5, 10, 20, 50 ...), so that
// neighbouring labels are at least `spacing` pixels apart.
std::vector<int> section_ticks(int sections, double band, double spacing);

// A tick label: as many decimals as the step needs, no more (0, 0.5, 12000);
// a power-of-ten form for steps far from 1 (2e+20).
std::string tick_label(double value, double step);

// A value for a person: three significant digits, trailing zeros kept
// (6.60, 0.590, 14866), a power-of-ten form for very large or small values.
std::string value_label(double value);

}  // namespace estmod::report
