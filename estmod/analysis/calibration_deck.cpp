// The factors punched by a read of the deck with them as changes, which
// keeps each changed field's text for the written deck.
#include "estmod/analysis/calibration_deck.h"

#include "estmod/cards/files.h"
#include "estmod/driver/run.h"

namespace estmod::analysis {

CalibratedDeck punch_factors(std::string_view deck, const std::string& name, const CalibrationSetup& setup,
                             const std::vector<double>& factors) {
  Changes changes;
  for (size_t i = 0; i < setup.parameters.size(); ++i) {
    changes.push_back(setup.parameters[i].change);
    changes.back().factor = true;
    changes.back().value = factors[i];
  }
  ChangeSet set(changes, true);
  Deck d{std::string(deck), name};
  Listing none{Listing::KeepNothing{}};
  std::string err;
  (void)execute(d, none, err, {.quiet = true, .hook = &set});
  return {punched_deck(deck, set.punches()), set.misfits()};
}

}  // namespace estmod::analysis
