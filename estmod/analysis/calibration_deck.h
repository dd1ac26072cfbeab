// The calibrated deck: the deck's text with each fitted factor's values
// punched in their fields' columns, as --write-deck punches a change.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "estmod/analysis/calibration.h"

namespace estmod::analysis {

struct CalibratedDeck {
  std::string text;
  std::vector<Misfit> misfits;  // values the columns could not hold exactly
};

CalibratedDeck punch_factors(std::string_view deck, const std::string& name, const CalibrationSetup& setup,
                             const std::vector<double>& factors);

}  // namespace estmod::analysis
