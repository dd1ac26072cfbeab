// The conversion constants of the model, each named once: the routines that
// convert between the units of the cards and those of the model use these.
#pragma once

namespace estmod {

// Millions of gallons a day in one cubic foot a second: flows are read in
// CFS and kept in MGD.
constexpr float kMgdPerCfs = 0.6463f;

// Gallons in one cubic foot: volumes are read in millions of cubic feet and
// kept in millions of gallons.
constexpr float kGallonsPerCubicFoot = 7.48f;

// The dispersive exchange in MGD of an interface of area (ft2) times
// dispersion (mi2/day), per foot of the lengths on its two sides.
constexpr float kExchangeMgd = 417.1166f;

// Pounds a day in one MGD x mg/L: loads are read in pounds a day.
constexpr float kPounds = 8.34f;

}  // namespace estmod
